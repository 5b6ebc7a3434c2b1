/*
 * Feeds hand-written answers to the search and address parsers, and texts to the HTML reference
 * decoder, and checks what comes out. A search answer whose frame is broken throws
 * std::runtime_error, while an odd member inside a row only leaves that field empty or absent and
 * keeps the row. An address answer has nothing to fall back on, so an unusable url throws. The
 * last test runs the same refusals through both parsers, which must word them alike. The tests
 * share no state and can run in any order.
 */
#include "service/answers.h"

#include "service/html_entities.h"
#include "service/requests.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmo {
namespace {

// The id keeps the kind it was sent as: the number 228908 becomes a number id, while "MUSIC_2"
// stays text with its prefix. The "musicrid" beside the first is not used for it.
TEST(SearchAnswer, TakesTheFourMembersInOrder) {
  const std::vector<Track> tracks = parse_search_answer(R"({"code":200,"data":{"total":"2","list":[
      {"musicrid":"MUSIC_1","rid":228908,"name":"晴天","artist":"周杰伦","pic120":"http://p/1.jpg","album":"叶惠美"},
      {"rid":"MUSIC_2","name":"七里香","artist":"周杰伦","pic120":"http://p/2.jpg"}]}})")
                                        .tracks;
  // An ASSERT, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(tracks.size(), 2u);
  EXPECT_EQ(tracks[0].rid, TrackId::number("228908"));
  EXPECT_EQ(tracks[0].name, "晴天");
  EXPECT_EQ(tracks[0].artist, "周杰伦");
  EXPECT_EQ(tracks[0].pic120, "http://p/1.jpg");
  EXPECT_EQ(tracks[0].album, "叶惠美");
  EXPECT_EQ(tracks[1].rid, TrackId::from_text("MUSIC_2"));
  EXPECT_EQ(tracks[1].album, "");
  EXPECT_EQ(tracks[1].name, "七里香");
}

TEST(SearchAnswer, MissingMembersAreAbsentAndTheTrackStaysListed) {
  const std::vector<Track> tracks = parse_search_answer(R"({"data":{"list":[{"name":"晴天"}]}})").tracks;
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_FALSE(tracks[0].rid.present());
  EXPECT_EQ(tracks[0].artist, "");
  EXPECT_EQ(tracks[0].pic120, "");
}

// Plain values are taken as their text, so 12345 becomes "12345" and true becomes "true". Arrays
// and objects have no such text and count as missing.
TEST(SearchAnswer, MembersOfOtherKindsKeepTheTrackListed) {
  const std::vector<Track> tracks =
      parse_search_answer(R"({"data":{"list":[{"rid":{"id":1},"name":12345,"artist":true,"pic120":[1]}]}})")
          .tracks;
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_FALSE(tracks[0].rid.present()) << "no usable id: the look-up of this row fails";
  EXPECT_EQ(tracks[0].name, "12345");
  EXPECT_EQ(tracks[0].artist, "true");
  EXPECT_EQ(tracks[0].pic120, "");
}

// Only a positive whole number that fits an int counts, written as a number or as digits in a
// string. 26.9 is not rounded, and 99999999999, beyond a 32-bit int, is dropped rather than
// wrapped.
TEST(SearchAnswer, TheDurationIsKeptInSecondsWhenItIsOne) {
  const struct {
    const char* member;  // the "duration" member as written, or "" for none
    std::optional<int> seconds;
  } cases[] = {
      {R"("duration":269)", 269},
      {R"("duration":"269")", 269},
      {"", std::nullopt},
      {R"("duration":0)", std::nullopt},
      {R"("duration":-5)", std::nullopt},
      {R"("duration":"4:29")", std::nullopt},
      {R"("duration":"")", std::nullopt},
      {R"("duration":26.9)", std::nullopt},
      {R"("duration":null)", std::nullopt},
      {R"("duration":99999999999)", std::nullopt},
      {R"("duration":[269])", std::nullopt},
  };
  for (const auto& c : cases) {
    // The comma goes in only with a member: a trailing one would make the body invalid JSON, and
    // the case without a duration would throw instead.
    const std::string comma = *c.member != '\0' ? "," : "";
    const std::vector<Track> tracks =
        parse_search_answer(R"({"data":{"list":[{"rid":1,"name":"晴天")" + comma + c.member + "}]}}").tracks;
    ASSERT_EQ(tracks.size(), 1u) << c.member;
    EXPECT_EQ(tracks[0].duration_seconds, c.seconds) << c.member;
  }
}

