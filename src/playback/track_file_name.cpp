#include "playback/track_file_name.h"

#include <algorithm>
#include <string_view>

#include "support/utf8.h"

namespace velmo::player {

namespace {

constexpr std::size_t kMaxFileNameBytes = 255;  // ext4, NTFS (in UTF-16 units, fewer than bytes)
constexpr std::string_view kSeparator = "-";
constexpr std::string_view kExtension = ".mp3";
constexpr std::string_view kLyricsExtension = ".lrc";  // as long as kExtension: the name fits as well
constexpr char kReplacement = '_';

bool forbidden_in_file_name(std::uint32_t code) {
  if (code < 0x20 || code == 0x7F) return true;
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

}  // namespace

std::string track_file_name(const std::string& name, const std::string& artist) {
  std::string title = sanitized(name);
  std::string singer = sanitized(artist);
  const std::size_t room = kMaxFileNameBytes - kSeparator.size() - kExtension.size();
  if (title.size() + singer.size() > room) {
    // The artist keeps its whole text unless that leaves the title less than half.
    singer = shortened(singer, room - std::min(title.size(), room / 2));
    title = shortened(title, room - singer.size());
  }
  std::string file_name = title + std::string(kSeparator) + singer + std::string(kExtension);
  // A leading dot would hide the file ("...Baby One More Time").
  if (file_name.front() == '.') file_name.front() = kReplacement;
  return file_name;
}

std::string lyrics_file_name(const std::string& name, const std::string& artist) {
  std::string file_name = track_file_name(name, artist);
  file_name.replace(file_name.size() - kExtension.size(), kExtension.size(), kLyricsExtension);
  return file_name;
}

}  // namespace velmo::player
