#include "support/files.h"

#include <string>

namespace velmo {

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
#ifdef _WIN32
  const std::string narrow_mode(mode);
  const std::wstring wide_mode(narrow_mode.begin(), narrow_mode.end());  // modes are ASCII
  return ::_wfopen(path.c_str(), wide_mode.c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

}  // namespace velmo
