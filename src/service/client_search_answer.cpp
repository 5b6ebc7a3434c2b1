#include "service/client_search_answer.h"

#include <algorithm>
#include <stdexcept>

#include "service/answer_json.h"
#include "service/js_object_quotes.h"
#include "service/quality.h"
#include "service/requests.h"

namespace velmo {

namespace {

using answer_json::optional_member_text;
using answer_json::shown_member_text;

// The first run alone counts: "MUSIC_123" gives "123", and "12_34" gives "12".
std::string first_digit_run(const std::string& text) {
  const std::size_t first = text.find_first_of("0123456789");
  if (first == std::string::npos) return {};
  const std::size_t end = text.find_first_not_of("0123456789", first);
  return text.substr(first, end == std::string::npos ? std::string::npos : end - first);
}

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

TrackId client_rid(const nlohmann::json& entry) {
  std::string digits = first_digit_run(optional_member_text(entry, "MUSICRID"));
  if (digits.empty()) digits = optional_member_text(entry, "DC_TARGETID");
  // A run cut from MUSICRID passes by its making; the test is for DC_TARGETID, which is taken
  // whole, so "a12" there gives an absent id. The track stays in the list without one.
  return all_digits(digits) ? TrackId::number(std::move(digits)) : TrackId{};
}

// Takes one blank off the start or the end of `text`: a space or U+00A0,
// which "&nbsp;" decodes to. False when there is none.
bool strip_blank(std::string_view& text, bool at_end) {
  for (const std::string_view blank : {std::string_view(" "), std::string_view("\u00A0")}) {
    if (at_end ? text.ends_with(blank) : text.starts_with(blank)) {
      // Removes the whole blank, two bytes for U+00A0 in UTF-8 (C2 A0). Matching both bytes leaves
      // a letter such as U+00E0 (C3 A0) intact at the end of a name.
      at_end ? text.remove_suffix(blank.size()) : text.remove_prefix(blank.size());
      return true;
    }
  }
  return false;
}

// Names often end in "&nbsp;", as invisible as a blank.
std::string trimmed(std::string_view text) {
  // The condition does the work, one blank a turn, in whatever mix they come. A text of blanks
  // alone is used up here and leaves the second loop nothing.
  while (strip_blank(text, /*at_end=*/false)) {
  }
  while (strip_blank(text, /*at_end=*/true)) {
  }
  return std::string(text);
}

std::string shown_name(const nlohmann::json& entry) {
  // Trimmed after decoding and before the test for empty, so a SONGNAME of only "&nbsp;" gives way
  // to NAME.
  std::string name = trimmed(shown_member_text(entry, "SONGNAME"));
  return name.empty() ? trimmed(shown_member_text(entry, "NAME")) : name;
}

std::string picture(const nlohmann::json& entry) {
  const std::string path = optional_member_text(entry, "web_albumpic_short");
  // Without a path the base alone would look like a picture's address.
  return path.empty() ? std::string() : kAlbumCoverBase + path;
}

// N_MINFO, the newer list, else MINFO.
std::vector<int> formats_on_offer(const nlohmann::json& entry) {
  std::vector<int> bitrates = mp3_bitrates_on_offer(optional_member_text(entry, "N_MINFO"));
  return bitrates.empty() ? mp3_bitrates_on_offer(optional_member_text(entry, "MINFO")) : bitrates;
}

// A track carries some forty members, of which the player reads these.
bool keep_read_track_members(int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
  constexpr int kTrackMemberDepth = 3;  // answer, abslist, track
  if (depth != kTrackMemberDepth || event != nlohmann::json::parse_event_t::key) return true;
  const auto& key = parsed.get_ref<const std::string&>();
  return key == "MUSICRID" || key == "DC_TARGETID" || key == "SONGNAME" || key == "NAME" || key == "ARTIST" ||
         key == "ALBUM" || key == "DURATION" || key == "web_albumpic_short" || key == "N_MINFO" ||
         key == "MINFO";
}

}  // namespace

ClientSearchPage parse_client_search_answer(const std::string& body) {
  const nlohmann::json answer =
      answer_json::parse_object(body, keep_read_track_members, double_quoted_js_object);
  answer_json::throw_if_refused(answer, "abslist");
  const nlohmann::json& list = answer_json::member(answer, "abslist");
  if (!list.is_array()) throw std::runtime_error("\"abslist\" in the answer is not an array");

  // A page holds kRowsPerPage rows; an answer that lists more gives its first ones.
  const std::size_t rows = std::min(list.size(), static_cast<std::size_t>(kRowsPerPage));
  ClientSearchPage page;
  page.tracks.reserve(rows);
  for (std::size_t row = 0; row < rows; ++row) {
    const nlohmann::json& entry = list[row];
    if (!entry.is_object()) throw std::runtime_error("a track in the answer is not an object");
    page.tracks.push_back(Track{client_rid(entry), shown_name(entry),
                                trimmed(shown_member_text(entry, "ARTIST")), picture(entry),
                                answer_json::optional_member_seconds(entry, "DURATION"),
                                trimmed(shown_member_text(entry, "ALBUM")), formats_on_offer(entry)});
  }
  page.total = answer_json::optional_member_count(answer, "TOTAL");
  const std::string total = optional_member_text(answer, "TOTAL");
  page.transient_empty =
      page.tracks.empty() && !total.empty() && total != "0" && optional_member_text(answer, "SHOW") == "0";
  return page;
}

}  // namespace velmo
