// Reading the service's answers. Pure functions over the body text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "service/track_id.h"

namespace velmo {

// One track of a search answer. A member the answer leaves out is absent:
// an empty text, and an absent id (also for an id that is neither a number
// nor a text). A number or true/false where a text belongs is shown as JSON
// writes it.
struct Track {
  TrackId rid;
  std::string name;
  std::string artist;
  std::string pic120;
  // "duration": the track's length in whole seconds, when the answer gives a
  // positive number of them (as a number or as digits in a text).
  std::optional<int> duration_seconds;
  std::string album;  // "album" or "ALBUM", shown and kept by the listener's lists
  // The MP3 bitrates on offer in kbit/s, best first (service/quality.h);
  // empty when the answer does not say (the web search never does).
  std::vector<int> mp3_bitrates = {};
};

// The text of a row: "歌曲:{name}  歌手:{artist}".
std::string row_text(const Track& track);

// One page of a search: its tracks, and how many the whole search finds
// when the answer says (none when it does not).
struct SearchPage {
  std::vector<Track> tracks;
  std::optional<std::size_t> total;
};

// The tracks under "data" → "list", in order, the first kRowsPerPage
// (service/requests.h) of them: a page holds no more; the total from
// "data" → "total". Throws std::runtime_error when the body is not JSON or
// either member is missing or of the wrong kind.
SearchPage parse_search_answer(const std::string& body);

// The text under "url". Throws std::runtime_error like the search, for an
// empty "url" (there is nothing to fetch) and for one with a blank or a
// control character inside (it is not one address).
std::string parse_address_answer(const std::string& body);

}  // namespace velmo
