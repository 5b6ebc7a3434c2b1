#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "service/lrc.h"
#include "service/lyrics_answer.h"

namespace velmo {
namespace {

using namespace std::chrono_literals;

struct Shown {
  long long ms;
  std::string text;
  std::string translation;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> shown(const std::string& lrc) {
  std::vector<Shown> lines;
  for (const LyricLine& line : parse_lrc(lrc))
    lines.push_back({line.time.count(), line.text, line.translation});
  return lines;
}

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
      {"malformed tags and untimed text are skipped",
       "[00:61.00]x\n[aa:bb]y\nplain\n[00:01.0000]z\n[00:01.00",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown(c.lrc), c.lines) << c.what;
}

TEST(LrcTest, LineAtIsTheLastLineStarted) {
  const std::vector<LyricLine> lines = parse_lrc("[00:01.00]a\n[00:02.00]b\n[00:02.00]B\n[00:04.00]c\n");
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
  };
  for (const auto& c : cases) EXPECT_EQ(lrc_from_lyrics_answer(c.body), c.lrc) << c.what;
}

TEST(LyricsAnswerTest, RefusalsAndMalformedAnswersFail) {
  try {
    lrc_from_lyrics_answer(R"({"status":301,"msg":"音乐查询失败"})");
    ADD_FAILURE() << "a refusal read as lyrics";
  } catch (const LyricsRefused& refused) {
    EXPECT_EQ(refused.status(), 301);
    EXPECT_NE(std::string(refused.what()).find("音乐查询失败"), std::string::npos);
  }
  for (const char* body : {"<html></html>", "[]", R"({"code":200})",
                           R"({"code":200,"data":{"lrclist":[{"lineLyric":"a","time":"1,5"}]}})",
                           R"({"code":200,"data":{"lrclist":[{"lineLyric":"a"}]}})",
                           R"({"code":200,"data":{"lrclist":[{"lineLyric":"a","time":"-1"}]}})"}) {
    EXPECT_THROW(lrc_from_lyrics_answer(body), std::runtime_error) << body;
  }
}

}  // namespace
}  // namespace velmo
