// Where the player finds the music service and how it presents itself.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmo {

// Which of the service's interfaces the player asks.
enum class ServiceApi {
  automatic,  // the web interface first; the client interfaces when it refuses
  web,        // the web search and look-up only
  client,     // the client search and the address server only
};

struct ServiceSettings {
  std::string host;             // host name or IP address, optionally ":port"
  std::string request_token;    // 11 upper-case letters or digits
  std::string referer_keyword;  // UTF-8 text, percent-encoded when sent
  ServiceApi api = ServiceApi::automatic;
  // False: every interface, web and client, is asked at `host`. True: each
  // at its own public host, `host` being the web interface's.
  bool public_hosts = false;
};

ServiceSettings default_settings();

// A setting that is present but unusable. `variable()` names it.
class SettingsError : public std::runtime_error {
 public:
  SettingsError(std::string variable, const std::string& why);
  const std::string& variable() const { return variable_; }
  const std::string& why() const { return why_; }

 private:
  std::string variable_;
  std::string why_;
};

// Reads VELMO_SERVICE_HOST, VELMO_REQUEST_TOKEN, VELMO_REFERER_KEYWORD and
// VELMO_SERVICE_API through `lookup` (the process environment by default);
// an unset variable keeps its default. Throws SettingsError for a malformed
// value.
using EnvironmentLookup = std::function<std::optional<std::string>(const char*)>;
ServiceSettings settings_from_environment(const EnvironmentLookup& lookup);
ServiceSettings settings_from_environment();

bool is_valid_service_host(const std::string& host);
bool is_valid_request_token(const std::string& token);
bool is_valid_referer_keyword(const std::string& keyword);
// "auto", "web" or "client"; nothing for any other text.
std::optional<ServiceApi> service_api_named(const std::string& name);

}  // namespace velmo
