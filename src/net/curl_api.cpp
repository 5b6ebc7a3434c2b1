/*
 * Binds libcurl at run time: the first call of curl() opens the library, initialises it and fills
 * a table of function pointers, and later calls return that same table.
 */
#include "net/curl_api.h"

#include <stdexcept>

#include "support/dynamic_library.h"

namespace velmo::net {

namespace {

CurlApi load_curl() {
  void* library = load_library({
#ifdef _WIN32
      "libcurl-4.dll",    // MSYS2's
      "libcurl-x64.dll",  // curl's own Windows build
      "libcurl.dll",
#elif defined(__APPLE__)
      "libcurl.4.dylib",
#else
      "libcurl.so.4",
#endif
  });
  const auto global_init = VELMO_LIBRARY_FUNCTION(library, curl_global_init);
  // Must succeed before the table is handed out: libcurl wants its global set-up done before its
  // other functions are used.
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("cannot initialise libcurl");
  // Designated initialisers must keep the order in which CurlApi declares its members. A member
  // left out here would compile and be a null pointer, so a new function needs a line in both
  // places.
  return CurlApi{
      .easy_init = VELMO_LIBRARY_FUNCTION(library, curl_easy_init),
      .easy_setopt = VELMO_LIBRARY_FUNCTION(library, curl_easy_setopt),
      .easy_perform = VELMO_LIBRARY_FUNCTION(library, curl_easy_perform),
      .easy_getinfo = VELMO_LIBRARY_FUNCTION(library, curl_easy_getinfo),
      .easy_cleanup = VELMO_LIBRARY_FUNCTION(library, curl_easy_cleanup),
      .easy_strerror = VELMO_LIBRARY_FUNCTION(library, curl_easy_strerror),
      .slist_append = VELMO_LIBRARY_FUNCTION(library, curl_slist_append),
      .slist_free_all = VELMO_LIBRARY_FUNCTION(library, curl_slist_free_all),
      .easy_reset = VELMO_LIBRARY_FUNCTION(library, curl_easy_reset),
      .share_init = VELMO_LIBRARY_FUNCTION(library, curl_share_init),
      .share_setopt = VELMO_LIBRARY_FUNCTION(library, curl_share_setopt),
      .share_cleanup = VELMO_LIBRARY_FUNCTION(library, curl_share_cleanup),
      .url = VELMO_LIBRARY_FUNCTION(library, curl_url),
      .url_set = VELMO_LIBRARY_FUNCTION(library, curl_url_set),
      .url_get = VELMO_LIBRARY_FUNCTION(library, curl_url_get),
      .url_cleanup = VELMO_LIBRARY_FUNCTION(library, curl_url_cleanup),
      .free = VELMO_LIBRARY_FUNCTION(library, curl_free),
  };
}

}  // namespace

const CurlApi& curl() {
  // Threads that arrive during the first load wait for it, since C++ lets one thread at a time
  // initialise a local static.
  static const CurlApi api = load_curl();  // a failed load is tried again next time
  return api;
}

}  // namespace velmo::net
