#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "service/lrc.h"
#include "service/lyrics.h"
#include "service/lyrics_answer.h"
#include "standin.h"

namespace velmo {
namespace {

using namespace std::chrono_literals;

// A LyricLine flattened to plain values, so that a whole parse can be compared with a table row by
// one ==.
struct Shown {
  long long ms;
  std::string text;
  std::string translation;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(const std::string& lrc) {
  std::vector<Shown> lines;
  const Lyrics lyrics = parse_lrc(lrc);
  // Without this check an input refused for its size would look the same as one that simply holds
  // no lines, since both give an empty list.
  EXPECT_FALSE(lyrics.too_large) << lyrics.over_limit;
  for (const LyricLine& line : lyrics.lines)
    lines.push_back({line.time.count(), line.text(), line.translation()});
  return lines;
}

// Times come out in milliseconds and in order. In [00:01:05] the last part is hundredths, so 1 s +
// 5 × 10 ms = 1050. An offset is subtracted: +500 moves 2000 to 1500, and 200 would become -300
// but stops at 0, which puts b before a. An offset of 3,600,000 either way is the largest that
// counts; one millisecond more and it is ignored. Tags are read from the start of a line up to the
// first thing that is no time tag, and the rest is text.
TEST(LrcTest, ReadsTheFormsOfTimeTagsOffsetsMetadataAndTranslations) {
  const struct {
    const char* what;
    const char* lrc;
    std::vector<Shown> lines;
  } cases[] = {
      {"hundredths, thousandths, none",
       "[00:01.50]a\n[00:02.125]b\n[01:03]c\n",
       {{1500, "a", ""}, {2125, "b", ""}, {63000, "c", ""}}},
      {"mm:ss:xx is hundredths", "[00:01:05]a\n", {{1050, "a", ""}}},
      {"several tags on one line, sorted",
       "[00:05.00][00:01.00]chorus\n[00:03.00]verse\n",
       {{1000, "chorus", ""}, {3000, "verse", ""}, {5000, "chorus", ""}}},
      {"metadata is never text",
       "[ti:晴天]\n[ar:周杰伦]\n[al:叶惠美]\n[by:x]\n[00:01.00]故事\n",
       {{1000, "故事", ""}}},
      {"a positive offset shows lines earlier",
       "[offset:+500]\n[00:02.00]a\n[00:00.20]b\n",
       {{0, "b", ""}, {1500, "a", ""}}},
      {"a negative offset later", "[offset:-250]\n[00:01.00]a\n", {{1250, "a", ""}}},
      {"a repeated time is the translation",
       "[00:01.00]晴天\n[00:01.00]Sunny day\n[00:02.00]next\n",
       {{1000, "晴天", "Sunny day"}, {2000, "next", ""}}},
      {"entities and CRLF", "[00:01.00]Tom &amp; Jerry&nbsp;\r\n", {{1000, "Tom & Jerry\u00a0", ""}}},
      {"text after the tags may start with a bracket",
       "[00:01.00][Chorus] la\n",
       {{1000, "[Chorus] la", ""}}},
      {"an empty line keeps its time", "[00:01.00]a\n[00:02.00]\n", {{1000, "a", ""}, {2000, "", ""}}},
      {"a tag inside the text is text",
       "[00:10.00]a[offset:+99999999][00:30.00]b\n[00:20.00]c\n",
       {{10000, "a[offset:+99999999][00:30.00]b", ""}, {20000, "c", ""}}},
      {"after the first thing that is no time tag, tags are text",
       "[00:10.00][offset:+99999999][00:30.00]b\n[00:20.00]c\n",
       {{10000, "[offset:+99999999][00:30.00]b", ""}, {20000, "c", ""}}},
      {"an offset counts only on a line of its own",
       "[offset:+500][00:02.00]x\n[offset:+500]y\n[00:02.00]a\n",
       {{2000, "a", ""}}},
      {"an offset of more than an hour is no offset",
       "[offset:+99999999]\n[00:20.00]c\n[offset:-3600001]\n",
       {{20000, "c", ""}}},
      {"an offset of an hour counts", "[offset:-3600000] \r\n[00:01.00]a\n", {{3601000, "a", ""}}},
      {"malformed tags and untimed text are skipped",
       "[00:61.00]x\n[aa:bb]y\nplain\n[00:01.0000]z\n[00:01.00",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.lrc), c.lines) << c.what;
}

TEST(LrcTest, LinesThatShowTheSameWordsHoldThemOnce) {
  const Lyrics lyrics = parse_lrc("[00:01.00][00:05.00]chorus\n[00:03.00]verse\n[00:07.00]chorus\n");
  ASSERT_EQ(lyrics.lines.size(), 4u);
  const std::string& chorus = lyrics.lines[0].text();
  EXPECT_EQ(chorus, "chorus");
  // Addresses are compared, not words: the lines must share one string. In time order the lines
  // are 1, 3, 5 and 7 s, so indexes 2 and 3 are the later two choruses.
  EXPECT_EQ(&lyrics.lines[2].text(), &chorus) << "a second tag on the same line";
  EXPECT_EQ(&lyrics.lines[3].text(), &chorus) << "the same words on another line";
  EXPECT_EQ(lyrics.lines[1].text(), "verse");
}

// One line of `text` after `tags` copies of `tag`.
std::string tagged_line(const std::string& tag, std::size_t tags, const std::string& text) {
  std::string line;
  line.reserve(tag.size() * tags + text.size() + 1);
  for (std::size_t i = 0; i < tags; ++i) line += tag;
  return line + text + "\n";
}

// `count` lines of "a", each at its own time.
std::string timed_lines(std::size_t count) {
  std::string text;
  // Times 10 ms apart keep the lines separate. At one shared time every second line would be taken
  // as the translation of the one before, and the parse would give half of `count`.
  for (std::size_t i = 0; i < count; ++i) text += lrc_line(std::chrono::milliseconds(i * 10), "a") + "\n";
  return text;
}

// `lrc` and a line without a time after it, `size` bytes in all.
std::string padded(const std::string& lrc, std::size_t size) {
  // `size` must be no less than lrc.size(), or the unsigned subtraction wraps round to a huge
  // length. The filler carries no time tag, so it adds bytes but no line.
  return lrc + std::string(size - lrc.size(), 'x');
}

std::string repeated(const std::string& line, std::size_t times) {
  std::string text;
  text.reserve(line.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += line;
  return text;
}

// The answer's case cuts its line at 400,000 × 5 + 1,500,000 bytes, which drops the line break
// tagged_line adds; a bare line break may not stand inside a JSON string. The case of lines
// through tags repeats a line with the most tags allowed, max_lines / max_tags_per_line + 1 times,
// which comes to more than max_lines even when the division leaves a remainder. Those entries all
// share one time, so they are counted before any is paired off as a translation.
TEST(LrcTest, PastALimitThereAreNoLinesAndTheLimitIsNamed) {
  const LrcLimits limits;
  const std::string long_text(1'500'000, 'x');
  const struct {
    const char* what;
    std::string lrc;
    const char* limit;  // a word of `over_limit`
  } cases[] = {
      // Read as written, it would hold 400,000 copies of 1.5 MB.
      {"400,000 tags before 1.5 MB of text", tagged_line("[0:0]", 400'000, long_text), "time tags"},
      // The same line as the service sends it: its tags are text now, and too long a text.
      {"an answer's line of 400,000 tags before 1.5 MB of text",
       lrc_from_lyrics_answer(
           R"({"code":200,"data":{"lrclist":[{"time":"0","lineLyric":")" +
           tagged_line("[0:0]", 400'000, long_text).substr(0, 2'000'000 + long_text.size()) + R"("}]}})"),
       "text on a line"},
      {"one tag past the cap", tagged_line("[00:01]", limits.max_tags_per_line + 1, "a"), "time tags"},
      {"one line past the cap", timed_lines(limits.max_lines + 1), "lines"},
      {"lines past the cap through tags",
       repeated(tagged_line("[00:01.00]", limits.max_tags_per_line, "a"),
                limits.max_lines / limits.max_tags_per_line + 1),
       "lines"},
      {"a text past the cap", tagged_line("[00:01]", 1, std::string(limits.max_text_bytes + 1, 'x')),
       "text on a line"},
      {"200,000 ordinary lines", repeated("[00:01.00]a line of a song\n", 200'000), "in all"},
      {"a byte past the cap", padded(timed_lines(10), lrc_max_bytes() + 1), "in all"},
  };
  for (const auto& c : cases) {
    const Lyrics lyrics = parse_lrc(c.lrc);
    EXPECT_TRUE(lyrics.too_large) << c.what;
    EXPECT_TRUE(lyrics.lines.empty()) << c.what;
    // The name shows that the intended limit stopped the input and not another one it happened to
    // pass as well.
    EXPECT_NE(lyrics.over_limit.find(c.limit), std::string::npos) << c.what << ": " << lyrics.over_limit;
  }
}

// The other side of the limits: these inputs sit exactly on a cap where the test above goes one
// past it, so each cap is itself still allowed.
TEST(LrcTest, UpToTheLimitsEveryLineIsRead) {
  const LrcLimits limits;
  const struct {
    const char* what;
    std::string lrc;
    std::size_t lines;
  } cases[] = {
      {"as many tags as the cap", tagged_line("[00:01]", limits.max_tags_per_line, "a"),
       limits.max_tags_per_line / 2},  // each second line at a time is the first's translation
      {"as many lines as the cap", timed_lines(limits.max_lines), limits.max_lines},
      {"as long a text as the cap", tagged_line("[00:01]", 1, std::string(limits.max_text_bytes, 'x')), 1},
      {"exactly the bytes of the cap", padded(timed_lines(10), lrc_max_bytes()), 10},
      {"a bracket that never closes is text", "[00:01.00][" + std::string(2000, '0'), 1},
  };
  for (const auto& c : cases) {
    const Lyrics lyrics = parse_lrc(c.lrc);
    EXPECT_FALSE(lyrics.too_large) << c.what << ": " << lyrics.over_limit;
    EXPECT_EQ(lyrics.lines.size(), c.lines) << c.what;
  }
}

// A text that begins with a bracket has it written as &#91;, because right after the time tag it
// could be read as a further tag. Brackets further in need no such care, as reading stops looking
// for tags at the first text; so "\n[00:30.00]b" keeps its bracket behind the space that replaces
// the line break. \r and \n become a space each, hence two for \r\n. Entities already in the text
// are written as they are and decoded on reading.
TEST(LrcTest, WrittenLinesReadBackAsTheirOwnTimeAndText) {
  const struct {
    const char* text;
    const char* written;  // after the time tag
    const char* shown;
  } cases[] = {
      {"plain", "plain", "plain"},
      {"[00:30.00]b", "&#91;00:30.00]b", "[00:30.00]b"},
      {"[offset:+99999999][00:30.00]b", "&#91;offset:+99999999][00:30.00]b", "[offset:+99999999][00:30.00]b"},
      {"a\n[offset:+1]\r\n[00:30.00]b", "a [offset:+1]  [00:30.00]b", "a [offset:+1]  [00:30.00]b"},
      {"\n[00:30.00]b", " [00:30.00]b", " [00:30.00]b"},
      {"a [b] &amp; c", "a [b] &amp; c", "a [b] & c"},
  };
  for (const auto& c : cases) {
    const std::string line = lrc_line(10s, c.text);
    EXPECT_EQ(line, std::string("[00:10.000]") + c.written) << c.text;
    // The second line is the witness: had the text been read as an offset or another tag, 20000
    // would have moved or a third line would have appeared.
    EXPECT_EQ(shown(line + "\n" + lrc_line(20s, "next") + "\n"),
              (std::vector<Shown>{{10000, c.shown, ""}, {20000, "next", ""}}))
        << c.text;
  }
}

TEST(LrcTest, LineAtIsTheLastLineStarted) {
  const std::vector<LyricLine> lines =
      parse_lrc("[00:01.00]a\n[00:02.00]b\n[00:02.00]B\n[00:04.00]c\n").lines;
  // b and B share 2000 ms and make one line, so the starts are 1000, 2000 and 4000. A line holds
  // from its own start up to the next one's, and the last has no end; -1 means no line has started
  // or there are none.
  EXPECT_EQ(line_at(lines, 0ms), -1);
  EXPECT_EQ(line_at(lines, 1000ms), 0);
  EXPECT_EQ(line_at(lines, 3999ms), 1);
  EXPECT_EQ(line_at(lines, 60s), 2);
  EXPECT_EQ(line_at({}, 5s), -1);
}

TEST(LyricsAnswerTest, BothAnswersBecomeLrcThroughWholeMilliseconds) {
  const struct {
    const char* what;
    const char* body;
    const char* lrc;
  } cases[] = {
      {"first interface",
       R"({"code":200,"msg":"success","reqId":"r","tId":"","data":{"lrclist":[)"
       R"({"lineLyric":"向云端 - 小霞/海洋Bo","time":"0.0"},{"lineLyric":"词：海洋Bo","time":"1.4"}]}})",
       "[00:00.000]向云端 - 小霞/海洋Bo\n[00:01.400]词：海洋Bo\n"},
      {"second interface, float noise",
       R"({"data":{"lrclist":[{"time":"98.880005","lineLyric":"a&amp;b"}],"songinfo":{}},"msg":"成功","status":200})",
       "[01:38.880]a&amp;b\n"},
      {"an empty list", R"({"code":200,"data":{"lrclist":[]}})", ""},
      {"a null list", R"({"code":200,"data":{"lrclist":null}})", ""},
      {"a line break stays inside its line",
       R"({"code":200,"data":{"lrclist":[{"time":1,"lineLyric":"a\nb"}]}})", "[00:01.000]a b\n"},
      {"a tag in the text stays text",
       R"({"code":200,"data":{"lrclist":[{"time":10,"lineLyric":"[offset:+99999999][00:30.00]b"}]}})",
       "[00:10.000]&#91;offset:+99999999][00:30.00]b\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(lrc_from_lyrics_answer(c.body), c.lrc) << c.what;
}

TEST(LyricsAnswerTest, RefusalsAndMalformedAnswersFail) {
  try {
    lrc_from_lyrics_answer(R"({"status":301,"msg":"音乐查询失败"})");
    // Reached when nothing was thrown; ADD_FAILURE records that without throwing, so the handler
    // below is not entered.
    ADD_FAILURE() << "a refusal read as lyrics";
  } catch (const LyricsRefused& refused) {
    EXPECT_EQ(refused.status(), 301);
    EXPECT_NE(std::string(refused.what()).find("音乐查询失败"), std::string::npos);
  }
  // Not JSON, not an object, no data, a time with a comma, no time, a negative time: one bad line
  // fails the whole answer.
  for (const char* body : {"<html></html>", "[]", R"({"code":200})",
                           R"({"code":200,"data":{"lrclist":[{"lineLyric":"a","time":"1,5"}]}})",
                           R"({"code":200,"data":{"lrclist":[{"lineLyric":"a"}]}})",
                           R"({"code":200,"data":{"lrclist":[{"lineLyric":"a","time":"-1"}]}})"}) {
    EXPECT_THROW(lrc_from_lyrics_answer(body), std::runtime_error) << body;
  }
}

TEST(LyricsFetchTest, TheSecondInterfaceAnswersWhenTheFirstFailsAndIsAskedOnceMoreOnItsQueryFailure) {
  standin::StandIn service;
  const ServiceClient client(ServiceSettings{service.host(), "ABCDEFGHIJ1", "周杰伦"});
  const standin::CatalogueTrack& track = standin::default_catalogue()[0];
  const TrackId rid = TrackId::number(std::to_string(track.rid));
  const struct {
    const char* what;
    bool lyrics_down;
    // How many times the song information reports a failed query before it answers: with 1 the
    // second try succeeds, with 2 both tries are used up.
    int song_info_failures;
    std::vector<std::string> paths_asked;
  } cases[] = {
      {"the lyrics interface answers", false, 0, {"/openapi/v1/www/lyric/getlyric"}},
      {"the song information instead",
       true,
       0,
       {"/openapi/v1/www/lyric/getlyric", "/newh5/singles/songinfoandlrc"}},
      {"the song information's second try",
       true,
       1,
       {"/openapi/v1/www/lyric/getlyric", "/newh5/singles/songinfoandlrc", "/newh5/singles/songinfoandlrc"}},
  };
  for (const auto& c : cases) {
    service.set_lyrics_failures(c.lyrics_down, c.song_info_failures);
    service.clear_requests();
    const std::vector<LyricLine> lines = parse_lrc(fetch_lyrics(client, rid)).lines;
    std::vector<std::string> paths;
    for (const auto& request : service.requests()) {
      paths.push_back(request.path);
      EXPECT_NE(request.query.find("musicId=" + rid.text), std::string::npos) << c.what;
    }
    EXPECT_EQ(paths, c.paths_asked) << c.what;
    ASSERT_GE(lines.size(), 3u) << c.what;
    // Both interfaces must lead to the same lines, whichever one answered.
    EXPECT_EQ(lines[0].text(), track.name + " - " + track.artist) << c.what;
    EXPECT_EQ(lines[2].translation(), "The first line") << c.what;
  }

  // With the first interface down and both tries failing, the service's own message has to reach
  // the caller in the exception.
  service.set_lyrics_failures(true, 2);
  try {
    fetch_lyrics(client, rid);
    ADD_FAILURE() << "two query failures read as lyrics";
  } catch (const std::runtime_error& failure) {
    EXPECT_NE(std::string(failure.what()).find("音乐查询失败"), std::string::npos);
  }
  // The failures are lifted first, so that the empty text comes from a track that has no lyrics,
  // which is a result and not an exception.
  service.set_lyrics_failures(false, 0);
  EXPECT_EQ(fetch_lyrics(client, TrackId::number("424242")), "") << "a track without lyrics";
}

}  // namespace
}  // namespace velmo
