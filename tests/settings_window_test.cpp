// 设置: the download folder chosen (and one refused), kept for the next run
// and used by the next save; the backups' folder; clearing the search
// history and the recently played.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "app/core/settings_keeper.h"
#include "app/library/library_room.h"
#include "app/save/save.h"
#include "app/settings/settings_window.h"
#include "playback/track_file_name.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

class SettingsWindowTest : public PlaybackTest {
 protected:
  SettingsWindowTest() {
    state.settings_window.choose_folder = [this](QWidget*, const QString&, const std::filesystem::path&) {
      return answer;
    };
  }
  void open() {
    QTest::keyClick(state.widgets.root.get(), Qt::Key_Comma, Qt::ControlModifier);
    ASSERT_NE(state.settings_window.window, nullptr);
    ASSERT_TRUE(state.settings_window.window->isVisible());
  }
  QPushButton* button(const char* name) const {
    return state.settings_window.window->findChild<QPushButton*>(name);
  }

  std::optional<std::filesystem::path> answer;
};

TEST_F(SettingsWindowTest, AFolderChosenTakesTheNextSaveAndIsKept) {
  open();
  EXPECT_EQ(state.settings_window.window->windowTitle(), "设置");
  answer = home / "其他文件夹" / "新的";  // made when chosen
  click(button("choose_download_folder"));
  EXPECT_EQ(state.folders.downloads, *answer);
  EXPECT_EQ(kept_setting(state, "save/folder").toString().toStdString(), answer->string());
  EXPECT_EQ(state.settings_window.download_folder->text().toStdString(), answer->string());

  double_click_row(1);
  ASSERT_TRUE(save_and_wait());
  const std::string name = player::track_file_name(catalogue()[1].name, catalogue()[1].artist);
  EXPECT_TRUE(std::filesystem::exists(*answer / name)) << "the save went there";

  // The next run takes it as it starts.
  state.folders.downloads = home / "Music/Download music";
  take_folder_settings(state);
  EXPECT_EQ(state.folders.downloads, *answer);
}

TEST_F(SettingsWindowTest, AFolderThatCannotBeWrittenIsRefusedWithAWord) {
  open();
  const std::filesystem::path before = state.folders.downloads;
  std::ofstream(home / "a-file") << "x";
  answer = home / "a-file" / "below";  // no folder can be made under a file
  click(button("choose_download_folder"));
  EXPECT_EQ(state.folders.downloads, before);
  EXPECT_EQ(state.settings_window.download_word->text(), kFolderNotWritable);
  EXPECT_FALSE(kept_setting(state, "save/folder").isValid());
  EXPECT_NE(output.failures().find("velmo-player: cannot save into "), std::string::npos)
      << output.failures();

  answer = home / "backups-here";
  click(button("choose_backup_folder"));
  EXPECT_EQ(backup_folder(state), *answer) << "for the library opened next";
}

TEST_F(SettingsWindowTest, TheSearchHistoryAndTheRecentlyPlayedAreCleared) {
  open_library();
  search("周杰伦");
  keep_change(state, library::RecordPlay{library::TrackRecord{"228908", "晴天", "周杰伦", "", 269, "", ""},
                                         library::Clock::now()});
  ASSERT_FALSE(state.library.searches.empty());
  open();
  click(button("clear_searches"));
  EXPECT_TRUE(state.library.searches.empty());
  click(button("clear_history"));
  reopen_library();
  EXPECT_EQ(library_list(state, library::kHistory)->size(), 0u);
  EXPECT_TRUE(state.library.searches.empty());
}

}  // namespace
}  // namespace velmo::testing_support
