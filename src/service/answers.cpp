#include "service/answers.h"

#include <stdexcept>

namespace velmo {

namespace {

nlohmann::json parse_object(const std::string& body) {
  nlohmann::json answer = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (answer.is_discarded()) throw std::runtime_error("the answer is not JSON");
  if (!answer.is_object()) throw std::runtime_error("the answer is not a JSON object");
  return answer;
}

const nlohmann::json& member(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end()) throw std::runtime_error(std::string("the answer has no \"") + key + "\"");
  return *found;
}

std::string optional_member_text(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() ? std::string() : member_text(*found);
}

}  // namespace

std::string member_text(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return {};
  // Replacing bad bytes keeps a misbehaving answer from stopping the dump.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string rid_text(const nlohmann::json& rid) {
  if (rid.is_string() || rid.is_number()) return member_text(rid);
  throw std::runtime_error("the track has no usable id");
}

std::vector<Track> parse_search_answer(const std::string& body) {
  const nlohmann::json answer = parse_object(body);
  const nlohmann::json& data = member(answer, "data");
  if (!data.is_object()) throw std::runtime_error("\"data\" in the answer is not an object");
  const nlohmann::json& list = member(data, "list");
  if (!list.is_array()) throw std::runtime_error("\"list\" in the answer is not an array");

  std::vector<Track> tracks;
  tracks.reserve(list.size());
  for (const nlohmann::json& entry : list) {
    if (!entry.is_object()) throw std::runtime_error("a track in the answer is not an object");
    const auto rid = entry.find("rid");
    tracks.push_back(Track{rid == entry.end() ? nlohmann::json() : *rid,
                           optional_member_text(entry, "name"),
                           optional_member_text(entry, "artist"),
                           optional_member_text(entry, "pic120")});
  }
  return tracks;
}

std::string parse_address_answer(const std::string& body) {
  const nlohmann::json answer = parse_object(body);
  const nlohmann::json& url = member(answer, "url");
  if (!url.is_string()) throw std::runtime_error("\"url\" in the answer is not a text");
  return url.get<std::string>();
}

}  // namespace velmo
