#include "service/settings.h"

#include <gtest/gtest.h>

#include <map>

namespace velmo {
namespace {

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
}

struct MalformedCase {
  const char* variable;
  std::string value;
};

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

INSTANTIATE_TEST_SUITE_P(Values, MalformedSetting,
                         testing::Values(MalformedCase{"VELMO_SERVICE_HOST", ""},
                                         MalformedCase{"VELMO_SERVICE_HOST", "http://www.kuwo.cn"},
                                         MalformedCase{"VELMO_SERVICE_HOST", "evil.example/path"},
                                         MalformedCase{"VELMO_SERVICE_HOST", "user@host"},
                                         MalformedCase{"VELMO_SERVICE_HOST", "host:0"},
                                         MalformedCase{"VELMO_SERVICE_HOST", "host:65536"},
                                         MalformedCase{"VELMO_SERVICE_HOST", "host:"},
                                         MalformedCase{"VELMO_SERVICE_HOST", "a host"},
                                         MalformedCase{"VELMO_REQUEST_TOKEN", "K8TWQ2MXVH"},
                                         MalformedCase{"VELMO_REQUEST_TOKEN", "K8TWQ2MXVHAB"},
                                         MalformedCase{"VELMO_REQUEST_TOKEN", "k8twq2mxvha"},
                                         MalformedCase{"VELMO_REQUEST_TOKEN", "K8TWQ2MXVH;"},
                                         MalformedCase{"VELMO_REFERER_KEYWORD", ""},
                                         MalformedCase{"VELMO_REFERER_KEYWORD", "line\nbreak"},
                                         MalformedCase{"VELMO_REFERER_KEYWORD", "\xff\xfe"},
                                         MalformedCase{"VELMO_REFERER_KEYWORD", "\xe5\x91"}),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                           return std::string(info.param.variable) + "_" + std::to_string(info.index);
                         });

TEST(Settings, HostForms) {
  for (const char* host : {"www.kuwo.cn", "localhost", "127.0.0.1:1", "[::1]:65535", "a-b.example"}) {
    EXPECT_TRUE(is_valid_service_host(host)) << host;
  }
}

}  // namespace
}  // namespace velmo