// The brackets balance, so the JSON is valid. Copying or writing out a value 100000 levels deep by
// recursion could exhaust the stack, so such a member must be treated as absent without walking
// into it.
TEST(SearchAnswer, DeeplyNestedMembersAreNeitherCopiedNorWritten) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const std::vector<Track> tracks =
      parse_search_answer(R"({"data":{"list":[{"rid":)" + deep + R"(,"name":)" + deep + "}]}}").tracks;
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_FALSE(tracks[0].rid.present());
  EXPECT_EQ(tracks[0].name, "");
}

// The lengths sit on both sides of the limit: at kRowsPerPage + 1 just the last row is dropped.
// Rids count from 1, so row i must hold i + 1, which shows that the rows kept are the first ones,
// in order.
TEST(SearchAnswer, APageTakesTheFirstRowsOfALongerAnswer) {
  for (const int listed : {1, kRowsPerPage, kRowsPerPage + 1, 10'000}) {
    std::string list;
    for (int row = 1; row <= listed; ++row) {
      list += (row > 1 ? R"(,{"rid":)" : R"({"rid":)") + std::to_string(row) + "}";
    }
    const std::vector<Track> tracks = parse_search_answer(R"({"data":{"list":[)" + list + "]}}").tracks;
    ASSERT_EQ(tracks.size(), static_cast<std::size_t>(std::min(listed, kRowsPerPage))) << listed;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
      EXPECT_EQ(tracks[i].rid, TrackId::number(std::to_string(i + 1))) << listed;
    }
  }
}

// No hits is a valid result, unlike a missing list, which throws.
TEST(SearchAnswer, EmptyListIsAnEmptyResult) {
  EXPECT_TRUE(parse_search_answer(R"({"data":{"list":[]}})").tracks.empty());
}

