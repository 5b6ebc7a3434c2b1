#include "service/service_client.h"

#include <stdexcept>

#include "service/headers.h"
#include "service/requests.h"

namespace velmo {

ServiceClient::ServiceClient(ServiceSettings settings)
    : settings_(std::move(settings)), headers_(build_headers(settings_)) {}

std::vector<Track> fetch_search_page(const ServiceClient& client, const std::string& keyword, int page) {
  const std::string url = search_request_url(client.settings().host, keyword, page);
  return parse_search_answer(net::http_get(url, client.headers(), client.request_limits));
}

std::string fetch_mp3_url(const ServiceClient& client, const TrackId& rid) {
  if (!rid.present()) throw std::runtime_error("the track has no usable id");
  const std::string url = address_request_url(client.settings().host, rid.text);
  return parse_address_answer(net::http_get(url, client.headers(), client.request_limits));
}

}  // namespace velmo
