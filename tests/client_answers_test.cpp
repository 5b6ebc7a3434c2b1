// The client search's and the address server's answers, with the quirks the
// field has seen in them.
#include <gtest/gtest.h>

#include <optional>

#include "service/address_server_answer.h"
#include "service/client_requests.h"
#include "service/client_search_answer.h"
#include "service/interfaces.h"
#include "service/js_object_quotes.h"
#include "service/requests.h"

namespace velmo {
namespace {

struct QuirkCase {
  const char* what;
  std::string body;
  Track expected;  // the one track the body lists
};

using FailureCases = std::vector<std::pair<std::string, std::string>>;

// Each body fails with its reason.
template <class Parse>
void expect_failures(Parse parse, const FailureCases& cases) {
  for (const auto& [body, why] : cases) {
    try {
      parse(body);
      ADD_FAILURE() << body << ": no failure";
    } catch (const std::runtime_error& failure) {
      EXPECT_EQ(std::string(failure.what()), why) << body;
    }
  }
}

const std::string kCover = std::string(kAlbumCoverBase) + "120/s3s94/93/211513640.jpg";

TEST(ClientSearchAnswer, QuirksOfTheFieldGiveTheSameTrack) {
  const QuirkCase cases[] = {
      {"plain",
       R"({"TOTAL":"1","SHOW":"1","abslist":[{"MUSICRID":"MUSIC_228908","DC_TARGETID":"228908",
          "SONGNAME":"晴天","NAME":"晴天","ARTIST":"周杰伦","ALBUM":" 叶惠美 ","DURATION":"269",
          "N_MINFO":"level:h,bitrate:128,format:mp3,size:4.12Mb","web_albumpic_short":"120/s3s94/93/211513640.jpg"}]})",
       {TrackId::number("228908"), "晴天", "周杰伦", kCover, 269, "叶惠美", {128}}},
      {"N_MINFO with encrypted formats and two MP3 levels",
       R"({"abslist":[{"DC_TARGETID":"6","NAME":"晴天","MINFO":"level:h,bitrate:128,format:mp3",
          "N_MINFO":"level:ff,bitrate:2000,format:mflac;level:p,bitrate:320,format:mp3;level:h,bitrate:128,format:mp3"}]})",
       {TrackId::number("6"), "晴天", "", "", std::nullopt, "", {320, 128}}},
      {"MINFO alone",
       R"({"abslist":[{"DC_TARGETID":"7","NAME":"晴天","MINFO":"level:h,bitrate:128,format:mp3"}]})",
       {TrackId::number("7"), "晴天", "", "", std::nullopt, "", {128}}},
      {"MUSIRC_ id without DC_TARGETID",
       R"({"abslist":[{"MUSICRID":"MUSIRC_228908","SONGNAME":"晴天","ARTIST":"周杰伦"}]})",
       {TrackId::number("228908"), "晴天", "周杰伦", "", std::nullopt, ""}},
      {"DC_TARGETID alone",
       R"({"abslist":[{"DC_TARGETID":"3195905","NAME":"红尘客栈"}]})",
       {TrackId::number("3195905"), "红尘客栈", "", "", std::nullopt, ""}},
      {"no usable id",
       R"({"abslist":[{"MUSICRID":"MUSIC_","DC_TARGETID":"x1","NAME":"a"}]})",
       {TrackId{}, "a", "", "", std::nullopt, ""}},
      {"entities and a trailing &nbsp;",
       R"({"abslist":[{"DC_TARGETID":"1","SONGNAME":"Tom &amp; Jerry&#039;s &quot;Song&quot;&nbsp;",
          "ARTIST":"&apos;A&#x27;&nbsp;&amp;B"}]})",
       {TrackId::number("1"), "Tom & Jerry's \"Song\"", "'A'\u00A0&B", "", std::nullopt, ""}},
      {"SONGNAME empty: NAME",
       R"({"abslist":[{"DC_TARGETID":"2","SONGNAME":"&nbsp;","NAME":"稻香"}]})",
       {TrackId::number("2"), "稻香", "", "", std::nullopt, ""}},
      {"no N_MINFO, no MINFO, odd DURATION",
       R"({"abslist":[{"DC_TARGETID":"3","NAME":"七里香","DURATION":"4:59","ONLINE":"0"}]})",
       {TrackId::number("3"), "七里香", "", "", std::nullopt, ""}},
      {"DURATION zero: no length, as on the web search",
       R"({"abslist":[{"DC_TARGETID":"5","NAME":"稻香","DURATION":"0"}]})",
       {TrackId::number("5"), "稻香", "", "", std::nullopt, ""}},
      {"single quotes with apostrophes and double quotes inside",
       R"({'TOTAL':'1','SHOW':'1','abslist':[{'MUSICRID':'MUSIC_62318791','SONGNAME':'It's "You"',
          'ARTIST':'Rock \'n\' Roll','DURATION':'214','web_albumpic_short':'120/s3s94/93/211513640.jpg'}]})",
       {TrackId::number("62318791"), "It's \"You\"", "Rock 'n' Roll", kCover, 214, ""}},
      {"single quotes around a title that ends in an apostrophe",
       R"({'abslist':[{'DC_TARGETID':'4','NAME':'Singin'','ARTIST':''Round Midnight'}]})",
       {TrackId::number("4"), "Singin'", "'Round Midnight", "", std::nullopt, ""}},
  };
  for (const QuirkCase& c : cases) {
    const ClientSearchPage page = parse_client_search_answer(c.body);
    ASSERT_EQ(page.tracks.size(), 1u) << c.what;
    const Track& track = page.tracks[0];
    EXPECT_EQ(track.rid, c.expected.rid) << c.what;
    EXPECT_EQ(track.name, c.expected.name) << c.what;
    EXPECT_EQ(track.artist, c.expected.artist) << c.what;
    EXPECT_EQ(track.pic120, c.expected.pic120) << c.what;
    EXPECT_EQ(track.duration_seconds, c.expected.duration_seconds) << c.what;
    EXPECT_EQ(track.album, c.expected.album) << c.what;
    EXPECT_EQ(track.mp3_bitrates, c.expected.mp3_bitrates) << c.what;
    EXPECT_FALSE(page.transient_empty) << c.what;
  }
}