// The total is read independently of the rows, hence 95 beside an empty list. Zero is a real count
// here, unlike a zero duration; an unusable total is absent and does not fail the answer.
TEST(SearchAnswer, TotalCountsTheWholeSearch) {
  const struct {
    const char* data;
    std::optional<std::size_t> total;
  } cases[] = {
      {R"("total":"95")", 95},         {R"("total":95)", 95},
      {R"("total":"0")", 0},           {R"("total":"many")", std::nullopt},
      {R"("total":-3)", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string comma = *c.data != '\0' ? "," : "";
    EXPECT_EQ(parse_search_answer(R"({"data":{"list":[])" + comma + c.data + "}}").total, c.total) << c.data;
  }
}

// A row that is not an object, as in [1], fails the whole answer, though a row with odd members
// does not. The last body lacks its final brace, as an answer cut short would.
TEST(SearchAnswer, MalformedAnswersFail) {
  for (const char* body :
       {"<html>busy</html>", "", "[]", R"({"code":200})", R"({"data":{}})", R"({"data":[]})",
        R"({"data":{"list":{}}})", R"({"data":{"list":[1]}})", R"({"data":{"list":[]})"}) {
    EXPECT_THROW(parse_search_answer(body), std::runtime_error) << body;
  }
}

TEST(AddressAnswer, TakesTheUrl) {
  EXPECT_EQ(parse_address_answer(R"({"code":200,"msg":"success","url":"http://m/1.mp3"})"), "http://m/1.mp3");
}

// The raw strings hold JSON escapes, so the line breaks, the NUL and the escape character appear
// only after parsing: the check has to look at the decoded address. A trailing line break is
// refused too, not trimmed.
TEST(AddressAnswer, MalformedAnswersFail) {
  for (const char* body :
       {"not json", R"({"code":-1,"msg":"no"})", R"({"url":5})", R"({"url":null})", R"({"url":""})", "[]",
        // Each would split the address, and a diagnostic line that quotes it.
        R"({"url":"http://m/1.mp3\r\nplayed: http://m/2.mp3"})", R"({"url":"http://m/1.mp3\n"})",
        R"({"url":"http://m/\u0000.mp3"})", R"({"url":"http://m/1.mp3 http://m/2.mp3"})",
        R"({"url":"http://m/\u001b[2K1.mp3"})"}) {
    EXPECT_THROW(parse_address_answer(body), std::runtime_error) << body;
  }
}

// 9007199254740993 is 2^53 + 1, which a double cannot hold: read as one it would become ...992 and
// name another track. The digits must therefore survive as written.
TEST(TrackId, TextFormForTheLookUp) {
  const std::vector<Track> tracks =
      parse_search_answer(
          R"({"data":{"list":[{"rid":228908},{"rid":9007199254740993},{"rid":"MUSIC_7"},{"rid":null},{"rid":{}}]}})")
          .tracks;
  ASSERT_EQ(tracks.size(), 5u);
  EXPECT_EQ(tracks[0].rid, TrackId::number("228908"));
  EXPECT_EQ(tracks[1].rid, TrackId::number("9007199254740993"));
  EXPECT_EQ(tracks[2].rid, TrackId::from_text("MUSIC_7"));
  EXPECT_FALSE(tracks[3].rid.present());
  EXPECT_FALSE(tracks[4].rid.present());
}

// Zero, a surrogate and a value above 0x10FFFF are no valid characters, so each becomes U+FFFD.
// Decoding is a single pass: "&amp;amp;" gives "&amp;", not "&".
TEST(HtmlEntities, NamedAndNumericReferencesAreDecoded) {
  const std::pair<const char*, const char*> cases[] = {
      {"Tom &amp; Jerry", "Tom & Jerry"},
      {"a&nbsp;b", "a\u00A0b"},
      {"It&#39;s &#x27;me&#X27;", "It's 'me'"},
      {"&lt;&gt;&quot;&apos;&hellip;&eacute;&Omega;", "<>\"'\u2026\u00E9\u03A9"},
      {"&#20013;&#x1F3B5;", "\u4E2D\U0001F3B5"},
      {"&#0;&#xD800;&#x110000;", "\uFFFD\uFFFD\uFFFD"},
      // Left as they stand: unknown names, no ';', empty or malformed.
      {"&bogus; &amp &; &#; &#x; &#12a; a & b", "&bogus; &amp &; &#; &#x; &#12a; a & b"},
      {"晴天 (Live)", "晴天 (Live)"},
      {"&amp;amp;", "&amp;"},
  };
  for (const auto& [text, decoded] : cases) EXPECT_EQ(decode_html_entities(text), decoded) << text;
  // Each '&' could start a reference: none is looked for to the end of the text.
  const std::string ampersands(3'000'000, '&');
  // Scanning to the end from each of the 3,000,000 would take some 4.5 million million steps, so a
  // slip here shows as a test that hardly ends.
  EXPECT_EQ(decode_html_entities(ampersands), ampersands);
}

// Plain text is quoted up to 80 characters, here "IPDeny " and 73 of the x's. Leading blanks go
// and line breaks become spaces, which keeps the reason on one line; the space left at the end is
// expected. Markup is not quoted at all.
TEST(Answers, TheServicesRefusalIsItsReason) {
  const std::string long_text = "IPDeny " + std::string(200, 'x');
  const struct {
    const char* what;
    std::string body;
    std::string reason;
  } cases[] = {
      {"JSON refusal", R"({"success":false,"message":"CSRF token Invalid!"})",
       "the service refused: CSRF token Invalid!"},
      {"JSON refusal without message", R"({"success":false})", "the service refused: no reason given"},
      {"plain text", "IPDeny", "the service refused: IPDeny"},
      {"long plain text", long_text, "the service refused: " + long_text.substr(0, 80)},
      {"text over lines", "  Access\ndenied\n", "the service refused: Access denied "},
      {"markup", "<html>busy</html>", "the answer is not JSON"},
  };
  for (const auto& c : cases) {
    // The plus turns each lambda into a plain function pointer. Two lambdas have different types,
    // and a braced list to loop over needs a single one.
    for (const auto& parse : {+[](const std::string& body) { parse_search_answer(body); },
                              +[](const std::string& body) { parse_address_answer(body); }}) {
      // Caught by hand because the wording matters, not just the type. ADD_FAILURE lets the
      // remaining cases run.
      try {
        parse(c.body);
        ADD_FAILURE() << c.what << ": no failure";
      } catch (const std::runtime_error& failure) {
        EXPECT_EQ(failure.what(), c.reason) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace velmo
