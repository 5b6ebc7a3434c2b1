/*
 * Builds request addresses by joining strings, passing the keyword and the track id through
 * percent_encode so that neither can end its query value early. The host goes in as given, so it
 * must already be valid in an address.
 */
#include "service/requests.h"

namespace velmo {

namespace {
// Plain ASCII ranges keep the answer independent of the locale, which isalnum would not.
bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}
}  // namespace

std::string percent_encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size() * 3);
  for (const char c : text) {
    // Where char is signed, a UTF-8 byte would be negative and so would its index into kHex; as
    // unsigned, 0xE6 becomes "%E6".
    const auto byte = static_cast<unsigned char>(c);
    if (unreserved(byte)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::string search_request_url(const std::string& host, const std::string& keyword, int page) {
  return "http://" + host + "/api/www/search/searchMusicBykeyWord?key=" + percent_encode(keyword) +
         "&pn=" + std::to_string(page) + "&rn=" + std::to_string(kRowsPerPage) +
         "&reqId=587eb002-7a86-99ce-f093-92f40a4d1155";
}

std::string address_request_url(const std::string& host, const std::string& rid_text, int kbps) {
  // Ids are digits or plain names and pass unchanged; encoding keeps an id
  // from a misbehaving service from adding parameters of its own.
  return "http://" + host + "/url?format=mp3&rid=" + percent_encode(rid_text) +
         "&response=url&type=convert_url3&br=" + std::to_string(kbps) +
         "kmp3&from=web&t=1582894271662"
         "&reqId=ba5b1664-9b56-54ac-e94a-d82dd0c9ccf4";
}

}  // namespace velmo
