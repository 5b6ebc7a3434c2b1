// Any bytes as title and artist: the file name stays one name in its folder.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "playback/track_file_name.h"
#include "support/utf8.h"

namespace {

// A C1 control or a bidirectional control: neither may stand in a name.
bool hides_or_reorders(std::uint32_t code) {
  return (code >= 0x80 && code <= 0x9F) || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

bool holds_one(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const velmo::Utf8Character character = velmo::utf8_character_at(text, i);
    if (character.length != 0 && hides_or_reorders(character.code_point)) return true;
    i += character.length == 0 ? 1 : character.length;
  }
  return false;
}

// Steps from character to character; a length of 0 marks bytes that are not UTF-8, and returning
// there also keeps the loop from standing still. Empty text is valid.
bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = velmo::utf8_character_at(text, i).length;
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Aborts so that the fuzzer records the input, also in builds where NDEBUG turns assert off.
void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::string name = provider.ConsumeRandomLengthString();
  const std::string artist = provider.ConsumeRemainingBytesAsString();
  const std::string file = velmo::player::track_file_name(name, artist);

  require(file.size() <= 255);
  require(file.size() >= 5 && file.compare(file.size() - 4, 4, ".mp3") == 0);
  for (unsigned char c : file) {
    require(c >= 0x20 && c != 0x7F);
    require(std::string_view(R"(/\<>:"|?*)").find(static_cast<char>(c)) == std::string_view::npos);
  }
  require(is_valid_utf8(file));
  require(!holds_one(file));
  require(file.front() != '.');  // never a hidden file
  // Within the room that leaves a byte for the '_' a device name gains.
  if (is_valid_utf8(name) && is_valid_utf8(artist) && name.size() + artist.size() <= 249 &&
      name.find_first_of("/\\<>:\"|?*") == std::string::npos &&
      artist.find_first_of("/\\<>:\"|?*") == std::string::npos) {
    bool printable = true;
    for (unsigned char c : name + artist) printable = printable && c >= 0x20 && c != 0x7F;
    std::string expected = name + "-" + artist + ".mp3";
    if (expected.front() == '.') expected.front() = '_';
    // A stem Windows keeps for a device ("CON.x-…") gains a leading '_'; such
    // a stem ends at a dot before the extension.
    const bool device = file == "_" + expected && expected.find('.') < expected.size() - 4;
    if (printable && !holds_one(name) && !holds_one(artist)) require(file == expected || device);
  }
  return 0;
}
