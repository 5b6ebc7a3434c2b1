/*
 * Converts through char8_t strings on Windows, because std::filesystem takes those as UTF-8
 * whatever the narrow encoding; elsewhere the bytes pass unconverted.
 */
#include "support/paths.h"

namespace velmo {

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
  return std::filesystem::path(std::string(text));
#endif
}

std::string utf8_from_path(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.native();
#endif
}

}  // namespace velmo
