/*
 * Writes settings to an INI file in a temporary folder, reads them back and checks both the values
 * and what was reported on the way. The fixture holds one path and one recorded output, shared by
 * its reads and the tests' writes, so messages add up within a test until they are cleared. Spoilt
 * content costs a diagnostic line and falls back to defaults, a missing file is passed over in
 * silence, and a write that fails is told among the failures.
 */
#include "app/listener_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "player_fixture.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

class ListenerSettingsTest : public testing::Test {
 protected:
  // The parent folder is made here because the fixture does not set it up; binary mode keeps the
  // bytes as given.
  void write_file(const std::string& contents) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << contents;
  }
  ListenerSettings read() { return read_settings(file, output.sink()); }

  TempFolder folder;
  // Built from `folder`, which therefore has to be declared above it.
  std::filesystem::path file = folder.path() / "velmo" / "settings.ini";
  RecordedOutput output;
};

TEST_F(ListenerSettingsTest, WhatIsWrittenIsReadBackAndNoTempFileIsLeft) {
  ListenerSettings kept;
  kept.volume_percent = 35;
  kept.muted = true;
  kept.play_order = "列表循环";
  // The length is given because of the zero byte: without it the array would end after one byte
  // instead of holding all 12.
  kept.lyrics_geometry = QByteArray("\x01\x00\xff geometry", 12);
  kept.lyrics_on_desktop = true;
  write_settings(file, kept, output.sink());

  const ListenerSettings read_back = read();
  EXPECT_EQ(read_back.volume_percent, 35);
  EXPECT_TRUE(read_back.muted);
  EXPECT_EQ(read_back.play_order, "列表循环");
  EXPECT_EQ(read_back.lyrics_geometry, kept.lyrics_geometry);
  EXPECT_TRUE(read_back.lyrics_on_desktop);
  EXPECT_EQ(output.diagnostics() + output.failures(), "");
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path())) ++files;
  EXPECT_EQ(files, 1) << "only the settings file itself";
}

TEST_F(ListenerSettingsTest, ASpoiltFileGivesTheDefaultsAndOneLine) {
  const struct {
    const char* what;
    std::string contents;
    // Values fall back one by one: beside muted=perhaps the volume of 40 still stands.
    int volume;  // what is read
  } cases[] = {
      {"bytes of no INI file", std::string("\xff\xfe\x00[\x01=", 6) + std::string(300, '\0'), 100},
      {"an INI file of something else", "[Desktop Entry]\nName=velmo\n", 100},
      {"a volume out of range", "[General]\nvolume=250\nmuted=false\n", 100},
      {"a volume that is no number", "[General]\nvolume=loud\n", 100},
      {"a muted that is no truth value", "[General]\nvolume=40\nmuted=perhaps\n", 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared so that the count below is of this case's lines alone.
    output.clear();
    write_file(c.contents);
    const ListenerSettings read_back = read();
    EXPECT_EQ(read_back.volume_percent, c.volume);
    EXPECT_FALSE(read_back.muted);
    const std::string lines = output.diagnostics();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
    EXPECT_EQ(output.failures(), "");
  }
}

TEST_F(ListenerSettingsTest, NoFileGivesTheDefaultsSilently) {
  const ListenerSettings read_back = read();
  EXPECT_EQ(read_back.volume_percent, 100);
  EXPECT_FALSE(read_back.muted);
  EXPECT_TRUE(read_back.play_order.isEmpty());
  EXPECT_EQ(output.diagnostics(), "");
}

TEST_F(ListenerSettingsTest, ASpoiltFileIsReplacedByTheNextWrite) {
  write_file(std::string("\xff\xfe\x00[\x01=", 6));
  read();
  ListenerSettings kept;
  kept.volume_percent = 20;
  write_settings(file, kept, output.sink());
  EXPECT_EQ(read().volume_percent, 20);
}

TEST_F(ListenerSettingsTest, AFileThatCannotBeReadOrWrittenTellsAndStartsWithDefaults) {
  // A folder where the file should be: neither read nor replaced, even by root.
  std::filesystem::create_directories(file / "inside");
  EXPECT_EQ(read().volume_percent, 100);
  // A failed read is told in the diagnostics, a failed write in the failures.
  EXPECT_NE(output.diagnostics(), "");
  write_settings(file, ListenerSettings{}, output.sink());
  EXPECT_NE(output.failures().find("velmo-player: cannot keep the settings in "), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
}

}  // namespace
}  // namespace velmo::testing_support
