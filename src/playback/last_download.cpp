/*
 * Keeps one address, that of the download noted last, behind a mutex, and warms a connection to
 * its origin if that differs from the look-up's.
 */
#include "playback/last_download.h"

#include <mutex>

#include "net/connections.h"
#include "net/http.h"

namespace velmo::player {

namespace {

struct LastDownload {
  std::mutex mutex;
  std::string url;
};

// Never destroyed: detached workers may note theirs while the process ends.
LastDownload& last() {
  static LastDownload* instance = new LastDownload;
  return *instance;
}

}  // namespace

void note_download_from(const std::string& url) {
  std::lock_guard lock(last().mutex);
  last().url = url;
}

void warm_last_download_origin(const std::string& look_up_origin) {
  std::string url;
  {
    // Copied under the lock and used outside it, so that note_download_from is not held up by the
    // calls below.
    std::lock_guard lock(last().mutex);
    url = last().url;
  }
  if (url.empty() || net::origin_of(url) == net::origin_of(look_up_origin)) return;
  net::warm_connection_beside(url);
}

}  // namespace velmo::player
