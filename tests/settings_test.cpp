/*
 * Checks how the service settings are read from environment variables, through a lookup function
 * backed by a map, so no test has to change the process's own environment. Unset variables must
 * give the defaults, well-formed values must come through unchanged, and a malformed one must
 * raise SettingsError carrying the variable's name. The malformed values stand in a table that
 * runs as one parameterized test per row.
 */
#include "service/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace velmo {
namespace {

// The map is copied into the closure, so the lookup can outlive the argument. A missing name gives
// nullopt while a name held with an empty string gives that string, which keeps "unset" and "set
// but empty" apart.
EnvironmentLookup environment(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    const auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
  };
}

TEST(Settings, DefaultsWhenNothingIsSet) {
  const ServiceSettings settings = settings_from_environment(environment({}));
  EXPECT_EQ(settings.host, "www.kuwo.cn");
  EXPECT_EQ(settings.request_token, "K8TWQ2MXVHA");
  EXPECT_TRUE(is_valid_referer_keyword(settings.referer_keyword));
  EXPECT_EQ(settings.api, ServiceApi::automatic);
  EXPECT_TRUE(settings.public_hosts) << "each interface at its own host";
}

TEST(Settings, TakesWellFormedValues) {
  const ServiceSettings settings = settings_from_environment(environment({
      {"VELMO_SERVICE_HOST", "127.0.0.1:8080"},
      {"VELMO_REQUEST_TOKEN", "ABCDEFGHIJ1"},
      {"VELMO_REFERER_KEYWORD", "林俊杰"},
  }));
  EXPECT_EQ(settings.host, "127.0.0.1:8080");
  EXPECT_EQ(settings.request_token, "ABCDEFGHIJ1");
  EXPECT_EQ(settings.referer_keyword, "林俊杰");
  EXPECT_FALSE(settings.public_hosts) << "every interface at the one host";
}

TEST(Settings, ServiceApiNamesTheInterfaces) {
  const std::pair<const char*, ServiceApi> cases[] = {
      {"auto", ServiceApi::automatic}, {"web", ServiceApi::web}, {"client", ServiceApi::client}};
  for (const auto& [name, api] : cases) {
    const ServiceSettings settings = settings_from_environment(environment({{"VELMO_SERVICE_API", name}}));
    EXPECT_EQ(settings.api, api) << name;
    // Choosing an interface without naming a host leaves public_hosts as it is in the defaults.
    EXPECT_TRUE(settings.public_hosts) << name;
  }
}

struct MalformedCase {
  const char* variable;
  std::string value;
};

// GoogleTest finds this by argument-dependent lookup; without it a failing case would be printed
// as the struct's raw bytes.
void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.variable; }

class MalformedSetting : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedSetting, IsRejectedNamingTheVariable) {
  const MalformedCase& c = GetParam();
  try {
    settings_from_environment(environment({{c.variable, c.value}}));
    FAIL() << "accepted " << c.variable << "=" << c.value;
  } catch (const SettingsError& error) {
    EXPECT_EQ(error.variable(), c.variable);
  }
}

// Several rows sit just past a limit: ports 0 and 65536, and tokens of 10 and 12 characters around
// the accepted 11. The bytes e5 91 begin a three-byte UTF-8 sequence and lack its last byte.
const MalformedCase kMalformedCases[] = {
    {"VELMO_SERVICE_HOST", ""},
    {"VELMO_SERVICE_HOST", "http://www.kuwo.cn"},
    {"VELMO_SERVICE_HOST", "evil.example/path"},
    {"VELMO_SERVICE_HOST", "user@host"},
    {"VELMO_SERVICE_HOST", "host:0"},
    {"VELMO_SERVICE_HOST", "host:65536"},
    {"VELMO_SERVICE_HOST", "host:"},
    {"VELMO_SERVICE_HOST", "a host"},
    {"VELMO_REQUEST_TOKEN", "K8TWQ2MXVH"},
    {"VELMO_REQUEST_TOKEN", "K8TWQ2MXVHAB"},
    {"VELMO_REQUEST_TOKEN", "k8twq2mxvha"},
    {"VELMO_REQUEST_TOKEN", "K8TWQ2MXVH;"},
    {"VELMO_REFERER_KEYWORD", ""},
    {"VELMO_REFERER_KEYWORD", "line\nbreak"},
    {"VELMO_REFERER_KEYWORD", "\xff\xfe"},
    {"VELMO_REFERER_KEYWORD", "\xe5\x91"},
    {"VELMO_SERVICE_API", ""},
    {"VELMO_SERVICE_API", "AUTO"},
    {"VELMO_SERVICE_API", "web,client"},
    {"VELMO_SERVICE_API", "client "},
};

INSTANTIATE_TEST_SUITE_P(Values, MalformedSetting, testing::ValuesIn(kMalformedCases),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                           // The index keeps the names unique, since one variable fills several
                           // rows: the first is VELMO_SERVICE_HOST_0. The values cannot serve, as
                           // test names allow no characters such as ':' or '/'.
                           return std::string(info.param.variable) + "_" + std::to_string(info.index);
                         });

TEST(Settings, HostForms) {
  // Ports 1 and 65535 are the two ends of the range. The IPv6 address needs its brackets to part
  // its own colons from the port's.
  for (const char* host : {"www.kuwo.cn", "localhost", "127.0.0.1:1", "[::1]:65535", "a-b.example"}) {
    EXPECT_TRUE(is_valid_service_host(host)) << host;
  }
}

}  // namespace
}  // namespace velmo
