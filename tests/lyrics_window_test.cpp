// The lyrics window without sound: the toggle in the band, L and Shift+L,
// its two modes, and where it stands across runs.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include "app/listener_settings.h"
#include "app/lyrics_toggle.h"
#include "app/window.h"
#include "player_fixture.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

class LyricsWindowTest : public PlayerTest {
 protected:
  QWidget* window() const { return state.widgets.lyrics_window; }
  bool on_desktop() const {
    return window()->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
           window()->testAttribute(Qt::WA_TranslucentBackground) &&
           state.widgets.lyrics_pages->currentIndex() == 1;
  }
  bool as_window() const {
    return !window()->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           !window()->testAttribute(Qt::WA_TranslucentBackground) &&
           state.widgets.lyrics_pages->currentIndex() == 0;
  }
  // Presses L or Shift+L in `focus`'s window, given the focus if it takes it.
  void press(QWidget* focus, Qt::KeyboardModifiers modifiers) {
    focus->activateWindow();
    focus->setFocus();
    ASSERT_TRUE(wait_until([focus] { return focus->isActiveWindow(); }, 1s))
        << focus->objectName().toStdString();
    QTest::keyClick(focus->focusPolicy() == Qt::NoFocus ? focus->window() : focus,
                    modifiers == Qt::NoModifier ? 'l' : 'L', modifiers);
  }
};

TEST_F(LyricsWindowTest, TheToggleSitsInTheBandAndOpensAndClosesAWindowOfItsOwn) {
  QPushButton* toggle = state.widgets.lyrics_toggle;
  EXPECT_EQ(toggle->geometry(), QRect(430, 403, 22, 20));
  EXPECT_EQ(toggle->text(), "词");
  EXPECT_EQ(toggle->accessibleName(), "歌词");
  EXPECT_EQ(state.widgets.lyrics_list->accessibleName(), "歌词");
  EXPECT_FALSE(window()->isVisible());

  click(toggle);
  EXPECT_TRUE(window()->isVisible());
  EXPECT_TRUE(window()->isWindow()) << "a top-level window";
  EXPECT_TRUE(toggle->isChecked());
  EXPECT_EQ(state.widgets.root->size(), QSize(455, 425));
  EXPECT_TRUE(as_window());
  click(toggle);
  EXPECT_FALSE(window()->isVisible());
  EXPECT_FALSE(toggle->isChecked());

  click(toggle);
  window()->close();  // as its title bar's button does
  EXPECT_FALSE(window()->isVisible());
  EXPECT_FALSE(toggle->isChecked()) << "the toggle follows a window closed by itself";
}

TEST_F(LyricsWindowTest, LOpensAndClosesShiftLSwitchesTheModeAndTheEntryKeepsBothForTyping) {
  const struct {
    QWidget* focus;
    Qt::KeyboardModifiers modifiers;
    bool shown;
    bool desktop;
  } presses[] = {
      {state.widgets.text, Qt::NoModifier, true, false},           // L opens
      {state.widgets.text, Qt::ShiftModifier, true, true},         // Shift+L: the desktop bar
      {state.widgets.entry, Qt::NoModifier, true, true},           // typed
      {state.widgets.entry, Qt::ShiftModifier, true, true},        // typed
      {state.widgets.bottonPlay, Qt::ShiftModifier, true, false},  // the window again
      {state.widgets.lyrics_list, Qt::ShiftModifier, true, true},  // the keys of the lyrics window
      {state.widgets.text, Qt::NoModifier, false, true},           // L closes; the mode stays
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.focus->objectName().toStdString() + (p.modifiers == Qt::NoModifier ? " L" : " Shift+L"));
    press(p.focus, p.modifiers);
    EXPECT_EQ(window()->isVisible(), p.shown);
    EXPECT_EQ(state.widgets.lyrics_toggle->isChecked(), p.shown);
    EXPECT_TRUE(p.desktop ? on_desktop() : as_window());
  }
  EXPECT_EQ(state.widgets.entry->text(), "lL");
}

TEST_F(LyricsWindowTest, TheDesktopBarIsDraggedByItsBody) {
  click(state.widgets.lyrics_toggle);
  switch_lyrics_mode(state);
  ASSERT_TRUE(on_desktop());
  const QPoint before = window()->pos();
  QLabel* line = state.widgets.lyrics_line;
  const QPoint grip = line->rect().center();
  QTest::mousePress(line, Qt::LeftButton, {}, grip);
  QTest::mouseMove(line, grip + QPoint(50, 30));
  QTest::mouseRelease(line, Qt::LeftButton, {}, grip + QPoint(50, 30));
  EXPECT_EQ(window()->pos(), before + QPoint(50, 30));
}

TEST_F(LyricsWindowTest, PlaceSizeAndModeAreKeptAcrossRunsBesideTheOtherSettings) {
  state.settings_path = home / "config/velmo/settings.ini";
  ListenerSettings others;
  others.volume_percent = 40;
  others.play_order = "shuffle";
  write_settings(state.settings_path, others, output.sink());
  state.listener = read_settings(state.settings_path, output.sink());  // as at start-up

  click(state.widgets.lyrics_toggle);
  window()->setGeometry(60, 50, 300, 400);  // on the offscreen screen, which restoring keeps it to
  const QRect placed = window()->geometry();
  click(state.widgets.lyrics_toggle);  // closed: kept
  ListenerSettings kept = read_settings(state.settings_path, output.sink());
  EXPECT_EQ(kept.volume_percent, 40) << "the rest of the file stays";
  EXPECT_EQ(kept.play_order, "shuffle");
  EXPECT_FALSE(kept.lyrics_geometry.isEmpty());
  EXPECT_FALSE(kept.lyrics_on_desktop);

  // The next run.
  AppState next(state.client, state.folders);
  next.settings_path = state.settings_path;
  next.listener = read_settings(next.settings_path, output.sink());
  build_window(next);
  restore_lyrics_window(next);
  EXPECT_FALSE(next.widgets.lyrics_window->isVisible()) << "only its place, size and mode are kept";
  EXPECT_EQ(next.widgets.lyrics_window->geometry(), placed);
  EXPECT_FALSE(next.widgets.lyrics_window->windowFlags().testFlag(Qt::FramelessWindowHint));

  switch_lyrics_mode(next);
  EXPECT_TRUE(read_settings(state.settings_path, output.sink()).lyrics_on_desktop);
  AppState third(state.client, state.folders);
  third.settings_path = state.settings_path;
  third.listener = read_settings(third.settings_path, output.sink());
  build_window(third);
  restore_lyrics_window(third);
  EXPECT_TRUE(third.widgets.lyrics_window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(third.widgets.lyrics_pages->currentIndex(), 1);
  EXPECT_EQ(read_settings(state.settings_path, output.sink()).volume_percent, 40);
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

}  // namespace
}  // namespace velmo::testing_support
