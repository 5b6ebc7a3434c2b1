#include "playback/track_file_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "support/paths.h"
#include "support/utf8.h"

namespace velmo::player {

namespace {

constexpr std::string_view kSeparator = "-";
constexpr std::string_view kExtension = ".mp3";
constexpr std::string_view kLyricsExtension = ".lrc";  // as long as kExtension: the name fits as well
constexpr char kReplacement = '_';
// Room for at least a few characters of the title, however deep the folder;
// past that the file system's own refusal is the answer.
constexpr std::size_t kLeastRoom = 16;
// The longest path most Windows programs open: MAX_PATH less its NUL.
constexpr std::size_t kMostWindowsPath = 259;

// Names Windows gives to devices: a file of that stem, whatever follows its
// first dot, opens the device instead.
constexpr std::array<std::string_view, 30> kDeviceNames = {
    "CON",       "PRN",       "AUX",       "NUL",       "CONIN$",    "CONOUT$",  "COM1", "COM2",
    "COM3",      "COM4",      "COM5",      "COM6",      "COM7",      "COM8",     "COM9", "LPT1",
    "LPT2",      "LPT3",      "LPT4",      "LPT5",      "LPT6",      "LPT7",     "LPT8", "LPT9",
    "COM\u00B9", "COM\u00B2", "COM\u00B3", "LPT\u00B9", "LPT\u00B2", "LPT\u00B3"};

// Unicode's Bidi_Control characters: a file manager lays out the name they
// stand in by them, and U+202E (RIGHT-TO-LEFT OVERRIDE) before "3pm.exe"
// shows a program as "exe.mp3".
bool bidi_control(std::uint32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

bool forbidden_in_file_name(std::uint32_t code) {
  if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) return true;  // C0, DEL and C1 controls
  if (bidi_control(code)) return true;
  return code < 0x80 &&
         std::string_view(R"(/\<>:"|?*)").find(static_cast<char>(code)) != std::string_view::npos;
}

std::string sanitized(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Character character = utf8_character_at(text, i);
    if (character.length == 0) {
      result += kReplacement;
      i += 1;
    } else {
      if (forbidden_in_file_name(character.code_point)) {
        result += kReplacement;
      } else {
        result.append(text.substr(i, character.length));
      }
      i += character.length;
    }
  }
  return result;
}

// The longest prefix of at most `bytes` bytes that ends on a character boundary.
std::string shortened(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, cut);
}

bool names_a_device(std::string_view file_name) {
  std::string_view stem = file_name.substr(0, file_name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);  // Windows drops them
  return std::any_of(kDeviceNames.begin(), kDeviceNames.end(), [stem](std::string_view device) {
    return std::equal(stem.begin(), stem.end(), device.begin(), device.end(), [](char a, char b) {
      return std::toupper(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
    });
  });
}

}  // namespace

std::size_t file_name_room(const std::filesystem::path& folder) {
#ifdef _WIN32
  // In UTF-16 units; the name's bytes are never fewer than its units.
  const std::size_t folder_length = folder.native().size() + 1;  // and its separator
  const std::size_t left = folder_length < kMostWindowsPath ? kMostWindowsPath - folder_length : 0;
  return std::clamp(left, kLeastRoom, kMostFileNameLength);
#else
  (void)folder;
  return kMostFileNameLength;
#endif
}

std::string track_file_name(const std::string& name, const std::string& artist, std::size_t room) {
  std::string title = sanitized(name);
  std::string singer = sanitized(artist);
  // A leading '_' may come on top.
  const std::size_t fixed = kSeparator.size() + kExtension.size() + 1;
  const std::size_t left = room > fixed ? room - fixed : 0;
  if (title.size() + singer.size() > left) {
    // The artist keeps its whole text unless that leaves the title less than half.
    singer = shortened(singer, left - std::min(title.size(), left / 2));
    title = shortened(title, left - singer.size());
  }
  std::string file_name = title + std::string(kSeparator) + singer + std::string(kExtension);
  // A leading dot would hide the file ("...Baby One More Time").
  if (file_name.front() == '.') file_name.front() = kReplacement;
  if (names_a_device(file_name)) file_name.insert(file_name.begin(), kReplacement);
  return file_name;
}

std::string safe_name_part(const std::string& text, std::size_t room, bool folder) {
  std::string part = shortened(sanitized(text), room > 1 ? room - 1 : 0);  // a leading '_' may come on top
  if (part.empty()) return part;
  if (part.front() == '.') part.front() = kReplacement;
  if (folder && (part.back() == '.' || part.back() == ' ')) part.back() = kReplacement;
  if (names_a_device(part)) part.insert(part.begin(), kReplacement);
  return part;
}

std::string lyrics_file_name(const std::string& name, const std::string& artist, std::size_t room) {
  std::string file_name = track_file_name(name, artist, room);
  file_name.replace(file_name.size() - kExtension.size(), kExtension.size(), kLyricsExtension);
  return file_name;
}

std::filesystem::path track_file_in(const std::filesystem::path& folder, const std::string& name,
                                    const std::string& artist) {
  return folder / path_from_utf8(track_file_name(name, artist, file_name_room(folder)));
}

}  // namespace velmo::player
