#include "service/answers.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

#include "service/html_entities.h"
#include "support/utf8.h"

namespace velmo {

namespace {

constexpr std::size_t kQuotedCharacters = 80;

// The first `characters` characters of a text from the service, fit for one
// line: control characters as a blank, bytes that are no UTF-8 as U+FFFD.
std::string excerpt(std::string_view text, std::size_t characters = kQuotedCharacters) {
  std::string line;
  for (std::size_t i = 0; i < text.size() && characters > 0; --characters) {
    const Utf8Character character = utf8_character_at(text, i);
    if (character.length == 0) {
      line += "\uFFFD";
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
[[noreturn]] void throw_not_json(const std::string& body) {
  const std::size_t first = body.find_first_not_of(" \t\r\n");
  if (first != std::string::npos && body[first] != '<') {
    throw std::runtime_error("the service refused: " + excerpt(std::string_view(body).substr(first)));
  }
  throw std::runtime_error("the answer is not JSON");
}

// {"success":false,"message":"CSRF token Invalid!"} in place of `expected`:
// the service turned the request down and says why.
void throw_if_refused(const nlohmann::json& answer, const char* expected) {
  if (answer.contains(expected)) return;
  const auto success = answer.find("success");
  const auto message = answer.find("message");
  if (success == answer.end() || *success != false) return;
  const std::string why = message != answer.end() && message->is_string()
                              ? excerpt(message->get_ref<const std::string&>())
                              : std::string("no reason given");
  throw std::runtime_error("the service refused: " + why);
}

nlohmann::json parse_object(const std::string& body, nlohmann::json::parser_callback_t keep = nullptr) {
  nlohmann::json answer = nlohmann::json::parse(body, std::move(keep), /*allow_exceptions=*/false);
  if (answer.is_discarded()) throw_not_json(body);
  if (!answer.is_object()) throw std::runtime_error("the answer is not a JSON object");
  return answer;
}

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) throw std::runtime_error(std::string("the answer has no \"") + key + "\"");
  return *found;
}

// A member's text form: a text as it is, a number or true/false as JSON
// writes it; null, an object or an array as "" (there is no text to show, and
// writing one out would recurse as deep as it nests).
std::string member_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_primitive() && !value.is_null()) return value.dump();
  return {};
}

std::string optional_member_text(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? std::string() : member_text(*found);
}

// Titles and artists come as the service's web pages show them, with HTML
// character references ("Tom &amp; Jerry").
std::string shown_member_text(const nlohmann::json& object, const char* key) {
  return decode_html_entities(optional_member_text(object, key));
}

// Only a number or a text is an id; anything else is kept as absent.
TrackId usable_rid(const nlohmann::json& entry) {
  const auto rid = entry.find("rid");
  if (rid == entry.end()) return {};
  if (rid->is_number()) return TrackId::number(rid->dump());
  if (rid->is_string()) return TrackId::from_text(rid->get<std::string>());
  return {};
}

// Seconds as the web search gives them, 269 or "269"; anything else, or
// nothing sensible (zero, negative, past a day), is no duration.
std::optional<int> usable_duration(const nlohmann::json& entry) {
  constexpr long long kLongest = 24 * 60 * 60;
  const auto duration = entry.find("duration");
  if (duration == entry.end()) return std::nullopt;
  long long seconds = 0;
  if (duration->is_number_integer()) {
    seconds = duration->get<long long>();
  } else if (duration->is_string()) {
    const std::string& text = duration->get_ref<const std::string&>();
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    seconds = std::stoll(text);
  }
  if (seconds <= 0 || seconds > kLongest) return std::nullopt;
  return static_cast<int>(seconds);
}

// A track in a search answer carries some thirty members, of which the
// player reads five: the others are dropped as the answer is read instead of
// being built into the document and thrown away.
bool keep_read_track_members(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
  constexpr int kTrackMemberDepth = 4;  // answer, data, list, track
  if (depth != kTrackMemberDepth || event != nlohmann::json::parse_event_t::key) return true;
  const auto& key = parsed.get_ref<const std::string&>();
  return key == "rid" || key == "name" || key == "artist" || key == "pic120" || key == "duration";
}

}  // namespace

std::vector<Track> parse_search_answer(const std::string& body) {
  const nlohmann::json answer = parse_object(body, keep_read_track_members);
  throw_if_refused(answer, "data");
  const nlohmann::json& data = member(answer, "data");
  if (!data.is_object()) throw std::runtime_error("\"data\" in the answer is not an object");
  const nlohmann::json& list = member(data, "list");
  if (!list.is_array()) throw std::runtime_error("\"list\" in the answer is not an array");

  std::vector<Track> tracks;
  tracks.reserve(list.size());
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) throw std::runtime_error("a track in the answer is not an object");
    tracks.push_back(Track{usable_rid(entry), shown_member_text(entry, "name"),
                           shown_member_text(entry, "artist"), optional_member_text(entry, "pic120"),
                           usable_duration(entry)});
  }
  return tracks;
}

std::string parse_address_answer(const std::string& body) {
  const nlohmann::json answer = parse_object(body);
  throw_if_refused(answer, "url");
  const nlohmann::json& url = member(answer, "url");
  if (!url.is_string()) throw std::runtime_error("\"url\" in the answer is not a text");
  if (url.get_ref<const std::string&>().empty()) throw std::runtime_error("\"url\" in the answer is empty");
  return url.get<std::string>();
}

}  // namespace velmo
