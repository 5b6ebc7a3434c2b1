// Any bytes as a file's tags: reading them never crashes, and what is read
// is the reader's own copy.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "playback/mp3_tags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const velmo::player::Mp3Tags tags =
      velmo::player::read_mp3_tags(std::string_view(reinterpret_cast<const char*>(data), size));
  // Touch every field, so that a read past an end shows under the sanitizer.
  volatile std::size_t sum = 0;
  for (const auto* field :
       {&tags.title, &tags.artist, &tags.album, &tags.track_id, &tags.lyrics, &tags.cover})
    for (const char c : *field) sum = sum + static_cast<unsigned char>(c);
  return 0;
}
