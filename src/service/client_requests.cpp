#include "service/client_requests.h"

#include <string_view>

#include "service/requests.h"

namespace velmo {

namespace {

constexpr std::string_view kRidPrefix = "MUSIC_";

std::string bare_rid(const std::string& rid_text) {
  return rid_text.starts_with(kRidPrefix) ? rid_text.substr(kRidPrefix.size()) : rid_text;
}

}  // namespace

std::string client_search_request_url(const std::string& origin, const std::string& keyword, int page) {
  // Page 1 goes out as pn=0 and page 3 as pn=2; `page` must be at least 1, or pn turns negative.
  return origin + "/r.s?client=kt&all=" + percent_encode(keyword) + "&pn=" + std::to_string(page - 1) +
         "&rn=" + std::to_string(kRowsPerPage) +
         "&uid=794762570&ver=kwplayer_ar_9.2.2.1&vipver=1&show_copyright_off=1&newver=1&ft=music"
         "&cluster=0&strategy=2012&encoding=utf8&rformat=json&vermerge=1&mobi=1&issubtitle=1";
}

// Ids are digits and pass unchanged; encoding keeps an id from a
// misbehaving service from adding parameters of its own.
std::string address_json_request_url(const std::string& origin, const std::string& rid_text, int kbps) {
  return origin + "/anti.s?type=convert_url3&rid=" + percent_encode(bare_rid(rid_text)) +
         "&format=mp3&br=" + std::to_string(kbps) + "kmp3";
}

std::string address_text_request_url(const std::string& origin, const std::string& rid_text) {
  // The prefix is put back outside the encoding; stripping it first keeps "MUSIC_123" from
  // becoming "MUSIC_MUSIC_123".
  return origin + "/anti.s?type=convert_url&format=mp3&response=url&rid=" + std::string(kRidPrefix) +
         percent_encode(bare_rid(rid_text));
}

}  // namespace velmo
