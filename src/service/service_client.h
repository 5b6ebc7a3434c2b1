// The three operations the player performs against the music service.
#pragma once

#include <string>
#include <vector>

#include "service/answers.h"
#include "service/headers.h"
#include "service/http.h"
#include "service/settings.h"

namespace velmo {

struct ServiceClient {
  explicit ServiceClient(ServiceSettings service_settings);

  ServiceSettings settings;
  std::vector<Header> headers;  // built once, never changed during a run
  TransferLimits request_limits = service_request_limits();
  TransferLimits download_limits = velmo::download_limits();
};

// One page (from 1) of tracks matching `keyword`. Throws std::runtime_error.
std::vector<Track> fetch_search_page(const ServiceClient& client, const std::string& keyword, int page);

// The MP3 address of a track. Throws std::runtime_error.
std::string fetch_mp3_url(const ServiceClient& client, const nlohmann::json& rid);

}  // namespace velmo
