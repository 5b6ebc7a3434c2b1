#include "app/window.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <limits>

#include "app/cursor_rest.h"
#include "app/handler_guard.h"
#include "app/playback_handlers.h"
#include "app/save.h"
#include "app/search.h"
#include "app/transport.h"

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

  w.bottonPlay = add_button(root, "bottonPlay", "▶", 15);
  w.bottonPlay->setGeometry(351, 58, 35, 30);

  w.bottonUp = add_button(root, "bottonUp", "|◀", 15);
  w.bottonUp->setGeometry(306, 58, 35, 30);

  w.bottonDown = add_button(root, "bottonDown", "▶|", 15);
  w.bottonDown->setGeometry(396, 58, 35, 30);

  w.text_now_song = add_label(root, "text_now_song", "", 8);
  QPalette red = w.text_now_song->palette();
  red.setColor(QPalette::WindowText, Qt::red);
  w.text_now_song->setPalette(red);
  w.text_now_song->move(130, 65);
  w.text_now_song->adjustSize();

  w.bottonDownload = add_button(root, "bottonDownload", "下  载", 15);
  w.bottonDownload->move(30, 58);
  w.bottonDownload->adjustSize();

  w.text = add_control<QListWidget>(root, "text", 15);
  w.text->setGeometry(30, 100, 400, 300);
  w.text->setSelectionMode(QAbstractItemView::SingleSelection);
  w.text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  w.text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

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
}

}  // namespace velmo
