// The three operations the player performs against the music service.
#pragma once

#include <string>
#include <vector>

#include "net/http.h"
#include "service/answers.h"
#include "service/settings.h"

namespace velmo {

// The settings and the header set built from them stay together: they can
// only be replaced as a whole, by another client.
class ServiceClient {
 public:
  explicit ServiceClient(ServiceSettings settings);

  const ServiceSettings& settings() const { return settings_; }
  // The header set: built with the client and never changed after.
  const std::vector<net::Header>& headers() const { return headers_; }

  net::TransferLimits request_limits = net::service_request_limits();
  net::TransferLimits download_limits = net::download_limits();
  net::TransferLimits save_limits = net::save_limits();

 private:
  ServiceSettings settings_;
  std::vector<net::Header> headers_;
};

// One page (from 1) of tracks matching `keyword`. Throws std::runtime_error.
std::vector<Track> fetch_search_page(const ServiceClient& client, const std::string& keyword, int page);

// The MP3 address of a track. Throws std::runtime_error, also for an absent
// id.
std::string fetch_mp3_url(const ServiceClient& client, const TrackId& rid);

}  // namespace velmo
