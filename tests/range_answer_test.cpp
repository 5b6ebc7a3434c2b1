// A Range answer is read against what the first answer said of the file.
#include "net/range_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace velmo::net {
namespace {

// Here the ETag served is the same in each case, so the verdict turns on the status, the
// Content-Range, the start asked for and the length known from the first answer.
TEST(RangeAnswerTest, OnlyA206ThatNamesTheRangeAskedForOfTheSameFileIsUsable) {
  const WholeFile whole{1000, "\"v1\""};
  const struct {
    const char* what;
    long status;
    std::optional<std::string> content_range;
    std::size_t from;
    WholeFile whole;
    bool usable;
    // One past the last byte, while the header names the last byte itself: "bytes 100-499/1000"
    // gives 500.
    std::size_t end;  // when usable
  } cases[] = {
      {"the range asked for", 206, "bytes 100-999/1000", 100, whole, true, 1000},
      {"a shorter range", 206, "bytes 100-499/1000", 100, whole, true, 500},
      {"odd spacing and case of the unit's blanks", 206, "  bytes  100-999/1000\r\n", 100, whole, true, 1000},
      {"a first answer of no length: any total", 206, "bytes 100-999/*", 100, WholeFile{}, true, 1000},
      {"the whole body", 200, std::nullopt, 100, whole, false, 0},
      {"the whole body, with a redirect's Content-Range left over", 200, "bytes 100-999/1000", 100, whole,
       false, 0},
      {"a 206 without a Content-Range", 206, std::nullopt, 100, whole, false, 0},
      {"from another byte", 206, "bytes 0-999/1000", 100, whole, false, 0},
      {"another version of the file", 206, "bytes 100-1999/2000", 100, whole, false, 0},
      {"a total it does not tell", 206, "bytes 100-999/*", 100, whole, false, 0},
      {"a range past its own total", 206, "bytes 100-1000/1000", 100, whole, false, 0},
      {"a range that ends before it starts", 206, "bytes 100-99/1000", 100, whole, false, 0},
      {"another unit", 206, "items 100-999/1000", 100, whole, false, 0},
      {"the request's form", 206, "bytes=100-999/1000", 100, whole, false, 0},
      {"a number too large", 206, "bytes 100-99999999999999999999999/1000", 100, whole, false, 0},
      {"trailing text", 206, "bytes 100-999/1000; x", 100, whole, false, 0},
      {"a negative start", 206, "bytes -100-999/1000", 100, whole, false, 0},
  };
  for (const auto& c : cases) {
    const RangeVerdict verdict =
        read_range_answer(c.status, c.content_range, {"\"v1\"", ""}, c.from, c.whole);
    EXPECT_EQ(verdict.usable, c.usable) << c.what << ": " << verdict.why;
    if (c.usable) {
      EXPECT_EQ(verdict.end, c.end) << c.what;
    } else {
      // A refusal has to carry its reason, and `end` is left unchecked because it means nothing
      // then.
      EXPECT_FALSE(verdict.why.empty()) << c.what;
    }
  }
}

// A server or a cache that ignores If-Range answers with a range of the
// version it holds now, which may be of the same length.
TEST(RangeAnswerTest, ARangeOfAnotherVersionOfTheSameLengthIsRefused) {
  const std::string modified = "Tue, 15 Nov 1994 12:45:26 GMT";
  // The second member is the validator kept from the first answer, an ETag or a date. It decides
  // which of the served validators is compared: by_etag ignores an equal date, and by_date ignores
  // an ETag that has since appeared.
  const WholeFile by_etag{1000, "\"v1\""};
  const WholeFile by_date{1000, modified};
  const struct {
    const char* what;
    WholeFile whole;
    Validators served;
    bool usable;
  } cases[] = {
      {"the same ETag", by_etag, {"\"v1\"", "Wed, 16 Nov 1994 08:00:00 GMT"}, true},
      {"the same ETag, blanks around it", by_etag, {" \"v1\"\r\n", ""}, true},
      {"another ETag", by_etag, {"\"v2\"", ""}, false},
      {"another ETag, the same date", by_etag, {"\"v2\"", modified}, false},
      {"the weak form of the ETag", by_etag, {"W/\"v1\"", ""}, false},
      {"no validator where the first had one", by_etag, {"", ""}, false},
      {"the same date", by_date, {"", modified}, true},
      {"the same date, now with an ETag", by_date, {"\"v1\"", modified}, true},
      {"another date", by_date, {"", "Wed, 16 Nov 1994 08:00:00 GMT"}, false},
      {"a first answer without a validator", WholeFile{1000, ""}, {"\"v2\"", ""}, true},
  };
  for (const auto& c : cases) {
    // Status, range and length fit in each case, so only the validators can cause a refusal.
    const RangeVerdict verdict = read_range_answer(206, "bytes 100-999/1000", c.served, 100, c.whole);
    EXPECT_EQ(verdict.usable, c.usable) << c.what << ": " << verdict.why;
    if (!c.usable) {
      // The reason must name the version, otherwise a refusal on some other ground would pass for
      // this one.
      EXPECT_NE(verdict.why.find("another version"), std::string::npos) << verdict.why;
    }
  }
}

// A weak ETag does not promise identical bytes, so it cannot guard the joining of two parts of a
// file. The date takes its place, and with neither the validator is empty.
TEST(RangeAnswerTest, IfRangeCarriesAStrongETagElseLastModified) {
  const struct {
    const char* etag;
    const char* last_modified;
    const char* validator;
  } cases[] = {
      {"\"abc\"", "Tue, 15 Nov 1994 12:45:26 GMT", "\"abc\""},
      {"W/\"abc\"", "Tue, 15 Nov 1994 12:45:26 GMT", "Tue, 15 Nov 1994 12:45:26 GMT"},
      {"", "Tue, 15 Nov 1994 12:45:26 GMT", "Tue, 15 Nov 1994 12:45:26 GMT"},
      {"W/\"abc\"", "", ""},
      {"", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(range_validator(c.etag, c.last_modified), c.validator) << c.etag;
}

}  // namespace
}  // namespace velmo::net
