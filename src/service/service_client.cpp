#include "service/service_client.h"

#include "service/requests.h"

namespace velmo {

ServiceClient::ServiceClient(ServiceSettings service_settings) : settings(std::move(service_settings)) {}

const std::vector<Header>& ServiceClient::headers() const {
  if (!headers_) headers_ = build_headers(settings);
  return *headers_;
}

std::vector<Track> fetch_search_page(const ServiceClient& client, const std::string& keyword, int page) {
  const std::string url = search_request_url(client.settings.host, keyword, page);
  return parse_search_answer(http_get(url, client.headers(), client.request_limits));
}

std::string fetch_mp3_url(const ServiceClient& client, const nlohmann::json& rid) {
  const std::string url = address_request_url(client.settings.host, rid_text(rid));
  return parse_address_answer(http_get(url, client.headers(), client.request_limits));
}

}  // namespace velmo
