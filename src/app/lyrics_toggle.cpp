#include "app/lyrics_toggle.h"

#include <QPushButton>
#include <QSize>
#include <QStackedWidget>
#include <QWidget>

#include "app/handler_guard.h"
#include "app/listener_settings.h"
#include "app/lyrics.h"
#include "app/position.h"
#include "app/settings_keeper.h"

namespace velmo {

namespace {

// Each mode's size until the listener changes it.
constexpr QSize kWindowSize{320, 420};
constexpr QSize kBarSize{640, 96};

enum Page { kListPage = 0, kBarPage = 1 };

// Changing a window's flags hides it and makes its native window anew:
// the translucency is set before, as Qt asks.
void apply_mode(AppState& state) {
  QWidget* window = state.widgets.lyrics_window;
  const bool desktop = state.lyrics.on_desktop;
  const bool shown = window->isVisible();
  const QPoint place = window->pos();
  window->setAttribute(Qt::WA_TranslucentBackground, desktop);
  if (!desktop) window->setAttribute(Qt::WA_NoSystemBackground, false);
  Qt::WindowFlags flags = Qt::Window;
  if (desktop) flags |= Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  window->setWindowFlags(flags);
  state.widgets.lyrics_pages->setCurrentIndex(desktop ? kBarPage : kListPage);
  window->resize(desktop ? kBarSize : kWindowSize);
  window->move(place);
  if (shown) window->show();
}

void open_window(AppState& state) {
  state.widgets.lyrics_window->show();
  state.widgets.lyrics_toggle->setChecked(true);
  follow_lyrics_afresh(state);
  follow_position(state);  // its timer takes the lyrics' shorter step from now
}

}  // namespace

void toggle_lyrics_window(AppState& state) {
  guarded(state, "lyrics window failed", [&] {
    QWidget* window = state.widgets.lyrics_window;
    if (!window->isVisible()) {
      open_window(state);
      return;
    }
    remember_lyrics_window(state);
    window->hide();
    state.widgets.lyrics_toggle->setChecked(false);
  });
}

void switch_lyrics_mode(AppState& state) {
  guarded(state, "lyrics window failed", [&] {
    state.lyrics.on_desktop = !state.lyrics.on_desktop;
    apply_mode(state);
    open_window(state);
    remember_lyrics_window(state);
  });
}

void lyrics_window_closed(AppState& state) {
  state.widgets.lyrics_toggle->setChecked(false);
  remember_lyrics_window(state);
}

void restore_lyrics_window(AppState& state) {
  const ListenerSettings& kept = state.listener;
  state.lyrics.on_desktop = kept.lyrics_on_desktop;
  apply_mode(state);
  if (!kept.lyrics_geometry.isEmpty()) state.widgets.lyrics_window->restoreGeometry(kept.lyrics_geometry);
}

// Written at once: the window moves seldom, and this may run as the
// player quits.
void remember_lyrics_window(AppState& state) {
  state.listener.lyrics_geometry = state.widgets.lyrics_window->saveGeometry();
  state.listener.lyrics_on_desktop = state.lyrics.on_desktop;
  keep_settings(state);
}

}  // namespace velmo
