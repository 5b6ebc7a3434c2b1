// Loading libraries when first needed: a failure names what was looked for.
#include "support/dynamic_library.h"

#include <gtest/gtest.h>

#include <string>

#include "failure_text.h"

namespace velmo {
namespace {

using testing_support::failure_of;

TEST(DynamicLibrary, AFailureNamesEveryLibraryTriedInOrder) {
  EXPECT_EQ(failure_of([] {
              load_library({"velmo-absent-a", "velmo-absent-b"});
            }),
            "cannot load velmo-absent-a, velmo-absent-b");
}

TEST(DynamicLibrary, TheFirstThatLoadsIsUsedAndAMissingFunctionIsNamed) {
#ifdef _WIN32
  void* library = load_library({"velmo-absent.dll", "kernel32.dll"});
  EXPECT_NE(library_symbol(library, "GetCurrentThreadId"), nullptr);
#else
  void* library = load_library({"velmo-absent.so", "libc.so.6"});
  EXPECT_NE(library_symbol(library, "getpid"), nullptr);
#endif
  EXPECT_EQ(failure_of([library] { library_symbol(library, "velmo_absent_function"); }),
            "a library lacks velmo_absent_function");
}

}  // namespace
}  // namespace velmo
