#include "app/core/settings_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStringEncoder>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>

#include "file_helpers.h"
#include "player_fixture.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SettingsFileTest : public testing::Test {
 protected:
  void write_file(const fs::path& where, const std::string& contents) {
    fs::create_directories(where.parent_path());
    // Binary mode keeps the bytes as given, zeros included, and the temporary stream closes before
    // the caller reads the file.
    std::ofstream(where, std::ios::binary) << contents;
  }
  StoredSettings read() { return read_settings(file, output.sink()); }
  int lines_written() const {
    // Diagnostics and failures are counted together, so an expected 0 or 1 also rules out a
    // message of the other kind.
    const std::string lines = output.diagnostics() + output.failures();
    return static_cast<int>(std::count(lines.begin(), lines.end(), '\n'));
  }

  TempFolder folder;
  // Built from the folder, which must be declared first. The "velmo" folder does not exist yet, so
  // a first write has to make it.
  fs::path file = folder.path() / "velmo" / "settings.ini";
  RecordedOutput output;
};

TEST_F(SettingsFileTest, WhatIsWrittenIsReadBackAndNoTempFileIsLeft) {
  // The geometry is given with its length, 3 bytes and 9 characters, because the zero in second
  // place would otherwise end it after one byte. It shows that binary values survive the file.
  const QVariantMap kept = {{"volume", 35},
                            {"muted", true},
                            {"play_order", "repeat_list"},
                            {"lyrics/geometry", QByteArray("\x01\x00\xff geometry", 12)}};
  ASSERT_TRUE(write_settings(file, kept, output.sink()));

  const StoredSettings read_back = read();
  EXPECT_TRUE(read_back.ours);
  EXPECT_EQ(read_back.values["volume"].toInt(), 35);
  // An INI file holds text, so the boolean comes back as the word.
  EXPECT_EQ(read_back.values["muted"].toString(), "true");
  EXPECT_EQ(read_back.values["play_order"].toString(), "repeat_list");
  EXPECT_EQ(read_back.values["lyrics/geometry"].toByteArray(), kept["lyrics/geometry"].toByteArray());
  EXPECT_EQ(lines_written(), 0) << output.diagnostics() + output.failures();
  EXPECT_EQ(files_in(file.parent_path()), std::set<std::string>{"settings.ini"});
}

