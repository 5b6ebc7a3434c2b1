#include "service/answer_json.h"

#include <stdexcept>
#include <utility>

#include "service/html_entities.h"
#include "support/utf8.h"

namespace velmo::answer_json {

namespace {

// Counts characters, not bytes: 80 characters of three bytes each make 240 bytes.
constexpr std::size_t kQuotedCharacters = 80;

// A member's text form; null, an object or an array as "" (there is no text
// to show, and writing one out would recurse as deep as it nests).
std::string member_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Null counts as primitive in this library and would be written out as the word null.
  if (value.is_primitive() && !value.is_null()) return value.dump();
  return {};
}

}  // namespace

// Control characters as a blank, bytes that are no UTF-8 as U+FFFD.
std::string excerpt(std::string_view text) {
  std::string line;
  std::size_t characters = kQuotedCharacters;
  // The budget falls on continue as well, so each invalid byte uses up one of the 80.
  for (std::size_t i = 0; i < text.size() && characters > 0; --characters) {
    const Utf8Character character = utf8_character_at(text, i);
    if (character.length == 0) {
      line += "\uFFFD";
      // Skips one byte only, so that a valid character right behind a bad byte is still found.
      i += 1;
      continue;
    }
    if (character.code_point < 0x20 || character.code_point == 0x7F) {
      line += ' ';
    } else {
      line.append(text.substr(i, character.length));
    }
    i += character.length;
  }
  return line;
}

// A body that is neither JSON nor markup is the service speaking in plain
// text ("IPDeny"): its words are the reason.
void throw_not_json(const std::string& body) {
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && body[first] != '<') {
    throw std::runtime_error("the service refused: " + excerpt(std::string_view(body).substr(first)));
  }
  throw std::runtime_error("the answer is not JSON");
}

void throw_if_refused(const nlohmann::json& answer, const char* expected) {
  if (answer.contains(expected)) return;
  const auto success = answer.find("success");
  const auto message = answer.find("message");
  // Only the JSON boolean false marks a refusal. For 0 or the text "false" this returns, and the
  // reader's own check for the member reports the failure.
  if (success == answer.end() || *success != false) return;
  const std::string why = message != answer.end() && message->is_string()
                              ? excerpt(message->get_ref<const std::string&>())
                              : std::string("no reason given");
  throw std::runtime_error("the service refused: " + why);
}

nlohmann::json parse_object(const std::string& body, nlohmann::json::parser_callback_t keep, Repair repair) {
  nlohmann::json answer = nlohmann::json::parse(body, keep, /*allow_exceptions=*/false);
  if (answer.is_discarded() && repair != nullptr) {
    // The first parse took a copy of keep, because this second one needs the same filter.
    answer = nlohmann::json::parse(repair(body), std::move(keep), /*allow_exceptions=*/false);
  }
  // Quotes the body as it came, not as repair rewrote it.
  if (answer.is_discarded()) throw_not_json(body);
  if (!answer.is_object()) throw std::runtime_error("the answer is not a JSON object");
  return answer;
}

// An empty text passes, as it holds no character to fail; a caller that needs an address must test
// for that itself.
bool is_one_address(std::string_view text) {
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would compare
    // below 0x20 and be refused.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The reference points into `object`, which must outlive it.
const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) throw std::runtime_error(std::string("the answer has no \"") + key + "\"");
  return *found;
}

std::string optional_member_text(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? std::string() : member_text(*found);
}

std::optional<int> optional_member_seconds(const nlohmann::json& object, const char* key) {
  constexpr std::size_t kLongestDigits = 6;
  constexpr int kLongest = 24 * 60 * 60;
  const std::string text = optional_member_text(object, key);
  // Six digits at most keep std::stoi from overflowing. "269" and "000269" both give 269; "-5" and
  // 269.5 fail on a character that is no digit; 86401 gets through here and fails as longer than a
  // day.
  if (text.empty() || text.size() > kLongestDigits ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int seconds = std::stoi(text);
  if (seconds <= 0 || seconds > kLongest) return std::nullopt;
  return seconds;
}

std::optional<std::size_t> optional_member_count(const nlohmann::json& object, const char* key) {
  constexpr std::size_t kLongestDigits = 9;
  const std::string text = optional_member_text(object, key);
  if (text.empty() || text.size() > kLongestDigits ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return static_cast<std::size_t>(std::stoul(text));
}

std::string shown_member_text(const nlohmann::json& object, const char* key) {
  return decode_html_entities(optional_member_text(object, key));
}

}  // namespace velmo::answer_json
