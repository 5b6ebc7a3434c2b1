// The three operations the player performs against the music service.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/answers.h"
#include "service/headers.h"
#include "service/http.h"
#include "service/settings.h"

namespace velmo {

struct ServiceClient {
  explicit ServiceClient(ServiceSettings service_settings);

  // The header set: built once, with the first request rather than at
  // start-up (building it loads libcurl), and never changed after.
  const std::vector<Header>& headers() const;

  ServiceSettings settings;
  TransferLimits request_limits = service_request_limits();
  TransferLimits download_limits = velmo::download_limits();

 private:
  mutable std::optional<std::vector<Header>> headers_;
};

// One page (from 1) of tracks matching `keyword`. Throws std::runtime_error.
std::vector<Track> fetch_search_page(const ServiceClient& client, const std::string& keyword, int page);

// The MP3 address of a track. Throws std::runtime_error.
std::string fetch_mp3_url(const ServiceClient& client, const nlohmann::json& rid);

}  // namespace velmo
