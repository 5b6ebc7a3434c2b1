// The window from the keyboard alone: the keys of the transport, the entry's
// own keys, Return on a row (of several selected) and on a button, and Tab's
// way round the window.
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "playback/player.h"
#include "player_fixture.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

// Drives the window with simulated key presses and checks each one by the song shown, the pause
// sign, the selection or the focus. The fixture shows the window and waits until it is active
// before a test begins, because a widget holds the focus only in an active window. A test then
// focuses a widget, presses keys on it and, where a track has to change, polls until song() equals
// song_of() for the expected row.
class KeyboardTest : public PlayerTest {
 protected:
  // EXPECT, not ASSERT: a fatal assertion returns from its function, which a constructor does not
  // allow.
  KeyboardTest() {
    state.widgets.root->show();
    QApplication::setActiveWindow(state.widgets.root.get());
    EXPECT_TRUE(QTest::qWaitForWindowActive(state.widgets.root.get()));
  }
  // The ASSERT here ends only this helper; the calling test runs on and reports its own failures
  // after it.
  void focus(QWidget* widget) {
    widget->setFocus();
    ASSERT_TRUE(wait_until([widget] { return widget->hasFocus(); }, 1s));
  }
  void press(QWidget* where, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(where, static_cast<Qt::Key>(key), modifiers);
  }
  std::string song() const { return now_song(state).toStdString(); }
  // Builds "name-artist", the form now_song gives, so the two compare directly. The row must lie
  // within the catalogue: nothing checks it.
  std::string song_of(int row) const {
    const auto& track = standin::default_catalogue()[row];
    return track.name + "-" + track.artist;
  }
};

TEST_F(KeyboardTest, TheTransportKeysActFromTheListAndTheButtonsButNotFromTheEntry) {
  search("周杰伦");
  Widgets& w = state.widgets;
  focus(w.text);
  w.text->setCurrentRow(1);
  press(w.text, Qt::Key_Return);  // a row: played as a double-click plays it
  ASSERT_TRUE(wait_until([&] { return song() == song_of(1); })) << song();
  EXPECT_EQ(pause_resume(state), "||");

  // The sign tells the state: "||" while a track plays, "▶" while it is paused.
  press(w.text, Qt::Key_Space);
  EXPECT_EQ(pause_resume(state), "▶") << "Space pauses";
  focus(w.bottonDownload);
  // A focused button normally takes Space as a click, so this shows that the transport key comes
  // first.
  press(w.bottonDownload, Qt::Key_Space);
  EXPECT_EQ(pause_resume(state), "||") << "Space resumes, whichever button has the focus";

  press(w.bottonDownload, Qt::Key_Right, Qt::ControlModifier);
  EXPECT_TRUE(wait_until([&] { return song() == song_of(2); })) << song();
  press(w.bottonDownload, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_TRUE(wait_until([&] { return song() == song_of(1); })) << song();

  focus(w.bottonDown);
  press(w.bottonDown, Qt::Key_Return);  // a focused button answers Return
  EXPECT_TRUE(wait_until([&] { return song() == song_of(2); })) << song();

  // In the entry these keys are the entry's own.
  focus(w.entry);
  w.entry->setText("周杰伦");
  // Position 3 is the end of the three characters, so the space is appended there and Ctrl+Left
  // has a word to go back over.
  w.entry->setCursorPosition(3);
  press(w.entry, Qt::Key_Space);
  press(w.entry, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(w.entry->text(), "周杰伦 ");
  EXPECT_EQ(pause_resume(state), "||") << "typed, not paused";
  EXPECT_EQ(song(), song_of(2)) << "a word back, not a track back";
}

TEST_F(KeyboardTest, ShiftArrowsSelectSeveralRowsAndReturnPlaysTheOneTheFocusIsOn) {
  search("周杰伦");
  Widgets& w = state.widgets;
  focus(w.text);
  // Row 1 anchors the selection. Two Shift+Downs stretch it over rows 1 to 3 and leave the focus
  // on row 3, the one Return must play.
  w.text->setCurrentRow(1);
  press(w.text, Qt::Key_Down, Qt::ShiftModifier);
  press(w.text, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(selected_rows(state), std::vector<int>({1, 2, 3}));
  press(w.text, Qt::Key_Return);
  ASSERT_TRUE(wait_until([&] { return song() == song_of(3); })) << song();
  EXPECT_EQ(state.number, 3);
}

TEST_F(KeyboardTest, ReturnPlaysTheRowTabbedIntoThatNothingSelected) {
  search("周杰伦");
  Widgets& w = state.widgets;
  focus(w.bottonDown);
  press(w.bottonDown, Qt::Key_Tab);
  ASSERT_TRUE(w.text->hasFocus());
  ASSERT_TRUE(w.text->selectedItems().isEmpty()) << "the first row has the focus frame only";
  press(w.text, Qt::Key_Return);
  ASSERT_TRUE(wait_until([&] { return song() == song_of(0); })) << song();
  EXPECT_EQ(state.number, 0);
}

TEST_F(KeyboardTest, CtrlFAndCtrlLTakeTheFocusToTheEntryWithItsTextSelected) {
  Widgets& w = state.widgets;
  w.entry->setText("陈奕迅");
  for (const int key : {Qt::Key_F, Qt::Key_L}) {
    SCOPED_TRACE(key);
    // Focus and selection are undone for each key; otherwise Ctrl+L would pass on what Ctrl+F left
    // behind.
    focus(w.text);
    w.entry->deselect();
    press(w.text, key, Qt::ControlModifier);
    EXPECT_TRUE(w.entry->hasFocus());
    EXPECT_EQ(w.entry->selectedText(), "陈奕迅");
  }
}

TEST_F(KeyboardTest, TabGoesRoundTheWindowAsItReads) {
  Widgets& w = state.widgets;
  search("周杰伦");
  double_click_row(0);  // the bar takes the focus only once there is a track
  ASSERT_TRUE(wait_until([&] { return state.position.position_bar->isEnabled(); }));
  focus(w.entry);
  // The Tab order from the entry onwards, which is focused already and so not listed.
  const QWidget* expected[] = {
      w.bottonSearch, w.bottonDownload,           w.bottonUp, w.bottonPlay, w.bottonDown,
      w.text,         state.position.position_bar};
  for (const QWidget* next : expected) {
    // The key goes to whichever widget has the focus now, so after a wrong step the walk goes on
    // from there.
    press(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next)
        << "expected " << next->objectName().toStdString() << ", got "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
  }
}

}  // namespace
}  // namespace velmo::testing_support
