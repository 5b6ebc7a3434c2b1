// Reading back what the player, or a child process, wrote.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace velmo::testing_support {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// What follows a file's ID3v2 tag (ten bytes of head, then its size in four
// 7-bit bytes): a saved track's audio, as the service served it.
inline std::string audio_of(const std::string& bytes) {
  if (!bytes.starts_with("ID3") || bytes.size() < 10) return bytes;
  std::size_t size = 0;
  for (int i = 6; i < 10; ++i) size = size * 128 + static_cast<unsigned char>(bytes[i]);
  return bytes.substr(std::min(size + 10, bytes.size()));
}

// The names in a folder; none for a folder that does not exist.
inline std::set<std::string> files_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  if (!std::filesystem::exists(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The names in a folder but the lyrics kept beside its tracks (".lrc"),
// which come on a time of their own: for what a test says of the tracks and
// their partial files. The lyrics' own tests look for them.
inline std::set<std::string> track_files_in(const std::filesystem::path& folder) {
  std::set<std::string> names = files_in(folder);
  std::erase_if(names, [](const std::string& name) { return name.ends_with(".lrc"); });
  return names;
}

}  // namespace velmo::testing_support
