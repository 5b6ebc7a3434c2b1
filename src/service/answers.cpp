#include "service/answers.h"

#include <algorithm>
#include <stdexcept>

#include "service/answer_json.h"
#include "service/requests.h"

namespace velmo {

std::string row_text(const Track& track) { return "歌曲:" + track.name + "  歌手:" + track.artist; }

namespace {

using answer_json::member;
using answer_json::optional_member_text;
using answer_json::shown_member_text;

// Only a number or a text is an id; anything else is kept as absent.
TrackId usable_rid(const nlohmann::json& entry) {
  const auto rid = entry.find("rid");
  if (rid == entry.end()) return {};
  if (rid->is_number()) return TrackId::number(rid->dump());
  if (rid->is_string()) return TrackId::from_text(rid->get<std::string>());
  return {};
}

// A track in a search answer carries some thirty members, of which the
// player reads six: the others are dropped as the answer is read instead of
// being built into the document and thrown away.
bool keep_read_track_members(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
  constexpr int kTrackMemberDepth = 4;  // answer, data, list, track
  if (depth != kTrackMemberDepth || event != nlohmann::json::parse_event_t::key) return true;
  const auto& key = parsed.get_ref<const std::string&>();
  return key == "rid" || key == "name" || key == "artist" || key == "pic120" || key == "duration" ||
         key == "album";
}

}  // namespace

SearchPage parse_search_answer(const std::string& body) {
  const nlohmann::json answer = answer_json::parse_object(body, keep_read_track_members);
  answer_json::throw_if_refused(answer, "data");
  const nlohmann::json& data = member(answer, "data");
  if (!data.is_object()) throw std::runtime_error("\"data\" in the answer is not an object");
  const nlohmann::json& list = member(data, "list");
  if (!list.is_array()) throw std::runtime_error("\"list\" in the answer is not an array");

  // A page holds kRowsPerPage rows; an answer that lists more gives its first ones.
  const std::size_t rows = std::min(list.size(), static_cast<std::size_t>(kRowsPerPage));
  SearchPage page{{}, answer_json::optional_member_count(data, "total")};
  std::vector<Track>& tracks = page.tracks;
  tracks.reserve(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    const nlohmann::json& entry = list[row];
    if (!entry.is_object()) throw std::runtime_error("a track in the answer is not an object");
    tracks.push_back(Track{usable_rid(entry), shown_member_text(entry, "name"),
                           shown_member_text(entry, "artist"), optional_member_text(entry, "pic120"),
                           answer_json::optional_member_seconds(entry, "duration"),
                           shown_member_text(entry, "album")});
  }
  return page;
}

std::string parse_address_answer(const std::string& body) {
  const nlohmann::json answer = answer_json::parse_object(body);
  answer_json::throw_if_refused(answer, "url");
  const nlohmann::json& url = member(answer, "url");
  if (!url.is_string()) throw std::runtime_error("\"url\" in the answer is not a text");
  const std::string& address = url.get_ref<const std::string&>();
  if (address.empty()) throw std::runtime_error("\"url\" in the answer is empty");
  // A line break inside would split the address, and each line that quotes it.
  if (!answer_json::is_one_address(address))
    throw std::runtime_error("\"url\" in the answer is not one address");
  return address;
}

}  // namespace velmo
