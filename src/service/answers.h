// Reading the service's answers. Pure functions over the body text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmo {

// One track of a search answer. A member the answer leaves out is absent:
// an empty text, and a null id (also for an id that is neither a number nor
// a text).
struct Track {
  nlohmann::json rid;  // as the service gives it: a number or a text
  std::string name;
  std::string artist;
  std::string pic120;
};

// The tracks under "data" → "list", in order. Throws std::runtime_error when
// the body is not JSON or either member is missing or of the wrong kind.
std::vector<Track> parse_search_answer(const std::string& body);

// The text under "url". Throws std::runtime_error like the search, and for
// an empty "url": there is nothing to fetch.
std::string parse_address_answer(const std::string& body);

// A member's text form: a text as it is, a number as its digits, an absent
// member (or an object or array) as "".
std::string member_text(const nlohmann::json& value);

// The id in the form the address look-up takes. Throws std::runtime_error
// for an id that is neither a text nor a number.
std::string rid_text(const nlohmann::json& rid);

}  // namespace velmo
