/*
 * Pins the exact text of what is sent to the service: the two request addresses, the encoding of
 * values put into them, and the headers. The address builders and build_headers are compared as
 * whole strings or lists, so a reordered, renamed or dropped parameter fails here.
 */
#include "service/requests.h"

#include <gtest/gtest.h>

#include "service/headers.h"

namespace velmo {
namespace {

TEST(Requests, SearchAddressHasTheFixedParametersInOrder) {
  EXPECT_EQ(search_request_url("www.kuwo.cn", "abc123", 1),
            "http://www.kuwo.cn/api/www/search/searchMusicBykeyWord?key=abc123&pn=1&rn=30"
            "&reqId=587eb002-7a86-99ce-f093-92f40a4d1155");
}

// The host is used with its port as given, which lets tests point the client at a local server.
TEST(Requests, LookUpAddressHasTheFixedParametersInOrder) {
  EXPECT_EQ(address_request_url("127.0.0.1:99", "228908"),
            "http://127.0.0.1:99/url?format=mp3&rid=228908&response=url&type=convert_url3"
            "&br=128kmp3&from=web&t=1582894271662&reqId=ba5b1664-9b56-54ac-e94a-d82dd0c9ccf4");
}

// Encoding works on UTF-8 bytes, so each Chinese character here becomes three escapes. A blank
// becomes %20 and not +, and the unreserved characters stay as they are.
TEST(Requests, KeywordBecomesOneEncodedValue) {
  const struct {
    std::string keyword;
    std::string encoded;
  } cases[] = {
      {"Jay Chou", "Jay%20Chou"},
      {"周杰伦", "%E5%91%A8%E6%9D%B0%E4%BC%A6"},
      {"a&pn=2", "a%26pn%3D2"},
      {"C#", "C%23"},
      {"1+1", "1%2B1"},
      {"  ", "%20%20"},
      {"AZaz09-._~", "AZaz09-._~"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_encode(c.keyword), c.encoded) << c.keyword;
  }
}

// The id's & and = arrive as %26 and %3D, so br stays 128kmp3.
TEST(Requests, TextIdCannotAddParameters) {
  EXPECT_EQ(address_request_url("h", "MUSIC_1&br=flac"),
            "http://h/url?format=mp3&rid=MUSIC_1%26br%3Dflac&response=url&type=convert_url3"
            "&br=128kmp3&from=web&t=1582894271662&reqId=ba5b1664-9b56-54ac-e94a-d82dd0c9ccf4");
}

// The third setting reaches Referer percent-encoded, and the second appears both in csrf and as
// kw_token.
TEST(Headers, FourHeadersInOrderCarryingTheSettings) {
  const std::vector<net::Header> headers = build_headers({"127.0.0.1:8080", "ABCDEFGHIJ1", "周杰伦"});
  const std::vector<net::Header> expected = {
      {"User-Agent",
       "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/79.0.3945.88 Safari/537.36"},
      {"Referer", "http://127.0.0.1:8080/search/list?key=%E5%91%A8%E6%9D%B0%E4%BC%A6"},
      {"csrf", "ABCDEFGHIJ1"},
      {"Cookie",
       "Yy_bek_ell776h61r3is98n403b2445489y2852=3863271001,1577034191,1577034210,1577076651; "
       "Wb_eqcl_lle468s63q9ts55n891i0560018n1385=0214919612; kw_token=ABCDEFGHIJ1"},
  };
  EXPECT_EQ(headers, expected);
}

}  // namespace
}  // namespace velmo
