#include <curl/curl.h>
#include <gtest/gtest.h>

#include "test_environment.h"

int main(int argc, char** argv) {
  velmo::testing_support::IsolatedEnvironment environment;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
