#include "playback/name_template.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "playback/track_file_name.h"
#include "support/paths.h"

namespace velmo {
namespace {

TEST(NameTemplate, RefusesTemplatesThatLeaveTheDownloadFolderOrNameNothing) {
  const struct {
    std::string name_template;
    bool refused;
  } cases[] = {
      {"{title}-{artist}", false},
      {"{artist}/{album}/{title}", false},
      {"{artist} - {title} [{album}]", false},
      {"..a/{title}", false},  // a folder whose name starts with dots is inside
      {"", true},
      {"歌曲", true},  // no field at all
      {"../{title}", true},
      {"{artist}/../../{title}", true},
      {"./{title}", true},
      {"/home/x/{title}", true},
      {"/{title}", true},
      {"C:{title}", true},
      {"d:/music/{title}", true},
      {"\\\\server\\share\\{title}", true},
      {"{artist}\\{title}", true},
      {"{artist}//{title}", true},
      {"{artist}/", true},
      {"{name}", true},
      {"{title", true},
      {"title}", true},
      {"ab:{title}", false},  // no drive: the colon becomes "_" as in any name
  };
  for (const auto& c : cases) {
    const std::optional<std::string> fault = player::name_template_fault(c.name_template);
    EXPECT_EQ(fault.has_value(), c.refused) << c.name_template;
    EXPECT_NE(fault.value_or("a word"), "") << c.name_template;
  }
}

TEST(NameTemplate, EachFolderAndTheFileNameAreMadeSafeAndAnEmptyPartGivesTheDefaultName) {
  const std::filesystem::path folder = path_from_utf8("下载");
  const struct {
    std::string name_template;
    player::TrackNames names;
    std::string file;  // under the folder
  } cases[] = {
      {"{title}-{artist}", {"晴天", "周杰伦", "叶惠美"}, "晴天-周杰伦.mp3"},
      {"{artist}/{album}/{title}", {"晴天", "周杰伦", "叶惠美"}, "周杰伦/叶惠美/晴天.mp3"},
      // A "/" inside a text is a character, not a folder.
      {"{artist}/{title}", {"AC/DC\\混音", "a/b", ""}, "a_b/AC_DC_混音.mp3"},
      {"{artist}/{title}", {"x", "..", ""}, "__/x.mp3"},
      {"{artist}/{title}", {"x", ".hidden", ""}, "_hidden/x.mp3"},
      {"{artist}/{title}", {"nul", "CON", ""}, "_CON/_nul.mp3"},
      {"{artist}/{title}", {"x", "a<b>:c?", ""}, "a_b__c_/x.mp3"},
      // Windows drops a folder's trailing dot or blank: "abc." would be "abc".
      {"{album}/{title}", {"x", "", "abc."}, "abc_/x.mp3"},
      {"{album}/{title}", {"x", "", "abc "}, "abc_/x.mp3"},
      {"{album}/{title}", {"晴天", "周杰伦", ""}, "晴天-周杰伦.mp3"},
      {"{album}", {"晴天", "周杰伦", ""}, "晴天-周杰伦.mp3"},
      {"../{title}", {"晴天", "周杰伦", ""}, "晴天-周杰伦.mp3"},
      {"/{title}", {"晴天", "周杰伦", ""}, "晴天-周杰伦.mp3"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path file = player::templated_track_file(folder, c.name_template, c.names);
    // With "/" between the parts on every platform, as the table writes them.
    std::string relative = utf8_from_path(file.lexically_relative(folder));
    std::replace(relative.begin(), relative.end(), '\\', '/');
    EXPECT_EQ(relative, c.file) << c.name_template;
  }
}

TEST(NameTemplate, LongTextsFitEachPartOnCharacterBoundaries) {
  std::string long_text;
  for (int i = 0; i < 400; ++i) long_text += "晴";  // 1200 bytes
  const std::filesystem::path folder = path_from_utf8("下载");
  const std::filesystem::path file =
      player::templated_track_file(folder, "{artist}/{album}/{title}", {long_text, long_text, long_text});
  const std::filesystem::path relative = file.lexically_relative(folder);
  int parts = 0;
  for (const std::filesystem::path& part : relative) {
    std::string name = utf8_from_path(part);
    EXPECT_LE(name.size(), player::kMostFileNameLength);
#ifndef _WIN32
    // On Windows the parts are shortened further, so that the whole path
    // stays within MAX_PATH.
    EXPECT_GE(name.size(), player::kMostFileNameLength - 6);
#endif
    if (++parts == 3) {
      EXPECT_TRUE(name.ends_with(".mp3"));
      name.resize(name.size() - 4);
    }
    EXPECT_EQ(name.size() % 3, 0u) << "whole characters: " << name;
  }
  EXPECT_EQ(parts, 3);
  EXPECT_EQ(file.extension(), ".mp3");
}

}  // namespace
}  // namespace velmo
