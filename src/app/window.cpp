#include "app/window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

#include "app/cursor_rest.h"
#include "app/gui_thread.h"
#include "app/handler_guard.h"
#include "app/lyrics.h"
#include "app/lyrics_toggle.h"
#include "app/lyrics_window.h"
#include "app/play_order.h"
#include "app/playback_handlers.h"
#include "app/position.h"
#include "app/save.h"
#include "app/search.h"
#include "app/settings_keeper.h"
#include "app/transport.h"
#include "app/volume.h"
#include "playback/player.h"

namespace velmo {

namespace {

// "宋体" where it is installed; elsewhere a CJK font that has the same glyphs.
QFont song_font(int points) {
  QFont font;
  font.setFamilies({"宋体", "SimSun", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  font.setPointSize(points);
  return font;
}

template <typename Widget>
Widget* add_control(QWidget* root, const char* object_name, int points) {
  auto* widget = new Widget(root);
  widget->setObjectName(object_name);
  widget->setFont(song_font(points));
  return widget;
}

QPushButton* add_button(QWidget* root, const char* object_name, const QString& text, int points) {
  auto* button = add_control<QPushButton>(root, object_name, points);
  button->setText(text);
  return button;
}

QLabel* add_label(QWidget* root, const char* object_name, const QString& text, int points) {
  auto* label = add_control<QLabel>(root, object_name, points);
  label->setTextFormat(Qt::PlainText);  // titles from the service are never markup
  label->setText(text);
  return label;
}

// A control's command: an entry point (app/handler_guard.h).
std::function<void()> command(AppState& state, void (*handler)(AppState&)) {
  return [&state, handler] { enter(state, [&state, handler] { handler(state); }); };
}

// The mute button (its speaker shows the state) and the volume bar, at x 336
// to 426 in the band.
void add_volume_controls(AppState& state, int top, int height) {
  Widgets& w = state.widgets;
  QWidget* root = w.root.get();
  w.mute_button = add_control<QPushButton>(root, "mute_button", 9);
  w.mute_button->setGeometry(336, top, 22, height);
  w.mute_button->setCheckable(true);
  w.mute_button->setFlat(true);
  w.mute_button->setAccessibleName("静音");

  w.volume_bar = add_control<QSlider>(root, "volume_bar", 9);
  w.volume_bar->setOrientation(Qt::Horizontal);
  w.volume_bar->setGeometry(360, top, 66, height);
  w.volume_bar->setRange(0, 100);
  w.volume_bar->setSingleStep(kVolumeStep);
  w.volume_bar->setPageStep(20);
  w.volume_bar->setAccessibleName("音量");
  follow_volume(state);
}

// The band below the list (y 400 to 425), the window's full width: elapsed
// time, position bar and total time on the left (x 2 to 272); the play
// order (276 to 332), the volume (336 to 426) and the lyrics toggle (430 to
// 452) on the right.
void add_position_band(AppState& state) {
  Widgets& w = state.widgets;
  QWidget* root = w.root.get();
  constexpr int kTop = 403;
  constexpr int kHeight = 20;
  constexpr int kPoints = 9;  // the digits of "0:00:00" fit 46 px

  w.elapsed_time = add_label(root, "elapsed_time", "--:--", kPoints);
  w.elapsed_time->setGeometry(2, kTop, 46, kHeight);
  w.elapsed_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  w.elapsed_time->setAccessibleName("已播放");

  w.position_bar = add_control<QSlider>(root, "position_bar", kPoints);
  w.position_bar->setOrientation(Qt::Horizontal);
  w.position_bar->setGeometry(52, kTop, 170, kHeight);
  w.position_bar->setRange(0, 0);
  w.position_bar->setSingleStep(static_cast<int>(std::chrono::milliseconds(kSeekStep).count()));
  w.position_bar->setPageStep(30'000);
  w.position_bar->setEnabled(false);
  w.position_bar->setAccessibleName("播放进度");

  w.total_time = add_label(root, "total_time", "--:--", kPoints);
  w.total_time->setGeometry(226, kTop, 46, kHeight);
  w.total_time->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  w.total_time->setAccessibleName("总时长");

  w.position_timer = new QTimer(root);  // its step is follow_position's

  w.play_order = add_control<QPushButton>(root, "play_order", kPoints);
  w.play_order->setGeometry(276, kTop, 56, kHeight);
  w.play_order->setFlat(true);
  show_play_order(state);

  add_volume_controls(state, kTop, kHeight);

  w.lyrics_toggle = add_button(root, "lyrics_toggle", "词", kPoints);
  w.lyrics_toggle->setGeometry(430, kTop, 22, kHeight);
  w.lyrics_toggle->setCheckable(true);  // checked while the lyrics window is open
  w.lyrics_toggle->setAccessibleName("歌词");
}

// The sound changes on other threads (a track starts or reaches its end):
// the play order, the band and the desktop's media controls follow on the
// GUI thread, for as long as the state lives.
void follow_sound(AppState& state) {
  player::on_sound_change([owner = std::weak_ptr(state.self)] {
    post_to_gui_thread([owner] {
      const std::shared_ptr<AppState*> alive = owner.lock();
      if (!alive) return;
      AppState& state = **alive;
      go_on_at_end(state);
      follow_position(state);
      if (state.on_sound_change) state.on_sound_change();
    });
  });
}

// A window of its own beside the main one: every line in a list, or, on the
// desktop, the current line and its translation on a translucent bar.
LyricsWindow* add_lyrics_window(AppState& state) {
  Widgets& w = state.widgets;
  auto* window = new LyricsWindow(w.root.get());
  w.lyrics_window = window;
  window->setObjectName("lyrics_window");
  window->setWindowTitle("歌词");
  window->setAccessibleName("歌词");
  window->setAttribute(Qt::WA_ShowWithoutActivating);  // the keys stay with the main window
  window->setGeometry(500 + 455 + 16, 100, 320, 420);  // beside the main window

  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  w.lyrics_pages = new QStackedWidget(window);
  layout->addWidget(w.lyrics_pages);

  w.lyrics_list = add_control<QListWidget>(w.lyrics_pages, "lyrics_list", 12);
  w.lyrics_list->setAccessibleName("歌词");
  w.lyrics_list->setSelectionMode(QAbstractItemView::SingleSelection);
  w.lyrics_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w.lyrics_list->setWordWrap(true);
  w.lyrics_list->setVerticalScrollMode(
      QAbstractItemView::ScrollPerPixel);  // the current line can stand in the middle
  w.lyrics_list->setSpacing(4);
  w.lyrics_pages->addWidget(w.lyrics_list);

  auto* bar = new QWidget(w.lyrics_pages);
  bar->setObjectName("lyrics_bar");
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(
      "#lyrics_bar { background: rgba(0, 0, 0, 150); border-radius: 10px; }"
      "QLabel { color: white; }");
  auto* lines = new QVBoxLayout(bar);
  w.lyrics_line = add_label(bar, "lyrics_line", "", 20);
  w.lyrics_line->setAccessibleName("当前歌词");
  w.lyrics_translation = add_label(bar, "lyrics_translation", "", 13);
  w.lyrics_translation->setAccessibleName("歌词翻译");
  for (QLabel* label : {w.lyrics_line, w.lyrics_translation}) {
    label->setAlignment(Qt::AlignCenter);
    lines->addWidget(label);
  }
  w.lyrics_translation->hide();
  w.lyrics_pages->addWidget(bar);
  return window;
}

void connect_lyrics(AppState& state, LyricsWindow* window) {
  Widgets& w = state.widgets;
  QWidget* root = w.root.get();
  QObject::connect(w.lyrics_toggle, &QPushButton::clicked, root, command(state, toggle_lyrics_window));
  QObject::connect(w.lyrics_list, &QListWidget::itemClicked, root, [&state](QListWidgetItem* item) {
    enter(state, [&state, item] { seek_to_lyrics_line(state, state.widgets.lyrics_list->row(item)); });
  });
  window->on_closed = command(state, lyrics_window_closed);
  // Where it stands when the player ends with it open.
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, root, [&state] {
    if (state.widgets.lyrics_window->isVisible()) remember_lyrics_window(state);
  });
  // The entry keeps L for typing (a line edit overrides shortcuts of
  // printable keys). Only L and Shift+L: the rest of the keyboard is the
  // main window's.
  for (QWidget* keys_of : {root, w.lyrics_window}) {
    QObject::connect(new QShortcut(Qt::Key_L, keys_of), &QShortcut::activated, keys_of,
                     command(state, toggle_lyrics_window));
    QObject::connect(new QShortcut(Qt::SHIFT | Qt::Key_L, keys_of), &QShortcut::activated, keys_of,
                     command(state, switch_lyrics_mode));
  }
}

// The bar seeks when its knob is let go, and at once for a click beside
// the knob (to the place clicked, not a page further), a key or the wheel.
void connect_position_bar(AppState& state) {
  QSlider* bar = state.widgets.position_bar;
  const auto seek = command(state, seek_to_bar);
  QObject::connect(bar, &QSlider::sliderReleased, bar, seek);
  QObject::connect(bar, &QSlider::actionTriggered, bar, [bar, seek](int action) {
    if (action == QAbstractSlider::SliderMove) return;  // a drag: seeks when released
    const bool clicked =
        action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub;
    if (clicked && QGuiApplication::mouseButtons() != Qt::NoButton) {
      const int x = bar->mapFromGlobal(QCursor::pos()).x();
      bar->setSliderPosition(
          QStyle::sliderValueFromPosition(bar->minimum(), bar->maximum(), x, bar->width()));
    }
    seek();
  });
}

void on_key(AppState& state, QWidget* where, const QKeySequence& keys, void (*handler)(AppState&)) {
  QObject::connect(new QShortcut(keys, where), &QShortcut::activated, where, command(state, handler));
}

void focus_entry(AppState& state) {
  state.widgets.entry->setFocus(Qt::ShortcutFocusReason);
  state.widgets.entry->selectAll();
}

// The entry takes Space, ←, →, Ctrl+←/→ and letters for itself (Qt lets a line
// edit override shortcuts), so those act only from the list, a button or the
// bar; a focused button still answers Return.
void connect_keys(AppState& state) {
  Widgets& w = state.widgets;
  QWidget* root = w.root.get();
  on_key(state, root, Qt::Key_Space, play);
  on_key(state, root, Qt::CTRL | Qt::Key_Left, up_song);
  on_key(state, root, Qt::CTRL | Qt::Key_Right, down_song);
  on_key(state, root, Qt::Key_Left, seek_back);
  on_key(state, root, Qt::Key_Right, seek_forward);
  // ↑ and ↓ alone stay the list's; the entry takes M as a letter typed.
  on_key(state, root, Qt::CTRL | Qt::Key_Up, volume_up);
  on_key(state, root, Qt::CTRL | Qt::Key_Down, volume_down);
  on_key(state, root, Qt::Key_M, toggle_mute);
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_L)}) {
    QObject::connect(new QShortcut(keys, root), &QShortcut::activated, root,
                     [&state] { focus_entry(state); });
  }
  // Return on a row plays it, as a double-click does.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* on_row = new QShortcut(key, w.text);
    on_row->setContext(Qt::WidgetShortcut);
    QObject::connect(on_row, &QShortcut::activated, root, command(state, click_1));
  }
  for (QPushButton* button : root->findChildren<QPushButton*>()) button->setAutoDefault(true);
}

