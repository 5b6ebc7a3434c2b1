#include "playback/whole_in_cache.h"

#include <map>
#include <mutex>
#include <system_error>

namespace velmo::player {

namespace {

struct WholeFile {
  std::string url;
  std::uintmax_t length = 0;
};

std::mutex whole_mutex;
std::map<std::filesystem::path, WholeFile> whole_files;  // by cache file; guarded by whole_mutex

}  // namespace

void note_whole_in_cache(const std::string& url, const std::filesystem::path& file, std::uintmax_t length) {
  std::lock_guard lock(whole_mutex);
  whole_files[file] = {url, length};
}

std::optional<std::filesystem::path> whole_in_cache(const std::string& url) {
  std::lock_guard lock(whole_mutex);
  for (const auto& [file, whole] : whole_files) {
    if (whole.url != url) continue;
    // Gone or changed since (a cache emptied, a later download of another
    // length): it is no copy of that answer any more.
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error && size == whole.length) return file;
  }
  return std::nullopt;
}

}  // namespace velmo::player
