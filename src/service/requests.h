// The addresses of the two requests to the music service. Pure functions:
// the query parameters stand in the order the service's web pages use.
#pragma once

#include <string>

namespace velmo {

// The rows of one result page: a search asks for this many at a time.
inline constexpr int kRowsPerPage = 30;

// Every byte outside RFC 3986's unreserved set (A-Z a-z 0-9 - . _ ~) as %XX,
// UTF-8 bytes one by one.
std::string percent_encode(const std::string& text);

std::string search_request_url(const std::string& host, const std::string& keyword, int page);

// `rid_text` is the track id in its text form.
// `kbps` is the level asked for, as "br=<kbps>kmp3".
std::string address_request_url(const std::string& host, const std::string& rid_text, int kbps = 128);

}  // namespace velmo
