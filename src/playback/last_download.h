// Where the last track came from, so that the next choice can open the
// connection to that content host while its address is being looked up.
#pragma once

#include <string>

namespace velmo::player {

// Noted by each download as it starts, from any thread.
void note_download_from(const std::string& url);

// Warms a connection to the origin of the last download beside a look-up
// at `look_up_origin`, so that TCP and TLS to the content host overlap the
// look-up's round trip, the next address most likely naming the same host.
// Nothing when no track has been downloaded, or when that origin is the
// look-up's own: the look-up's connection is then the warm one.
void warm_last_download_origin(const std::string& look_up_origin);

}  // namespace velmo::player
