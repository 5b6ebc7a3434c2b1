// Opening, creating and reading files by their path: names in any script,
// creation that never clobbers, and reading a file that a download is still
// writing, renaming or removing.
#include "support/files.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cerrno>
#include <fstream>
#include <string>

#include "file_helpers.h"
#include "temp_folder.h"

namespace velmo::testing_support {
namespace {

void write(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

TEST(Files, ChineseNamesAreOpenedAsTheyAre) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / std::u8string(u8"晴天-周杰伦.mp3");
  std::FILE* file = open_file(path, "wb");
  ASSERT_NE(file, nullptr) << errno;
  std::fputs("ID3", file);
  std::fclose(file);

  // Listed under its own name, not one mangled by a code page.
  const auto entry = std::filesystem::directory_iterator(folder.path())->path();
  EXPECT_TRUE(entry.filename().u8string() == u8"晴天-周杰伦.mp3") << "the name as it was given";
  EXPECT_EQ(read_file(path), "ID3");
}

TEST(Files, CreatingANewFileNeverTouchesOneThatIsThere) {
  TempFolder folder;
  const std::filesystem::path path = folder.path() / std::u8string(u8"已有.part");
  write(path, "earlier");

  errno = 0;
  EXPECT_EQ(create_new_file(path), nullptr);
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(read_file(path), "earlier") << "neither truncated nor written";

  std::filesystem::remove(path);
  std::FILE* file = create_new_file(path);
  ASSERT_NE(file, nullptr) << errno;
  std::fputs("new", file);
  EXPECT_TRUE(flush_to_disk(file));
  std::fclose(file);
  EXPECT_EQ(read_file(path), "new");
}

TEST(Files, CreatingInAMissingFolderFails) {
  TempFolder folder;
  errno = 0;
  EXPECT_EQ(create_new_file(folder.path() / "missing" / "a.part"), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(open_for_reading(folder.path() / "missing.mp3"), -1);
  EXPECT_EQ(errno, ENOENT);
}

// The sound reads a download's partial file at the offsets it has reached,
// while the download appends to it and then renames it into place; a failed
// download removes it.
TEST(Files, ReadingAtAnOffsetGoesOnWhileTheFileIsWrittenRenamedAndRemoved) {
  TempFolder folder;
  const std::filesystem::path partial = folder.path() / ".velmo-0123456789abcdef.part";
  const std::filesystem::path final_name = folder.path() / std::u8string(u8"晴天-周杰伦.mp3");
  write(final_name, "the copy it replaces");
  std::FILE* writer = create_new_file(partial);
  ASSERT_NE(writer, nullptr);
  std::fputs("0123456789", writer);
  std::fflush(writer);

  const int descriptor = open_for_reading(partial);
  ASSERT_GE(descriptor, 0) << errno;
  char buffer[16] = {};
  EXPECT_EQ(read_at(descriptor, buffer, 4, 6), 4);
  EXPECT_EQ(std::string(buffer, 4), "6789");

  std::fputs("abc", writer);
  std::fclose(writer);
  std::filesystem::rename(partial, final_name);  // over the earlier copy
  EXPECT_EQ(read_at(descriptor, buffer, sizeof buffer, 8), 5);
  EXPECT_EQ(std::string(buffer, 5), "89abc");
  EXPECT_EQ(read_at(descriptor, buffer, sizeof buffer, 13), 0) << "the end";
  EXPECT_EQ(read_file(final_name), "0123456789abc");

  EXPECT_TRUE(std::filesystem::remove(final_name));
  EXPECT_EQ(read_at(descriptor, buffer, 3, 0), 3);
  EXPECT_EQ(std::string(buffer, 3), "012");
  EXPECT_EQ(::close(descriptor), 0);
  EXPECT_FALSE(std::filesystem::exists(final_name));
}

}  // namespace
}  // namespace velmo::testing_support
