// Opens an in-memory SQLite database and writes and reads a row in it, once
// through SQLite's C interface and once through SQLiteCpp; then writes an
// ID3v2 title into a temporary MP3 named in Chinese with TagLib and reads it
// back. One line on stdout when all went well; otherwise one on stderr and
// exit status 1.
#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/taglib.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "windows-deps-probe: %s: %s\n", what.c_str(), why.c_str());
  std::exit(1);
}

std::string sqlite_round_trip() {
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) fail("sqlite3_open(:memory:)", sqlite3_errmsg(db));
  char* error = nullptr;
  if (sqlite3_exec(db, "CREATE TABLE t(title TEXT); INSERT INTO t VALUES('晴天');", nullptr, nullptr,
                   &error) != SQLITE_OK)
    fail("sqlite3_exec", error);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT title FROM t", -1, &select, nullptr);
  if (sqlite3_step(select) != SQLITE_ROW) fail("SELECT", sqlite3_errmsg(db));
  std::string title = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
  sqlite3_finalize(select);
  sqlite3_close(db);
  return title;
}

std::string sqlitecpp_round_trip() {
  SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE t(title TEXT)");
  SQLite::Statement insert(db, "INSERT INTO t VALUES(?)");
  insert.bind(1, "稻香");
  insert.exec();
  return db.execAndGet("SELECT title FROM t").getString();
}

// Ten MPEG-1 Layer III frames of silence (128 kbit/s, 44.1 kHz, 417 bytes).
void write_mp3(const std::filesystem::path& file) {
  std::ofstream out(file, std::ios::binary);
  std::array<char, 417> frame{};
  frame[0] = '\xff';
  frame[1] = '\xfb';
  frame[2] = '\x90';
  frame[3] = '\x64';
  for (int i = 0; i < 10; ++i) out.write(frame.data(), frame.size());
  if (!out) fail("writing the temporary MP3", "the write failed");
}

std::string taglib_round_trip() {
  const auto file = std::filesystem::temp_directory_path() / std::filesystem::path(u8"velmo-probe-晴天.mp3");
  write_mp3(file);
  {
    TagLib::MPEG::File mp3(file.c_str());
    if (!mp3.isValid()) fail("TagLib", "the MP3 it was given is not valid");
    mp3.ID3v2Tag(true)->setTitle(TagLib::String("晴天", TagLib::String::UTF8));
    if (!mp3.save()) fail("TagLib", "saving the ID3v2 tag failed");
  }
  std::string title;
  {
    TagLib::MPEG::File mp3(file.c_str());
    if (!mp3.hasID3v2Tag()) fail("TagLib", "no ID3v2 tag after the save");
    title = mp3.ID3v2Tag()->title().to8Bit(true);
  }
  std::filesystem::remove(file);
  return title;
}

}  // namespace

int main() {
  try {
    const std::string sqlite = sqlite_round_trip();
    if (sqlite != "晴天") fail("SQLite", "read back '" + sqlite + "'");
    const std::string sqlitecpp = sqlitecpp_round_trip();
    if (sqlitecpp != "稻香") fail("SQLiteCpp", "read back '" + sqlitecpp + "'");
    const std::string title = taglib_round_trip();
    if (title != "晴天") fail("TagLib", "read the title back as '" + title + "'");
    std::printf("windows-deps-probe: SQLite %s and SQLiteCpp read back a row, TagLib %d.%d an ID3v2 title\n",
                sqlite3_libversion(), TAGLIB_MAJOR_VERSION, TAGLIB_MINOR_VERSION);
  } catch (const std::exception& error) {
    fail("the probe", error.what());
  }
}
