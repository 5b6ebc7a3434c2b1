// Reading the client search's answer (r.s): its tracks become the same
// tracks as the web search's. Pure functions over the body text.
#pragma once

#include <string>
#include <vector>

#include "service/answers.h"

namespace velmo {

struct ClientSearchPage : SearchPage {
  // "TOTAL" counts hits but "SHOW" is "0": the interface answered an empty
  // page that a repeat of the same request fills.
  bool transient_empty = false;
};

// The cover of `web_albumpic_short` ("120/s3s94/93/211513640.jpg") sits
// under this address, in the 120 px size.
inline constexpr const char* kAlbumCoverBase = "https://img1.kuwo.cn/star/albumcover/";

// The tracks under "abslist", in order, the first kRowsPerPage
// (service/requests.h) of them, as a page holds no more: the id is the first run of digits in
// "MUSICRID" ("MUSIC_228908", also "MUSIRC_…"), else "DC_TARGETID"; the
// title "SONGNAME" (else "NAME") and "ARTIST" with HTML character references
// decoded and surrounding blanks (&nbsp; above all) trimmed; the picture from
// "web_albumpic_short"; "DURATION" in seconds; the total from "TOTAL". A body in single quotes is
// read as JSON once its quotes are mended. Throws std::runtime_error when the
// body is neither, is the service's refusal, or has no "abslist" array.
ClientSearchPage parse_client_search_answer(const std::string& body);

}  // namespace velmo
