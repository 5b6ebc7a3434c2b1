/*
 * Turns a template such as "{artist}/{title}" into a path under a folder. The template is split at
 * "/" before its fields are filled in, so a "/" in a title adds no folder. The check and the
 * naming share one expansion, and the naming runs the check first, so it can count on every part
 * expanding.
 */
#include "playback/name_template.h"

#include <cctype>
#include <string_view>
#include <vector>

#include "playback/track_file_name.h"
#include "support/paths.h"

namespace velmo::player {

namespace {

constexpr std::string_view kExtension = ".mp3";

// Keeps empty parts, which the check refuses: "a//b" gives "a", "" and "b", and "a/" ends in "".
std::vector<std::string> parts_of(const std::string& name_template) {
  std::vector<std::string> parts(1);
  for (const char c : name_template) {
    if (c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// `part` with its fields replaced by the track's texts; none for an unknown
// field or an unclosed brace. `fields` counts the fields met.
std::optional<std::string> expanded(const std::string& part, const TrackNames& names, int& fields) {
  std::string text;
  for (std::size_t i = 0; i < part.size(); ++i) {
    // A "}" met here closes nothing: the one that ends a field is skipped by the jump below.
    if (part[i] == '}') return std::nullopt;
    if (part[i] != '{') {
      text += part[i];
      continue;
    }
    const std::size_t end = part.find('}', i);
    if (end == std::string::npos) return std::nullopt;
    // In "{title}-x", i is 0 and end is 6, so the field is the 5 characters from 1; the loop then
    // goes on at "-". The texts put in are not scanned again, so braces in a title stay as they
    // are.
    const std::string_view field = std::string_view(part).substr(i + 1, end - i - 1);
    if (field == "title") {
      text += names.title;
    } else if (field == "artist") {
      text += names.artist;
    } else if (field == "album") {
      text += names.album;
    } else {
      return std::nullopt;
    }
    ++fields;
    i = end;
  }
  return text;
}

}  // namespace

std::optional<std::string> name_template_fault(const std::string& name_template) {
  if (name_template.empty()) return "文件名模板是空的";
  if (name_template.find('\\') != std::string::npos) return "文件名模板里的文件夹请用 / 分开，不能用 \\";
  if (name_template.front() == '/') return "文件名模板不能以 / 开头：文件夹只能在下载目录里面";
  // The cast matters: isalpha is undefined for the negative values that UTF-8 bytes can have as
  // char.
  const bool letter = std::isalpha(static_cast<unsigned char>(name_template.front())) != 0;
  if (letter && name_template.size() >= 2 && name_template[1] == ':') {
    return "文件名模板不能以盘符开头：文件夹只能在下载目录里面";
  }
  int fields = 0;
  for (const std::string& part : parts_of(name_template)) {
    if (part.empty()) return "文件名模板里有空的文件夹名（两个 / 相连或以 / 结尾）";
    if (part == "." || part == "..") return "文件名模板不能用 . 或 .. 作文件夹：文件夹只能在下载目录里面";
    // Empty names will do, as only the braces are judged; fields adds up over all parts, so
    // "music/{title}" passes.
    if (!expanded(part, {}, fields)) return "文件名模板只认得 {title}、{artist} 和 {album}";
  }
  if (fields == 0) return "文件名模板至少要有 {title}、{artist} 或 {album} 中的一个";
  return std::nullopt;
}

std::filesystem::path templated_track_file(const std::filesystem::path& folder,
                                           const std::string& name_template, const TrackNames& names) {
  const auto default_file = [&] { return track_file_in(folder, names.title, names.artist); };
  if (name_template == kDefaultNameTemplate || name_template_fault(name_template)) return default_file();
  const std::vector<std::string> parts = parts_of(name_template);
  std::filesystem::path file = folder;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    int fields = 0;
    // Dereferenced unchecked: the fault check above has already expanded every part.
    const std::string text = *expanded(parts[i], names, fields);
    const bool last = i + 1 == parts.size();
    // Asked anew for each part, since file has grown by the folders before it.
    const std::size_t room = file_name_room(file);
    const std::string part =
        last ? safe_name_part(text, room - kExtension.size(), false) : safe_name_part(text, room, true);
    if (part.empty()) return default_file();
    file /= path_from_utf8(last ? part + std::string(kExtension) : part);
  }
  return file;
}

}  // namespace velmo::player