TEST_F(SettingsFileTest, ASpoiltFileGivesNothingAndOneLineAndTheNextWriteReplacesIt) {
  // The first case cannot be parsed, the second parses but holds another program's settings. Both
  // are at the player's own path and so may be replaced.
  const struct {
    const char* what;
    std::string contents;
  } cases[] = {
      {"bytes of no INI file", std::string("\xff\xfe\x00[\x01=", 6) + std::string(300, '\0')},
      {"an INI file of something else", "[Desktop Entry]\nName=velmo\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    output.clear();
    write_file(file, c.contents);
    const StoredSettings read_back = read();
    EXPECT_TRUE(read_back.values.isEmpty());
    EXPECT_TRUE(read_back.ours) << "the player's own path: replaced by the next write";
    EXPECT_EQ(lines_written(), 1) << output.diagnostics();

    // Reported as written, and written: a spoilt file read before is no
    // failure of the write.
    output.clear();
    EXPECT_TRUE(write_settings(file, {{"volume", 20}}, output.sink()));
    EXPECT_EQ(output.failures(), "");
    EXPECT_EQ(read().values["volume"].toInt(), 20);
  }
}

TEST_F(SettingsFileTest, NoFileGivesNothingSilently) {
  const StoredSettings read_back = read();
  EXPECT_TRUE(read_back.values.isEmpty());
  EXPECT_TRUE(read_back.ours);
  // A missing file is the normal first start and not worth a line, unlike a spoilt one.
  EXPECT_EQ(lines_written(), 0);
}

TEST_F(SettingsFileTest, AFileThatCannotBeReadOrWrittenTellsAndStartsWithDefaults) {
  // A folder where the file should be: neither read nor replaced, even by root.
  fs::create_directories(file / "inside");
  EXPECT_TRUE(read().values.isEmpty());
  EXPECT_NE(output.diagnostics(), "");
  EXPECT_FALSE(write_settings(file, {{"volume", 20}}, output.sink()));
  EXPECT_NE(output.failures().find("velmo-player: cannot keep the settings in "), std::string::npos);
  // The failed write must not have cleared the folder away to make room.
  EXPECT_TRUE(fs::is_directory(file / "inside"));
}

// A file that is not the player's is never written over: a link to someone
// else's file, or a file far larger than the player ever writes.
TEST_F(SettingsFileTest, AFileThatIsNotThePlayersIsLeftAsItIs) {
  const fs::path foreign = folder.path() / "dotfiles" / "gitconfig";
  const std::string foreign_text = "[user]\nname=someone\n";
  const struct {
    const char* what;
    std::function<void()> lay_out;
  } cases[] = {
      {"a link to a file of something else",
       [&] {
         write_file(foreign, foreign_text);
         fs::create_directories(file.parent_path());
         fs::create_symlink(foreign, file);
       }},
      {"a link to nothing",
       [&] {
         fs::create_directories(file.parent_path());
         fs::create_symlink(folder.path() / "nowhere", file);
       }},
      {"a file of 50 MB", [&] { write_file(file, "[General]\nvolume=40\n" + std::string(50'000'000, '#')); }},
      {"a file of a later format", [&] { write_file(file, "[General]\nformat=2\nvolume=40\n"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder.path());
    output.clear();
    c.lay_out();
    const auto size_before = fs::exists(file) ? fs::file_size(file) : 0;
    const StoredSettings read_back = read();
    EXPECT_FALSE(read_back.ours);
    EXPECT_TRUE(read_back.values.isEmpty());
    EXPECT_EQ(lines_written(), 1) << output.diagnostics();
    EXPECT_NE(output.diagnostics().find("left as it is"), std::string::npos) << output.diagnostics();
    if (fs::exists(foreign)) {
      EXPECT_EQ(read_file(foreign), foreign_text);
    }
    if (fs::exists(file)) {
      EXPECT_EQ(fs::file_size(file), size_before);
    }
  }
}

// Some keep their settings in a folder of their own and link to them: the
// file linked to is replaced in its own folder, and the link stays.
TEST_F(SettingsFileTest, ALinkToThePlayersOwnFileIsWrittenThrough) {
  const fs::path kept_elsewhere = folder.path() / "dotfiles" / "velmo.ini";
  // Written by the player's own function, so the file behind the link is recognised as the
  // player's.
  ASSERT_TRUE(write_settings(kept_elsewhere, {{"volume", 40}}, output.sink()));
  fs::create_directories(file.parent_path());
  fs::create_symlink(kept_elsewhere, file);

  const StoredSettings read_back = read();
  EXPECT_TRUE(read_back.ours);
  EXPECT_EQ(read_back.values["volume"].toInt(), 40);
  ASSERT_TRUE(write_settings(file, {{"volume", 15}}, output.sink()));
  // Renaming a new file onto the link's path would put a plain file in its place, so the write has
  // to resolve the link first.
  EXPECT_TRUE(fs::is_symlink(file));
  // Read by its real path, which shows that the new volume reached the file itself.
  EXPECT_EQ(read_settings(kept_elsewhere, output.sink()).values["volume"].toInt(), 15);
  EXPECT_EQ(files_in(kept_elsewhere.parent_path()), std::set<std::string>{"velmo.ini"});
  EXPECT_EQ(output.failures(), "");
}

// Every file the player writes is marked as its own, whatever keys it
// holds; a file written before the mark is the player's by its volume.
TEST_F(SettingsFileTest, TheMarkMakesAFileThePlayersAndAnOldFileIsReadByItsVolume) {
  const struct {
    const char* what;
    std::string contents;
    const char* key;  // read back
    const char* value;
  } cases[] = {
      {"marked, with no volume", "[General]\nformat=1\nplay_order=shuffle\n", "play_order", "shuffle"},
      {"written before the mark", "[General]\nvolume=40\nmuted=true\n", "volume", "40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    output.clear();
    write_file(file, c.contents);
    StoredSettings read_back = read();
    EXPECT_TRUE(read_back.ours);
    EXPECT_EQ(read_back.values[c.key].toString(), c.value);

    // Written again, marked, and what the file held stays.
    ASSERT_TRUE(write_settings(file, {{"lyrics/on_desktop", true}}, output.sink()));
    EXPECT_NE(read_file(file).find("format=1\n"), std::string::npos) << read_file(file);
    read_back = read();
    EXPECT_EQ(read_back.values[c.key].toString(), c.value);
    EXPECT_EQ(read_back.values["lyrics/on_desktop"].toString(), "true");
    EXPECT_EQ(lines_written(), 0) << output.diagnostics() + output.failures();
  }
}

// Windows' Notepad saves "Unicode" as UTF-16 with a byte order mark: read
// as the listener wrote it, and written back in UTF-8 with all it held.
TEST_F(SettingsFileTest, UnicodeTextAsNotepadSavesItIsRead) {
  const QString text = "[General]\r\nvolume=30\r\nplay_order=单曲循环\r\n";
  for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
    SCOPED_TRACE(QStringConverter::nameForEncoding(encoding));
    QStringEncoder encode(encoding, QStringConverter::Flag::WriteBom);
    const QByteArray bytes = encode(text);
    write_file(file, bytes.toStdString());
    output.clear();
    const StoredSettings read_back = read();
    EXPECT_TRUE(read_back.ours);
    EXPECT_EQ(read_back.values["volume"].toInt(), 30);
    EXPECT_EQ(read_back.values["play_order"].toString(), "单曲循环");

    ASSERT_TRUE(write_settings(file, {{"muted", true}}, output.sink()));
    const StoredSettings written = read();
    EXPECT_EQ(written.values["volume"].toInt(), 30);
    EXPECT_EQ(written.values["play_order"].toString(), "单曲循环");
    EXPECT_EQ(written.values["muted"].toString(), "true");
    EXPECT_EQ(lines_written(), 0) << output.diagnostics() + output.failures();
  }
}

// A named pipe there would hold the read until something writes into it:
// it is never opened, left as it is, and the settings last this run.
TEST_F(SettingsFileTest, ANamedPipeIsLeftAsItIsAndNeverOpened) {
  fs::create_directories(file.parent_path());
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  auto reading = std::async(std::launch::async, [this] {
    const StoredSettings read_back = read();
    const bool written = write_settings(file, {{"volume", 20}}, output.sink());
    return std::pair(read_back, written);
  });
  if (reading.wait_for(10s) != std::future_status::ready) {
    ADD_FAILURE() << "the player waits on the pipe";
    // A writer that comes and goes lets each open of the pipe end.
    while (reading.wait_for(100ms) != std::future_status::ready) close(open(file.c_str(), O_RDWR));
  }
  const auto [read_back, written] = reading.get();
  EXPECT_FALSE(read_back.ours);
  EXPECT_TRUE(read_back.values.isEmpty());
  EXPECT_NE(output.diagnostics().find("left as it is"), std::string::npos) << output.diagnostics();
  EXPECT_FALSE(written);
  EXPECT_TRUE(fs::is_fifo(file));
}

}  // namespace
}  // namespace velmo::testing_support
