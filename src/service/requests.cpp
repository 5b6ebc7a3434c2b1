#include "service/requests.h"

#include <memory>
#include <stdexcept>

#include "service/curl_api.h"

namespace velmo {

std::string percent_encode(const std::string& text) {
  // curl_easy_escape needs no handle and leaves exactly A-Z a-z 0-9 - . _ ~.
  const CurlApi& api = curl();
  std::unique_ptr<char, decltype(api.free)> escaped(
      api.easy_escape(nullptr, text.data(), static_cast<int>(text.size())), api.free);
  if (!escaped) throw std::runtime_error("cannot percent-encode text");
  return escaped.get();
}

std::string search_request_url(const std::string& host, const std::string& keyword, int page) {
  return "http://" + host + "/api/www/search/searchMusicBykeyWord?key=" + percent_encode(keyword) +
         "&pn=" + std::to_string(page) + "&rn=" + std::to_string(kRowsPerPage) +
         "&reqId=587eb002-7a86-99ce-f093-92f40a4d1155";
}

std::string address_request_url(const std::string& host, const std::string& rid_text) {
  // Ids are digits or plain names and pass unchanged; encoding keeps an id
  // from a misbehaving service from adding parameters of its own.
  return "http://" + host + "/url?format=mp3&rid=" + percent_encode(rid_text) +
         "&response=url&type=convert_url3&br=128kmp3&from=web&t=1582894271662"
         "&reqId=ba5b1664-9b56-54ac-e94a-d82dd0c9ccf4";
}

}  // namespace velmo
