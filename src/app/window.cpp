#include "app/window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <limits>

#include "app/band/play_order.h"
#include "app/band/position.h"
#include "app/band/volume.h"
#include "app/choice/playback_handlers.h"
#include "app/core/controls.h"
#include "app/core/cursor_rest.h"
#include "app/core/handler_guard.h"
#include "app/core/settings_keeper.h"
#include "app/lyrics/lyrics_toggle.h"
#include "app/rows/row_menu.h"
#include "app/save/save.h"
#include "app/search/next_page.h"
#include "app/search/search.h"
#include "app/transport/transport.h"

namespace velmo {

namespace {

// The band below the list (y 403 to 423), the window's full width: where the
// track is on the left; the play order, the volume and the lyrics toggle on
// the right.
constexpr int kBandTop = 403;
constexpr int kBandHeight = 20;
constexpr QRect kPositionArea{2, kBandTop, 270, kBandHeight};
constexpr QRect kPlayOrderArea{276, kBandTop, 56, kBandHeight};
constexpr QRect kVolumeArea{336, kBandTop, 90, kBandHeight};
constexpr QRect kLyricsArea{430, kBandTop, 22, kBandHeight};
// Under the now-playing label, beside 下载: a save's progress.
constexpr QRect kSaveProgressArea{130, 81, 170, 13};

void build_controls(AppState& state) {
  Widgets& w = state.widgets;
  QWidget* root = w.root.get();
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
  w.text->setSelectionMode(QAbstractItemView::ExtendedSelection);
  w.text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w.text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void focus_entry(AppState& state) {
  state.widgets.entry->setFocus(Qt::ShortcutFocusReason);
  state.widgets.entry->selectAll();
}

// The entry takes Space, Ctrl+←/→ and letters for itself (Qt lets a line
// edit override shortcuts), so those act only from the list, a button or the
// band; a focused button still answers Return.
void connect_controls(AppState& state) {
  Widgets& w = state.widgets;
  QWidget* root = w.root.get();
  on_click(state, w.bottonSearch, run);
  QObject::connect(w.entry, &QLineEdit::returnPressed, root, command(state, run));
  on_click(state, w.bottonPlay, play);
  on_click(state, w.bottonUp, up_song);
  on_click(state, w.bottonDown, down_song);
  on_click(state, w.bottonDownload, download);
  follow_the_list_end(state);
  QObject::connect(w.text, &QListWidget::itemDoubleClicked, root,
                   [left_double_click = command(state, click_1)] {
                     if (QGuiApplication::mouseButtons() & Qt::LeftButton) left_double_click();
                   });
  on_key(state, root, Qt::Key_Space, play);
  on_key(state, root, Qt::CTRL | Qt::Key_Left, up_song);
  on_key(state, root, Qt::CTRL | Qt::Key_Right, down_song);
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
  start_settings_keeper(state, root);
  build_controls(state);

  // Tab goes round the window as it reads: the entry and its button, the
  // row of buttons, the list, then the band below it.
  std::vector<QWidget*> tab_order = {w.entry,      w.bottonSearch, w.bottonDownload, w.bottonUp, w.bottonPlay,
                                     w.bottonDown, w.text};
  for (const auto& room :
       {build_position(state, root, kPositionArea), build_play_order(state, root, kPlayOrderArea),
        build_volume(state, root, kVolumeArea), build_lyrics(state, root, kLyricsArea)}) {
    tab_order.insert(tab_order.end(), room.begin(), room.end());
  }
  for (std::size_t i = 1; i < tab_order.size(); ++i) QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);

  state.show_info = [root](const QString& title, const QString& message) {
    QMessageBox::information(root, title, message);
  };
  build_save(state, root, kSaveProgressArea);
  build_row_menu(state);
  connect_controls(state);
  for (QPushButton* button : root->findChildren<QPushButton*>()) button->setAutoDefault(true);
  follow_sound(state);
}

}  // namespace velmo
