#include "service/lyrics.h"

#include "service/interfaces.h"
#include "service/lyrics_answer.h"
#include "service/requests.h"

namespace velmo {

namespace {

// The song-information interface's "query failed", which a repeat often mends.
constexpr int kQueryFailed = 301;

std::string lyrics_from(const ServiceClient& client, const std::string& url) {
  // The lyrics go beside the look-up and the download of their track: the
  // warm connections stay theirs.
  net::TransferLimits limits = client.request_limits;
  limits.no_idle_connections = true;
  return lrc_from_lyrics_answer(net::http_get(url, client.client_headers(), limits));
}

}  // namespace

std::string lyrics_request_url(const std::string& origin, const std::string& rid_text) {
  return origin + "/openapi/v1/www/lyric/getlyric?musicId=" + percent_encode(rid_text);
}

std::string song_info_request_url(const std::string& origin, const std::string& rid_text) {
  return origin + "/newh5/singles/songinfoandlrc?musicId=" + percent_encode(rid_text) + "&httpsStatus=1";
}

std::string fetch_lyrics(const ServiceClient& client, const TrackId& rid) {
  if (!rid.present()) throw std::runtime_error("the track has no usable id");
  try {
    return lyrics_from(
        client, lyrics_request_url(interface_origin(client.settings(), ServiceInterface::lyrics), rid.text));
  } catch (const std::runtime_error&) {
    // The second interface is asked whatever the first one's failure was.
  }
  const std::string url =
      song_info_request_url(interface_origin(client.settings(), ServiceInterface::song_info), rid.text);
  try {
    return lyrics_from(client, url);
  } catch (const LyricsRefused& refused) {
    if (refused.status() != kQueryFailed) throw;
  }
  return lyrics_from(client, url);
}

}  // namespace velmo
