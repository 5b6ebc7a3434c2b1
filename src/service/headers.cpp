#include "service/headers.h"

#include "service/requests.h"

namespace velmo {

namespace {
constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/79.0.3945.88 Safari/537.36";
// Cookies a browser picks up on the service's site; the service checks that
// kw_token matches the csrf header.
constexpr const char* kCookiePrefix =
    "Yy_bek_ell776h61r3is98n403b2445489y2852=3863271001,1577034191,1577034210,1577076651; "
    "Wb_eqcl_lle468s63q9ts55n891i0560018n1385=0214919612; kw_token=";
}  // namespace

std::vector<net::Header> build_client_headers() { return {{"User-Agent", kUserAgent}}; }

std::vector<net::Header> build_headers(const ServiceSettings& settings) {
  return {
      {"User-Agent", kUserAgent},
      {"Referer", "http://" + settings.host + "/search/list?key=" + percent_encode(settings.referer_keyword)},
      {"csrf", settings.request_token},
      {"Cookie", kCookiePrefix + settings.request_token},
  };
}

}  // namespace velmo
