// 设置: the download folder chosen (and one refused), kept for the next run
// and used by the next save; the backups' folder; clearing the search
// history and the recently played.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>

#include "app/core/settings_keeper.h"
#include "app/library/library_room.h"
#include "app/save/save.h"
#include "app/save/save_settings.h"
#include "app/settings/settings_window.h"
#include "playback/track_file_name.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

// Drives the settings window through its own widgets and checks the result in three places: the
// running state, the kept settings and the text shown to the listener. The fixture swaps the
// folder chooser for a function that hands back `answer`, so a test sets `answer` and then clicks
// the button that asks for a folder. Each test calls `open()` first, because the buttons and
// fields are looked up through the window it brings up.
class SettingsWindowTest : public PlaybackTest {
 protected:
  // The lambda holds `this` and reads `answer` when it is called, so a test may change the folder
  // between two clicks.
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

  // Empty until a test sets it; both the download and the backup chooser return it.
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

  // Row 1 is `catalogue()[1]`, from which the expected file name is built below.
  double_click_row(1);
  ASSERT_TRUE(save_and_wait());
  const std::string name = player::track_file_name(catalogue()[1].name, catalogue()[1].artist);
  EXPECT_TRUE(std::filesystem::exists(*answer / name)) << "the save went there";

  // The next run takes it as it starts.
  state.folders.downloads = home / "Music/Download music";
  // The folder in memory was just set to another one, so the chosen folder can only come back from
  // the kept setting.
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
  // An invalid value means the key was never written, so a refused folder cannot return at the
  // next start.
  EXPECT_FALSE(kept_setting(state, "save/folder").isValid());
  EXPECT_NE(output.failures().find("velmo-player: cannot save into "), std::string::npos)
      << output.failures();

  answer = home / "backups-here";
  click(button("choose_backup_folder"));
  EXPECT_EQ(backup_folder(state), *answer) << "for the library opened next";
}

TEST_F(SettingsWindowTest, TheNameTemplateShowsTheNameItMakesAndABadOneIsRefused) {
  open();
  QLineEdit* entry = state.settings_window.name_template;
  EXPECT_EQ(entry->text(), "{title}-{artist}");
  double_click_row(1);
  // `setText` does not emit `textEdited`, which Qt keeps for the user's own typing, so the signal
  // is sent by hand.
  const auto type = [&](const QString& text) {
    entry->setText(text);
    emit entry->textEdited(text);
  };
  type("{artist}/{title}");
  EXPECT_EQ(state.settings_window.name_preview->text().toStdString(),
            "例如：" + catalogue()[1].artist + "/" + catalogue()[1].name + ".mp3")
      << "the current track's name, live";
  emit entry->editingFinished();
  EXPECT_EQ(state.save.name_template, "{artist}/{title}");
  EXPECT_EQ(kept_setting(state, "save/name_template").toString(), "{artist}/{title}");

  // `..` names the parent folder, so this name would lead out of the folder saved into.
  type("../{title}");
  const QString word = state.settings_window.name_preview->text();
  EXPECT_FALSE(word.startsWith("例如")) << word.toStdString();
  emit entry->editingFinished();
  EXPECT_EQ(state.save.name_template, "{artist}/{title}") << "refused: the one before stays";

  for (const auto& [box, kbps] :
       {std::pair{state.settings_window.save_level, 192}, std::pair{state.settings_window.play_level, 320}}) {
    // Qt emits `activated` only for a user's choice; `findData` turns the bitrate, such as 192,
    // into the index the signal carries.
    emit box->activated(box->findData(kbps));
  }
  EXPECT_EQ(state.save.save_bitrate, 192);
  EXPECT_EQ(state.save.play_bitrate, 320);

  EXPECT_TRUE(state.settings_window.cover_inside->isChecked()) << "on until the listener says";
  // The box has to start checked: `setChecked` emits `toggled` only when the state changes.
  state.settings_window.cover_inside->setChecked(false);
  EXPECT_EQ(kept_setting(state, "save/cover_inside").toString(), "false");
  EXPECT_FALSE(save_choices(state).cover_inside);
  EXPECT_TRUE(save_choices(state).lyrics_beside);
}

TEST_F(SettingsWindowTest, TheSearchHistoryAndTheRecentlyPlayedAreCleared) {
  open_library();
  search("周杰伦");
  keep_change(state, library::RecordPlay{library::TrackRecord{"228908", "晴天", "周杰伦", "", 269, "", ""},
                                         library::Clock::now()});
  // Without an entry here, the empty list after the click would prove nothing.
  ASSERT_FALSE(state.library.searches.empty());
  open();
  click(button("clear_searches"));
  EXPECT_TRUE(state.library.searches.empty());
  click(button("clear_history"));
  // Opening the library again makes the checks cover what it loads, not only what was in memory.
  reopen_library();
  EXPECT_EQ(library_list(state, library::kHistory)->size(), 0u);
  EXPECT_TRUE(state.library.searches.empty());
}

}  // namespace
}  // namespace velmo::testing_support
