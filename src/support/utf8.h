// Reading UTF-8 one character at a time, strictly: overlong forms,
// surrogates and code points past U+10FFFF are not characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmo {

struct Utf8Character {
  std::size_t length;  // 0: no well-formed character starts here
  std::uint32_t code_point;
};

Utf8Character utf8_character_at(std::string_view text, std::size_t at);

}  // namespace velmo