// Tab goes round the window as it reads: the entry and its button, the row of
// buttons, the list, then the band below it.
void set_tab_order(AppState& state) {
  Widgets& w = state.widgets;
  QWidget* const order[] = {w.entry,      w.bottonSearch, w.bottonDownload, w.bottonUp,
                            w.bottonPlay, w.bottonDown,   w.text,           w.position_bar,
                            w.play_order, w.mute_button,  w.volume_bar};
  for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

}  // namespace

void build_window(AppState& state) {
  Widgets& w = state.widgets;
  w.root = std::make_unique<QWidget>();
  QWidget* root = w.root.get();
  root->setObjectName("root");
  root->setWindowTitle("Velmo_music播放器v1.2");
  root->setGeometry(500, 100, 455, 425);
  root->setFixedSize(455, 425);

  w.label = add_label(root, "label", "输入歌名或歌手", 16);
  w.label->move(10, 10);
  w.label->adjustSize();

  w.entry = add_control<QLineEdit>(root, "entry", 15);
  w.entry->setGeometry(170, 10, 200, 30);
  // The text goes to the service as it is: no cut at Qt's default 32767.
  w.entry->setMaxLength(std::numeric_limits<int>::max());
  w.entry->setAccessibleName(w.label->text());
  w.label->setBuddy(w.entry);
  rest_cursor_when_idle(w.entry);

  w.bottonSearch = add_button(root, "bottonSearch", "搜索", 15);
  w.bottonSearch->setGeometry(380, 8, 70, 33);
  w.bottonSearch->setAccessibleName("搜索");

  w.bottonPlay = add_button(root, "bottonPlay", "▶", 15);
  w.bottonPlay->setGeometry(351, 58, 35, 30);
  w.bottonPlay->setAccessibleName("播放");  // follows the text (set_pause_resume)

  w.bottonUp = add_button(root, "bottonUp", "|◀", 15);
  w.bottonUp->setGeometry(306, 58, 35, 30);
  w.bottonUp->setAccessibleName("上一首");

  w.bottonDown = add_button(root, "bottonDown", "▶|", 15);
  w.bottonDown->setGeometry(396, 58, 35, 30);
  w.bottonDown->setAccessibleName("下一首");

  w.text_now_song = add_label(root, "text_now_song", "", 8);
  QPalette red = w.text_now_song->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  w.text_now_song->setPalette(red);
  w.text_now_song->move(130, 65);
  w.text_now_song->adjustSize();

  w.bottonDownload = add_button(root, "bottonDownload", "下  载", 15);
  w.bottonDownload->move(30, 58);
  w.bottonDownload->adjustSize();
  w.bottonDownload->setAccessibleName("下载");  // its text is spaced out for the eye

  w.text = add_control<QListWidget>(root, "text", 15);
  w.text->setGeometry(30, 100, 400, 300);
  w.text->setSelectionMode(QAbstractItemView::SingleSelection);
  w.text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w.text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  add_position_band(state);
  // What the listener sets is written when this fires (app/settings_keeper.h).
  w.settings_timer = new QTimer(root);
  w.settings_timer->setSingleShot(true);
  LyricsWindow* lyrics_window = add_lyrics_window(state);

  state.show_info = [root](const QString& title, const QString& message) {
    QMessageBox::information(root, title, message);
  };

  QObject::connect(w.bottonSearch, &QPushButton::clicked, root, command(state, run));
  QObject::connect(w.entry, &QLineEdit::returnPressed, root, command(state, run));
  QObject::connect(w.bottonPlay, &QPushButton::clicked, root, command(state, play));
  QObject::connect(w.bottonUp, &QPushButton::clicked, root, command(state, up_song));
  QObject::connect(w.bottonDown, &QPushButton::clicked, root, command(state, down_song));
  QObject::connect(w.bottonDownload, &QPushButton::clicked, root, command(state, download));
  QObject::connect(w.text, &QListWidget::itemDoubleClicked, root,
                   [left_double_click = command(state, click_1)] {
                     if (QGuiApplication::mouseButtons() & Qt::LeftButton) left_double_click();
                   });
  QObject::connect(w.play_order, &QPushButton::clicked, root, command(state, cycle_play_order));
  connect_position_bar(state);
  connect_lyrics(state, lyrics_window);
  QObject::connect(w.position_timer, &QTimer::timeout, root, [&state] { follow_position(state); });
  connect_keys(state);
  set_tab_order(state);
  follow_sound(state);

  // A click toggles the button's own check; the handler decides it.
  QObject::connect(w.mute_button, &QPushButton::clicked, root, command(state, toggle_mute));
  QObject::connect(w.volume_bar, &QSlider::valueChanged, root, command(state, volume_to_bar));
  QObject::connect(w.settings_timer, &QTimer::timeout, root, [&state] { keep_settings(state); });
}

}  // namespace velmo
