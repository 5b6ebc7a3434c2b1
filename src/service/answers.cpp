#include "service/answers.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

namespace velmo {

namespace {

nlohmann::json parse_object(const std::string& body, nlohmann::json::parser_callback_t keep = nullptr) {
  nlohmann::json answer = nlohmann::json::parse(body, std::move(keep), /*allow_exceptions=*/false);
  if (answer.is_discarded()) throw std::runtime_error("the answer is not JSON");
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

// Only a number or a text is an id; anything else is kept as absent.
TrackId usable_rid(const nlohmann::json& entry) {
  const auto rid = entry.find("rid");
  if (rid == entry.end()) return {};
  if (rid->is_number()) return TrackId::number(rid->dump());
  if (rid->is_string()) return TrackId::from_text(rid->get<std::string>());
  return {};
}

// A track in a search answer carries some thirty members, of which the
// player reads four: the others are dropped as the answer is read instead of
// being built into the document and thrown away.
bool keep_read_track_members(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
  constexpr int kTrackMemberDepth = 4;  // answer, data, list, track
  if (depth != kTrackMemberDepth || event != nlohmann::json::parse_event_t::key) return true;
  const auto& key = parsed.get_ref<const std::string&>();
  return key == "rid" || key == "name" || key == "artist" || key == "pic120";
}

}  // namespace

std::vector<Track> parse_search_answer(const std::string& body) {
  const nlohmann::json answer = parse_object(body, keep_read_track_members);
  const nlohmann::json& data = member(answer, "data");
  if (!data.is_object()) throw std::runtime_error("\"data\" in the answer is not an object");
  const nlohmann::json& list = member(data, "list");
  if (!list.is_array()) throw std::runtime_error("\"list\" in the answer is not an array");

  std::vector<Track> tracks;
  tracks.reserve(list.size());
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) throw std::runtime_error("a track in the answer is not an object");
    tracks.push_back(Track{usable_rid(entry), optional_member_text(entry, "name"),
                           optional_member_text(entry, "artist"), optional_member_text(entry, "pic120")});
  }
  return tracks;
}

std::string parse_address_answer(const std::string& body) {
  const nlohmann::json answer = parse_object(body);
  const nlohmann::json& url = member(answer, "url");
  if (!url.is_string()) throw std::runtime_error("\"url\" in the answer is not a text");
  if (url.get_ref<const std::string&>().empty()) throw std::runtime_error("\"url\" in the answer is empty");
  return url.get<std::string>();
}

}  // namespace velmo
