// The lyrics window without sound: the toggle in the band, L and Shift+L,
// its two modes, and where it stands across runs.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <functional>

#include "app/core/compositing.h"
#include "app/core/settings_file.h"
#include "app/core/settings_keeper.h"
#include "app/core/way_out.h"
#include "app/lyrics/lyrics_toggle.h"
#include "app/lyrics/lyrics_window.h"
#include "app/window.h"
#include "player_fixture.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

class LyricsWindowTest : public PlayerTest {
 protected:
  QWidget* window() const { return state.lyrics.window; }
  // Frameless on top; see-through only where the desktop composites (the
  // tests' offscreen platform does not).
  bool on_desktop() const {
    return window()->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
           window()->testAttribute(Qt::WA_TranslucentBackground) == desktop_composites() &&
           state.lyrics.pages->currentIndex() == 1;
  }
  bool as_window() const {
    return !window()->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           !window()->testAttribute(Qt::WA_TranslucentBackground) && state.lyrics.pages->currentIndex() == 0;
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
  QPushButton* toggle = state.lyrics.toggle;
  EXPECT_EQ(toggle->geometry(), QRect(430, 403, 22, 20));
  EXPECT_EQ(toggle->text(), "词");
  EXPECT_EQ(toggle->accessibleName(), "歌词");
  EXPECT_EQ(window(), nullptr) << "made when first opened";

  click(toggle);
  ASSERT_NE(window(), nullptr);
  EXPECT_EQ(state.lyrics.list->accessibleName(), "歌词");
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
  const auto lyrics_list = [this]() -> QWidget* { return state.lyrics.list; };  // made by the first L
  const struct {
    QWidget* focus;  // none: the lyrics window's list
    Qt::KeyboardModifiers modifiers;
    bool shown;
    bool desktop;
  } presses[] = {
      {state.widgets.text, Qt::NoModifier, true, false},           // L opens
      {state.widgets.text, Qt::ShiftModifier, true, true},         // Shift+L: the desktop bar
      {state.widgets.entry, Qt::NoModifier, true, true},           // typed
      {state.widgets.entry, Qt::ShiftModifier, true, true},        // typed
      {state.widgets.bottonPlay, Qt::ShiftModifier, true, false},  // the window again
      {nullptr, Qt::ShiftModifier, true, true},                    // the keys of the lyrics window
      {state.widgets.text, Qt::NoModifier, false, true},           // L closes; the mode stays
  };
  for (const auto& p : presses) {
    QWidget* focus = p.focus != nullptr ? p.focus : lyrics_list();
    SCOPED_TRACE(focus->objectName().toStdString() + (p.modifiers == Qt::NoModifier ? " L" : " Shift+L"));
    press(focus, p.modifiers);
    EXPECT_EQ(window()->isVisible(), p.shown);
    EXPECT_EQ(state.lyrics.toggle->isChecked(), p.shown);
    EXPECT_TRUE(p.desktop ? on_desktop() : as_window());
  }
  EXPECT_EQ(state.widgets.entry->text(), "lL");
}

// What the window's own native window shows, as the screen has it: not the
// widgets rendered afresh (QWidget::grab), which would paint even where the
// window never does.
QImage as_shown(QWidget* window) {
  QApplication::processEvents();
  return window->screen()->grabWindow(window->winId()).toImage();
}

// Pixels of the bar's line (white) on its ground (dark).
bool shows_a_light_line_on_dark(const QImage& image) {
  int light = 0;
  int dark = 0;
  for (int y = 0; y < image.height(); y += 2) {
    for (int x = 0; x < image.width(); x += 2) {
      const QColor pixel = image.pixelColor(x, y);
      if (pixel.alpha() < 128) continue;
      if (pixel.lightness() > 200) ++light;
      if (pixel.lightness() < 80) ++dark;
    }
  }
  return light > 20 && dark > image.width() * image.height() / 16;
}

TEST_F(LyricsWindowTest, TheBarPaintsItsLineWhicheverWayItWasReached) {
  const struct {
    const char* way;
    std::function<void()> step;
    bool bar;
  } ways[] = {
      {"L", [this] { click(state.lyrics.toggle); }, false},
      {"then Shift+L", [this] { switch_lyrics_mode(state); }, true},
      {"back", [this] { switch_lyrics_mode(state); }, false},
      {"and again", [this] { switch_lyrics_mode(state); }, true},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    w.step();
    state.lyrics.line->setText("一行歌词 A line");  // as a track's current line
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    ASSERT_TRUE(wait_until([&] { return shows_a_light_line_on_dark(as_shown(window())) == w.bar; }, 2s))
        << (w.bar ? "no line shows on the bar" : "the window shows as a bar");
    EXPECT_TRUE(window()->screen()->availableGeometry().contains(window()->geometry()))
        << "on the screen, whatever stands beside the main window";
  }
}

TEST_F(LyricsWindowTest, TheDesktopBarIsDraggedByItsBody) {
  click(state.lyrics.toggle);
  switch_lyrics_mode(state);
  ASSERT_TRUE(on_desktop());
  const QPoint before = window()->pos();
  QLabel* line = state.lyrics.line;
  const QPoint grip = line->rect().center();
  QTest::mousePress(line, Qt::LeftButton, {}, grip);
  QTest::mouseMove(line, grip + QPoint(50, 30));
  // Points are relative to the label, which travels with the window. Once the move has shifted the
  // window by (50, 30), this same point lies (100, 60) from the grip on the screen, yet the shift
  // may count only once.
  QTest::mouseRelease(line, Qt::LeftButton, {}, grip + QPoint(50, 30));
  EXPECT_EQ(window()->pos(), before + QPoint(50, 30));
}

TEST_F(LyricsWindowTest, PlaceSizeAndModeAreKeptAcrossRunsBesideTheOtherSettings) {
  const std::filesystem::path file = home / "config/velmo/settings.ini";
  const auto kept = [&] { return read_settings(file, output.sink()).values; };
  ASSERT_TRUE(write_settings(file, {{"volume", 40}, {"play_order", "shuffle"}}, output.sink()));
  open_settings(state, file);  // as at start-up

  click(state.lyrics.toggle);
  window()->setGeometry(60, 50, 300, 400);  // on the offscreen screen, which restoring keeps it to
  const QRect placed = window()->geometry();
  click(state.lyrics.toggle);  // closed: kept
  ASSERT_TRUE(wait_until([&] { return kept().contains("lyrics/geometry"); }, 3s));
  EXPECT_EQ(kept()["volume"].toInt(), 40) << "the rest of the file stays";
  EXPECT_EQ(kept()["play_order"].toString(), "shuffle");
  EXPECT_EQ(kept()["lyrics/on_desktop"].toString(), "false");

  // The next run.
  AppState next(state.client, state.folders);
  open_settings(next, file);
  build_window(next);
  EXPECT_EQ(next.lyrics.window, nullptr) << "not opened: only its place, size and mode are kept";
  toggle_lyrics_window(next);
  ASSERT_NE(next.lyrics.window, nullptr);
  EXPECT_EQ(next.lyrics.window->geometry(), placed);
  EXPECT_FALSE(next.lyrics.window->windowFlags().testFlag(Qt::FramelessWindowHint));

  switch_lyrics_mode(next);
  take_way_out(next);  // the run ends: what is still to be written is written
  EXPECT_EQ(kept()["lyrics/on_desktop"].toString(), "true");
  AppState third(state.client, state.folders);
  open_settings(third, file);
  build_window(third);
  toggle_lyrics_window(third);
  ASSERT_NE(third.lyrics.window, nullptr);
  EXPECT_TRUE(third.lyrics.window->windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_EQ(third.lyrics.pages->currentIndex(), 1);
  EXPECT_EQ(kept()["volume"].toInt(), 40);
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

}  // namespace
}  // namespace velmo::testing_support
