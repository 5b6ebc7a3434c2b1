/*
 * Names, reads and writes whole lyrics files. The path built from a track id can be handed to the
 * reader or the writer, which share no state. A missing file is an empty result; other failures
 * are thrown.
 */
#include "app/lyrics/lyrics_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "support/files.h"
#include "support/paths.h"

namespace velmo {

std::optional<std::string> read_kept_lyrics(const std::filesystem::path& file, std::size_t limit) {
  std::FILE* in = open_file(file, "rb");
  if (in == nullptr) {
    if (errno == ENOENT) return std::nullopt;
    throw std::runtime_error("cannot read " + utf8_from_path(file) + ": " + std::strerror(errno));
  }
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  // At exactly the limit one more read is tried, so a longer file shows itself. With a limit of
  // 5000, text stops at 8192 bytes at most.
  while (text.size() <= limit && (got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    text.append(buffer, got);
  // A zero from fread means end or error; only the stream, while still open, can tell which.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  if (failed) throw std::runtime_error("cannot read " + utf8_from_path(file));
  if (text.size() > limit) {
    throw std::runtime_error(utf8_from_path(file) + " is larger than " + std::to_string(limit) + " bytes");
  }
  return text;
}

void keep_lyrics(const std::filesystem::path& file, const std::string& lrc, net::Durability durability) {
  // The partial file needs its folder to exist.
  std::filesystem::create_directories(file.parent_path());
  net::PartialFile partial(file);
  if (std::fwrite(lrc.data(), 1, lrc.size(), partial.file()) != lrc.size()) {
    throw std::runtime_error("cannot write " + utf8_from_path(partial.path()));
  }
  partial.commit(durability);
}

std::filesystem::path kept_lyrics_file(const std::filesystem::path& cache_folder, const TrackId& rid) {
  // An id is digits, or a text the service chose: only its plain characters
  // go into the name, and its length is bounded.
  constexpr std::size_t kIdCharacters = 64;
  std::string name = "lyrics-";
  for (const char c : rid.text.substr(0, kIdCharacters)) {
    const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    // The id "a/b.c" gives "lyrics-a-b-c.lrc", so no separator reaches the path.
    name += plain ? c : '-';
  }
  return cache_folder / (name + ".lrc");
}

}  // namespace velmo
