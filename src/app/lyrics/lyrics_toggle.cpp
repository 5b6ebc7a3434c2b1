#include "app/lyrics/lyrics_toggle.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSize>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/core/compositing.h"
#include "app/core/controls.h"
#include "app/core/handler_guard.h"
#include "app/core/notices.h"
#include "app/core/on_screen.h"
#include "app/core/settings_keeper.h"
#include "app/core/way_out.h"
#include "app/lyrics/lyrics.h"
#include "app/lyrics/lyrics_window.h"

namespace velmo {

namespace {

const Setting<QByteArray> kGeometrySetting{"lyrics/geometry", {}};
const Setting<bool> kOnDesktopSetting{"lyrics/on_desktop", false};

// Each mode's size until the listener changes it.
constexpr QSize kWindowSize{320, 420};
constexpr QSize kBarSize{640, 96};

enum Page { kListPage = 0, kBarPage = 1 };

// Every line in a list, or, on the desktop, the current line and its
// translation on a translucent bar.
LyricsWindow* make_lyrics_window(AppState& state, QWidget* owner) {
  LyricsRoom& room = state.lyrics;
  auto* window = new LyricsWindow(owner);
  room.window = window;
  window->setObjectName("lyrics_window");
  window->setWindowTitle("歌词");
  window->setAccessibleName("歌词");
  window->setAttribute(Qt::WA_ShowWithoutActivating);  // the keys stay with the main window
  const QRect beside = owner->geometry();
  window->setGeometry(beside.right() + 17, beside.top(), kWindowSize.width(), kWindowSize.height());

  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  room.pages = new QStackedWidget(window);
  layout->addWidget(room.pages);

  room.list = add_control<QListWidget>(room.pages, "lyrics_list", 12);
  room.list->setAccessibleName("歌词");
  room.list->setSelectionMode(QAbstractItemView::SingleSelection);
  room.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  room.list->setWordWrap(true);
  room.list->setVerticalScrollMode(
      QAbstractItemView::ScrollPerPixel);  // the current line can stand in the middle
  room.list->setSpacing(4);
  room.pages->addWidget(room.list);

  room.bar = new QWidget(room.pages);
  QWidget* bar = room.bar;
  bar->setObjectName("lyrics_bar");
  bar->setAttribute(Qt::WA_StyledBackground);
  auto* lines = new QVBoxLayout(bar);
  room.line = add_label(bar, "lyrics_line", "", 20);
  room.line->setAccessibleName("当前歌词");
  room.translation = add_label(bar, "lyrics_translation", "", 13);
  room.translation->setAccessibleName("歌词翻译");
  for (QLabel* label : {room.line, room.translation}) {
    label->setAlignment(Qt::AlignCenter);
    lines->addWidget(label);
  }
  room.translation->hide();
  room.pages->addWidget(bar);
  return window;
}

// The bar's ground: see-through where the desktop composites, else an
// opaque dark one, on which its white line still shows.
void style_bar(QWidget* bar, bool translucent) {
  bar->setStyleSheet(translucent ? "#lyrics_bar { background: rgba(0, 0, 0, 150); border-radius: 10px; }"
                                   "QLabel { color: white; }"
                                 : "#lyrics_bar { background: rgb(32, 32, 32); }"
                                   "QLabel { color: white; }");
}

// Changing a window's flags hides it and makes its native window anew:
// the translucency is set before, as Qt asks, on a window that has let go
// of its native window first.
void apply_mode(AppState& state) {
  LyricsWindow* window = state.lyrics.window;
  const bool desktop = state.lyrics.on_desktop;
  const bool shown = window->isVisible();
  const QPoint place = window->pos();
  const bool translucent = desktop && desktop_composites();
  window->hide();
  window->drop_native_window();
  window->setAttribute(Qt::WA_TranslucentBackground, translucent);
  if (!translucent) window->setAttribute(Qt::WA_NoSystemBackground, false);
  style_bar(state.lyrics.bar, translucent);
  Qt::WindowFlags flags = Qt::Window;
  if (desktop) flags |= Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
  window->setWindowFlags(flags);
  state.lyrics.pages->setCurrentIndex(desktop ? kBarPage : kListPage);
  window->resize(desktop ? kBarSize : kWindowSize);
  window->move(place);
  keep_on_screen(window);
  if (shown) window->show();
}

// Places the window, still hidden, and sets its mode, as the settings keep
// them.
void restore_lyrics_window(AppState& state) {
  state.lyrics.on_desktop = take_setting(state, kOnDesktopSetting);
  apply_mode(state);
  const QByteArray geometry = take_setting(state, kGeometrySetting);
  if (!geometry.isEmpty()) state.lyrics.window->restoreGeometry(geometry);
  keep_on_screen(state.lyrics.window);
}

// Keeps the window's place, size and mode in the settings.
void remember_lyrics_window(AppState& state) {
  keep_setting(state, kGeometrySetting, state.lyrics.window->saveGeometry());
  keep_setting(state, kOnDesktopSetting, state.lyrics.on_desktop);
}

// Only L and Shift+L: the rest of the keyboard is the main window's.
void add_lyrics_keys(AppState& state, QWidget* keys_of) {
  on_key(state, keys_of, Qt::Key_L, toggle_lyrics_window);
  on_key(state, keys_of, Qt::SHIFT | Qt::Key_L, switch_lyrics_mode);
}

// The window, its widgets and their style are made when it is first asked
// for: most runs never open it, and it would cost memory in every run.
QWidget* lyrics_window(AppState& state) {
  if (state.lyrics.window != nullptr) return state.lyrics.window;
  QWidget* owner = state.lyrics.toggle->window();
  LyricsWindow* window = make_lyrics_window(state, owner);
  restore_lyrics_window(state);
  QObject::connect(state.lyrics.list, &QListWidget::itemClicked, window, [&state](QListWidgetItem* item) {
    enter(state, [&state, item] { seek_to_lyrics_line(state, state.lyrics.list->row(item)); });
  });
  window->on_closed = command(state, lyrics_window_closed);
  add_lyrics_keys(state, window);
  fill_lyrics_list(state);
  return window;
}

void open_window(AppState& state) {
  lyrics_window(state)->show();
  keep_on_screen(state.lyrics.window);  // its frame is known once it shows
  state.lyrics.toggle->setChecked(true);
  follow_lyrics_afresh(state);
}

}  // namespace

std::vector<QWidget*> build_lyrics(AppState& state, QWidget* window, const QRect& area) {
  LyricsRoom& room = state.lyrics;
  room.toggle = add_button(window, "lyrics_toggle", "词", 9);
  room.toggle->setGeometry(area);
  room.toggle->setCheckable(true);  // checked while the lyrics window is open
  room.toggle->setAccessibleName("歌词");
  room.timer = new QTimer(window);
  room.timer->setSingleShot(true);
  room.timer->setTimerType(Qt::PreciseTimer);  // the line changes within a few milliseconds of its time
  QObject::connect(room.timer, &QTimer::timeout, window, [&state] { follow_lyrics(state); });

  on_click(state, room.toggle, toggle_lyrics_window);
  // The entry keeps L for typing (a line edit overrides shortcuts of
  // printable keys).
  add_lyrics_keys(state, window);
  state.notices.chosen.push_back(ask_for_lyrics);
  state.notices.settle.push_back(follow_lyrics);
  state.notices.seeked.push_back([&state] { follow_lyrics(state); });
  // Where it stands when the player ends with it open.
  on_way_out(state, [&state] {
    if (state.lyrics.window != nullptr && state.lyrics.window->isVisible()) remember_lyrics_window(state);
  });
  return {room.toggle};
}

void toggle_lyrics_window(AppState& state) {
  guarded(state, "lyrics window failed", [&] {
    QWidget* window = state.lyrics.window;
    if (window == nullptr || !window->isVisible()) {
      open_window(state);
      return;
    }
    remember_lyrics_window(state);
    window->hide();
    state.lyrics.toggle->setChecked(false);
  });
}

void switch_lyrics_mode(AppState& state) {
  guarded(state, "lyrics window failed", [&] {
    lyrics_window(state);  // in the mode kept, before it changes
    state.lyrics.on_desktop = !state.lyrics.on_desktop;
    apply_mode(state);
    open_window(state);
    remember_lyrics_window(state);
  });
}

void lyrics_window_closed(AppState& state) {
  state.lyrics.toggle->setChecked(false);
  remember_lyrics_window(state);
}

}  // namespace velmo
