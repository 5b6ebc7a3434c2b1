// The libraries loaded when first needed, under their Windows names. None
// of them is installed where the tests run; two stand-ins laid out as SDL's
// Windows builds are wait in a folder of their own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "../failure_text.h"
#include "net/curl_api.h"
#include "playback/mixer_api.h"
#include "playback/mpg123_api.h"

// After curl.h, which wants winsock2.h before windows.h.
#include <windows.h>

namespace velmo {
namespace {

using testing_support::failure_of;

TEST(WindowsLibraries, EachIsLookedForUnderItsWindowsNamesInOrder) {
  const struct {
    std::function<void()> load;
    std::string failure;
  } cases[] = {
      {[] { net::curl(); }, "cannot load libcurl-4.dll, libcurl-x64.dll, libcurl.dll"},
      {[] { player::mpg123_api(); }, "cannot load libmpg123-0.dll"},
      {[] { player::mixer_api(); }, "cannot load SDL2.dll"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure_of(c.load), c.failure);
}

std::filesystem::path stub_library_folder() {
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  return std::filesystem::path(program).parent_path() / "stub-libraries";
}

TEST(WindowsLibraries, SdlsFunctionsComeFromSdlsOwnLibrary) {
  // A failed load is tried again next time: here with the stand-ins found.
  ASSERT_NE(failure_of([] { player::mixer_api(); }), "(no failure)");
  ASSERT_TRUE(SetDllDirectoryW(stub_library_folder().c_str()));
  const player::MixerApi* api = nullptr;
  EXPECT_EQ(failure_of([&api] { api = &player::mixer_api(); }), "(no failure)");
  ASSERT_NE(api, nullptr);
  EXPECT_STREQ(api->get_error(), "stub SDL2.dll");
  EXPECT_EQ(api->open_audio(44100, AUDIO_S16SYS, 2, 1024), -7) << "SDL2_mixer.dll's";
}

}  // namespace
}  // namespace velmo
