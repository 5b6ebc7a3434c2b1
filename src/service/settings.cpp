#include "service/settings.h"

#include <cstdlib>
#include <regex>

#include "support/utf8.h"

namespace velmo {

ServiceSettings default_settings() {
  return ServiceSettings{"www.kuwo.cn", "K8TWQ2MXVHA", "周杰伦", ServiceApi::automatic,
                         /*public_hosts=*/true};
}

SettingsError::SettingsError(std::string variable, const std::string& why)
    : std::runtime_error(variable + ": " + why), variable_(std::move(variable)), why_(why) {}

bool is_valid_service_host(const std::string& host) {
  // The host ends up between "http://" and a path, so only a bare name,
  // an IPv4 address or a bracketed IPv6 address with an optional port may
  // pass: nothing that could carry a user, a path or a query along.
  static const std::regex pattern(
      R"(((?:[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*|\[[0-9A-Fa-f:.]+\])(?::([0-9]{1,5}))?)");
  std::smatch match;
  if (host.size() > 255 || !std::regex_match(host, match, pattern)) return false;
  if (match[2].matched) {
    const long port = std::strtol(match[2].str().c_str(), nullptr, 10);
    if (port < 1 || port > 65535) return false;
  }
  return true;
}

bool is_valid_request_token(const std::string& token) {
  static const std::regex pattern("[A-Z0-9]{11}");
  return std::regex_match(token, pattern);
}

namespace {

// Well-formed UTF-8 without control characters.
bool is_printable_utf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character character = utf8_character_at(text, i);
    const std::uint32_t code = character.code_point;
    if (character.length == 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) return false;
    i += character.length;
  }
  return true;
}

}  // namespace

bool is_valid_referer_keyword(const std::string& keyword) {
  return !keyword.empty() && keyword.size() <= 256 && is_printable_utf8(keyword);
}

std::optional<ServiceApi> service_api_named(const std::string& name) {
  if (name == "auto") return ServiceApi::automatic;
  if (name == "web") return ServiceApi::web;
  if (name == "client") return ServiceApi::client;
  return std::nullopt;
}

ServiceSettings settings_from_environment(const EnvironmentLookup& lookup) {
  ServiceSettings settings = default_settings();
  struct Setting {
    const char* variable;
    std::string* value;
    bool (*valid)(const std::string&);
    const char* expected;
  };
  const Setting table[] = {
      {"VELMO_SERVICE_HOST", &settings.host, is_valid_service_host,
       "expected a host name or address, optionally with :port (1-65535)"},
      {"VELMO_REQUEST_TOKEN", &settings.request_token, is_valid_request_token,
       "expected 11 upper-case letters or digits"},
      {"VELMO_REFERER_KEYWORD", &settings.referer_keyword, is_valid_referer_keyword,
       "expected non-empty UTF-8 text without control characters"},
  };
  for (const Setting& setting : table) {
    std::optional<std::string> value = lookup(setting.variable);
    if (!value) continue;
    // The value itself is not repeated: the token is a credential.
    if (!setting.valid(*value)) throw SettingsError(setting.variable, setting.expected);
    *setting.value = std::move(*value);
  }
  // The stand-in and the tests answer every interface at one address.
  if (lookup("VELMO_SERVICE_HOST")) settings.public_hosts = false;
  if (const std::optional<std::string> name = lookup("VELMO_SERVICE_API")) {
    const std::optional<ServiceApi> api = service_api_named(*name);
    if (!api) throw SettingsError("VELMO_SERVICE_API", "expected auto, web or client");
    settings.api = *api;
  }
  return settings;
}

ServiceSettings settings_from_environment() {
  return settings_from_environment([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

}  // namespace velmo
