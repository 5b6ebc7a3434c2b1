/*
 * Runs the linked tests inside an isolated environment, which outlives them all.
 */
#include <gtest/gtest.h>

#include "test_environment.h"

int main(int argc, char** argv) {
  velmo::testing_support::IsolatedEnvironment environment;
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
