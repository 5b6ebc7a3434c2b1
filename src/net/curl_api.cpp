#include "net/curl_api.h"

#include <stdexcept>

#include "support/dynamic_library.h"

namespace velmo::net {

namespace {

CurlApi load_curl() {
  void* library = load_library({
#ifdef _WIN32
      "libcurl-x64.dll",
      "libcurl.dll",
#elif defined(__APPLE__)
      "libcurl.4.dylib",
#else
      "libcurl.so.4",
#endif
  });
  const auto global_init = library_function<decltype(curl_global_init)>(library, "curl_global_init");
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("cannot initialise libcurl");
  return CurlApi{
      library_function<decltype(curl_easy_init)>(library, "curl_easy_init"),
      library_function<decltype(curl_easy_setopt)>(library, "curl_easy_setopt"),
      library_function<decltype(curl_easy_perform)>(library, "curl_easy_perform"),
      library_function<decltype(curl_easy_cleanup)>(library, "curl_easy_cleanup"),
      library_function<decltype(curl_easy_strerror)>(library, "curl_easy_strerror"),
      library_function<decltype(curl_slist_append)>(library, "curl_slist_append"),
      library_function<decltype(curl_slist_free_all)>(library, "curl_slist_free_all"),
      library_function<decltype(curl_easy_reset)>(library, "curl_easy_reset"),
      library_function<decltype(curl_share_init)>(library, "curl_share_init"),
      library_function<decltype(curl_share_setopt)>(library, "curl_share_setopt"),
      library_function<decltype(curl_share_cleanup)>(library, "curl_share_cleanup"),
  };
}

}  // namespace

const CurlApi& curl() {
  static const CurlApi api = load_curl();  // a failed load is tried again next time
  return api;
}

}  // namespace velmo::net
