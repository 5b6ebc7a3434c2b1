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

struct WholeFiles {
  std::mutex mutex;
  std::map<std::filesystem::path, WholeFile> by_file;  // guarded by mutex
};

WholeFiles& whole_files() {
  static WholeFiles* instance = new WholeFiles;  // never destroyed: workers outlive main
  return *instance;
}

// Gone or changed since (a cache emptied, a later download of another
// length): it is no copy of that answer any more.
bool still_whole(const std::filesystem::path& file, const WholeFile& whole) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  return !error && size == whole.length;
}

}  // namespace

void note_whole_in_cache(const std::string& url, const std::filesystem::path& file, std::uintmax_t length) {
  WholeFiles& files = whole_files();
  std::lock_guard lock(files.mutex);
  files.by_file[file] = {url, length};
}

std::optional<std::filesystem::path> whole_in_cache(const std::string& url) {
  WholeFiles& files = whole_files();
  std::lock_guard lock(files.mutex);
  for (const auto& [file, whole] : files.by_file) {
    if (whole.url == url && still_whole(file, whole)) return file;
  }
  return std::nullopt;
}

std::optional<std::uintmax_t> whole_in_cache_length(const std::string& url,
                                                    const std::filesystem::path& file) {
  WholeFiles& files = whole_files();
  std::lock_guard lock(files.mutex);
  const auto found = files.by_file.find(file);
  if (found == files.by_file.end() || found->second.url != url || !still_whole(file, found->second)) {
    return std::nullopt;
  }
  return found->second.length;
}

}  // namespace velmo::player
