/*
 * Checks the choice of MP3 bitrate and the reading of the format text it rests on, by calling the
 * functions directly on tables of cases, with no service or window involved.
 */
#include "service/quality.h"

#include <gtest/gtest.h>

namespace velmo {
namespace {

TEST(Quality, AsksForTheLevelChosenWhenOfferedElseTheBestBelowIt) {
  const struct {
    std::vector<int> offered;
    int wanted;
    int asked;
  } cases[] = {
      {{320, 128}, 320, 320},
      {{320, 128}, 192, 128},
      {{320, 128}, 128, 128},
      {{320, 192, 128}, 192, 192},
      {{128}, 320, 128},
      {{128}, 128, 128},
      {{320}, 128, 320},  // nothing at or below: the least on
                          // offer
      {{}, 320, 320},
      {{}, 128, 128},  // nothing known: the service falls back itself
  };
  // An exact match wins, else the highest level below: with 320 and 128 on offer, 192 asks for
  // 128. The failure text lists the offer, because the same wanted level recurs in several cases.
  for (const auto& c : cases) {
    EXPECT_EQ(bitrate_to_ask(c.offered, c.wanted), c.asked) << c.wanted << " of " << bitrates_text(c.offered);
  }
}

TEST(Quality, ReadsTheMp3BitratesOnOfferBestFirstAndLeavesOtherFormatsOut) {
  const struct {
    std::string formats;
    std::vector<int> bitrates;
  } cases[] = {
      {"level:p,bitrate:320,format:mp3;level:h,bitrate:128,format:mp3", {320, 128}},
      {"level:h,bitrate:128,format:mp3,size:4.12Mb;level:p,bitrate:320,format:mp3,size:10.29Mb", {320, 128}},
      {"level:ff,bitrate:2000,format:mflac,size:30.1Mb;level:p,bitrate:320,format:mgg;"
       "level:h,bitrate:128,format:mp3",
       {128}},
      {"format:mp3,bitrate:192", {192}},
      {"level:h,bitrate:128,format:mp3;level:h,bitrate:128,format:mp3", {128}},
      {"level:h,bitrate:12x,format:mp3;level:h,bitrate:,format:mp3;bitrate:-1,format:mp3", {}},
      {"", {}},
  };
  // Field order does not matter and a repeated level counts once. A bitrate such as 12x, an empty
  // one or -1 drops its entry.
  for (const auto& c : cases) EXPECT_EQ(mp3_bitrates_on_offer(c.formats), c.bitrates) << c.formats;
  EXPECT_EQ(bitrates_text({320, 128}), "320k、128k");
}

}  // namespace
}  // namespace velmo
