// The addresses of the requests to the client search and the address
// server. Pure functions: the query parameters stand in the order the
// service's own clients use.
#pragma once

#include <string>

namespace velmo {

// `origin` is "scheme://host[:port]"; `page` counts from 1 (the interface
// counts from 0).
std::string client_search_request_url(const std::string& origin, const std::string& keyword, int page);

// `rid_text` is the track id in its text form, with or without "MUSIC_":
// the JSON form takes the bare id, the text form the prefixed one.
// The JSON form asks for `kbps` as "br=<kbps>kmp3"; the text form takes no
// level and answers the one it has.
std::string address_json_request_url(const std::string& origin, const std::string& rid_text, int kbps = 128);
std::string address_text_request_url(const std::string& origin, const std::string& rid_text);

}  // namespace velmo
