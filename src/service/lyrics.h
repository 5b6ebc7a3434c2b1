// Fetching a track's lyrics: the service's lyrics interface first, then its
// mobile song-information interface, which now and then fails once and
// answers on a second try.
#pragma once

#include <string>

#include "service/service_client.h"
#include "service/track_id.h"

namespace velmo {

// `origin` is "scheme://host[:port]".
std::string lyrics_request_url(const std::string& origin, const std::string& rid_text);
std::string song_info_request_url(const std::string& origin, const std::string& rid_text);

// The track's lyrics as LRC text (service/lrc.h); empty when the service has
// none. Throws std::runtime_error when neither interface answers, naming the
// last failure, and for an absent id.
std::string fetch_lyrics(const ServiceClient& client, const TrackId& rid);

}  // namespace velmo