TEST(ClientSearchAnswer, TotalCountsTheWholeSearch) {
  const std::pair<const char*, std::optional<std::size_t>> cases[] = {
      {R"({"TOTAL":"95","abslist":[]})", 95},
      {R"({"TOTAL":"","abslist":[]})", std::nullopt},
      {R"({"abslist":[]})", std::nullopt},
  };
  for (const auto& [body, total] : cases) EXPECT_EQ(parse_client_search_answer(body).total, total) << body;
}

TEST(ClientSearchAnswer, EmptyPagesTransientOrNot) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"TOTAL":"3600","SHOW":"0","abslist":[]})", true},
      {R"({"TOTAL":"0","SHOW":"0","abslist":[]})", false},
      {R"({"TOTAL":"3600","SHOW":"1","abslist":[]})", false},
      {R"({"abslist":[]})", false},
  };
  for (const auto& [body, transient] : cases) {
    const ClientSearchPage page = parse_client_search_answer(body);
    EXPECT_TRUE(page.tracks.empty()) << body;
    EXPECT_EQ(page.transient_empty, transient) << body;
  }
}

TEST(ClientSearchAnswer, APageTakesTheFirstRowsOfALongerAnswer) {
  for (const int listed : {1, kRowsPerPage, kRowsPerPage + 1, 10'000}) {
    std::string list;
    for (int row = 1; row <= listed; ++row) {
      list += (row > 1 ? R"(,{"DC_TARGETID":")" : R"({"DC_TARGETID":")") + std::to_string(row) +
              R"(","NAME":"a"})";
    }
    const ClientSearchPage page =
        parse_client_search_answer(R"({"TOTAL":"10000","SHOW":"10000","abslist":[)" + list + "]}");
    ASSERT_EQ(page.tracks.size(), static_cast<std::size_t>(std::min(listed, kRowsPerPage))) << listed;
    for (std::size_t i = 0; i < page.tracks.size(); ++i) {
      EXPECT_EQ(page.tracks[i].rid, TrackId::number(std::to_string(i + 1))) << listed;
    }
  }
}

TEST(ClientSearchAnswer, RefusalsAndOtherShapesFail) {
  expect_failures(
      parse_client_search_answer,
      {
          {R"({"success":false,"message":"The request is illegal!"})",
           "the service refused: The request is illegal!"},
          {"<html>busy</html>", "the answer is not JSON"},
          {"IPDeny", "the service refused: IPDeny"},
          {R"({"TOTAL":"1"})", "the answer has no \"abslist\""},
          {R"({"abslist":{"0":{}}})", "\"abslist\" in the answer is not an array"},
          {R"({"abslist":[1]})", "a track in the answer is not an object"},
          {"{'abslist':[{'NAME':'unclosed}]}", "the service refused: {'abslist':[{'NAME':'unclosed}]}"},
          {"[]", "the answer is not a JSON object"},
      });
}

