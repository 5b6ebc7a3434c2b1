/*
 * Sorts the address server's body by how its trimmed text begins: the word failed, a bare address
 * or a JSON object; anything else ends in an exception.
 */
#include "service/address_server_answer.h"

#include <stdexcept>
#include <string_view>

#include "service/answer_json.h"
#include "service/answers.h"

namespace velmo {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

std::string parse_address_server_answer(const std::string& body) {
  const std::string_view text = trimmed(body);
  if (text == "failed") throw std::runtime_error("the address server has no MP3 of this track");
  if (text.starts_with("http")) {
    // A line break after the address is already trimmed off here; one between two addresses is
    // refused.
    if (!answer_json::is_one_address(text))
      throw std::runtime_error("the address server's answer is not one address");
    return std::string(text);
  }
  // The untrimmed body will do, since JSON allows these same blanks around a value.
  if (text.starts_with('{')) return parse_address_answer(body);
  answer_json::throw_not_json(body);
}

}  // namespace velmo
