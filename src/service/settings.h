// Where the player finds the music service and how it presents itself.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmo {

struct ServiceSettings {
  std::string host;             // host name or IP address, optionally ":port"
  std::string request_token;    // 11 upper-case letters or digits
  std::string referer_keyword;  // UTF-8 text, percent-encoded when sent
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

// Reads VELMO_SERVICE_HOST, VELMO_REQUEST_TOKEN and VELMO_REFERER_KEYWORD
// through `lookup` (the process environment by default); an unset variable
// keeps its default. Throws SettingsError for a malformed value.
using EnvironmentLookup = std::function<std::optional<std::string>(const char*)>;
ServiceSettings settings_from_environment(const EnvironmentLookup& lookup);
ServiceSettings settings_from_environment();

bool is_valid_service_host(const std::string& host);
bool is_valid_request_token(const std::string& token);
bool is_valid_referer_keyword(const std::string& keyword);

}  // namespace velmo