TEST(JsObjectQuotes, OnlyDelimitingQuotesChange) {
  const std::pair<const char*, const char*> cases[] = {
      {"{'a':'b'}", R"({"a":"b"})"},
      {"{ 'a' : 'It's' , 'b' : [ 'x' ] }", R"({ "a" : "It's" , "b" : [ "x" ] })"},
      {R"({'a':'say "hi"'})", R"({"a":"say \"hi\""})"},
      {R"({'a':'\'q\''})", R"({"a":"'q'"})"},
      {R"({"a":"It's","b":'c'})", R"({"a":"It's","b":"c"})"},
      {R"({'a':'back\\slash'})", R"({"a":"back\\slash"})"},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(double_quoted_js_object(text), json) << text;
}

TEST(AddressServerAnswer, EitherFormGivesTheAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"code":200,"msg":"success","url":"https://nf-sycdn.kuwo.cn/a/6123/resource/n1/1.mp3"})",
       "https://nf-sycdn.kuwo.cn/a/6123/resource/n1/1.mp3"},
      {"http://nf-sycdn.kuwo.cn/a/6123/resource/n1/1.mp3\r\n",
       "http://nf-sycdn.kuwo.cn/a/6123/resource/n1/1.mp3"},
      {"  https://x/1.mp3", "https://x/1.mp3"},
  };
  for (const auto& [body, url] : cases) EXPECT_EQ(parse_address_server_answer(body), url) << body;
}

TEST(AddressServerAnswer, NoAddressFails) {
  expect_failures(parse_address_server_answer,
                  {
                      {"failed", "the address server has no MP3 of this track"},
                      {"failed\n", "the address server has no MP3 of this track"},
                      {"", "the answer is not JSON"},
                      {"http://x/1.mp3 http://y/2.mp3", "the address server's answer is not one address"},
                      {R"({"code":200,"url":"https://x/1.mp3\r\nplayed: https://y/2.mp3"})",
                       "\"url\" in the answer is not one address"},
                      {R"({"url":"https://x/1.mp3\u007f"})", "\"url\" in the answer is not one address"},
                      {R"({"code":-1,"msg":"failed"})", "the answer has no \"url\""},
                      {"<html></html>", "the answer is not JSON"},
                      {"228908", "the service refused: 228908"},
                  });
}

TEST(ClientRequests, AddressesInTheClientsOrder) {
  EXPECT_EQ(client_search_request_url("http://search.kuwo.cn", "周杰伦 &", 2),
            "http://search.kuwo.cn/r.s?client=kt&all=%E5%91%A8%E6%9D%B0%E4%BC%A6%20%26&pn=1&rn=30"
            "&uid=794762570&ver=kwplayer_ar_9.2.2.1&vipver=1&show_copyright_off=1&newver=1&ft=music"
            "&cluster=0&strategy=2012&encoding=utf8&rformat=json&vermerge=1&mobi=1&issubtitle=1");
  for (const char* rid : {"228908", "MUSIC_228908"}) {
    EXPECT_EQ(address_json_request_url("https://antiserver.kuwo.cn", rid),
              "https://antiserver.kuwo.cn/anti.s?type=convert_url3&rid=228908&format=mp3&br=128kmp3");
    EXPECT_EQ(address_text_request_url("http://antiserver.kuwo.cn", rid),
              "http://antiserver.kuwo.cn/anti.s?type=convert_url&format=mp3&response=url&rid=MUSIC_228908");
  }
  EXPECT_EQ(address_text_request_url("http://h", "1&type=x"),
            "http://h/anti.s?type=convert_url&format=mp3&response=url&rid=MUSIC_1%26type%3Dx");
}

TEST(Interfaces, EachAtItsOwnHostOrAllAtTheOne) {
  ServiceSettings settings{"www.kuwo.cn", "K8TWQ2MXVHA", "周杰伦", ServiceApi::automatic, true};
  const std::pair<ServiceInterface, const char*> public_hosts[] = {
      {ServiceInterface::web_search, "http://www.kuwo.cn/api/www/search/searchMusicBykeyWord"},
      {ServiceInterface::client_search, "http://search.kuwo.cn/r.s"},
      {ServiceInterface::web_look_up, "http://www.kuwo.cn/url"},
      {ServiceInterface::address_json, "https://antiserver.kuwo.cn/anti.s"},
      {ServiceInterface::address_text, "http://antiserver.kuwo.cn/anti.s"},
  };
  for (const auto& [which, address] : public_hosts) EXPECT_EQ(interface_address(settings, which), address);

  settings.host = "127.0.0.1:8080";
  settings.public_hosts = false;
  for (const auto& [which, address] : public_hosts) {
    EXPECT_EQ(interface_origin(settings, which), "http://127.0.0.1:8080") << address;
  }
}

}  // namespace
}  // namespace velmo
