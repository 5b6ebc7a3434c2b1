// The small kit every room builds its controls with: the window's font, a
// control made with its object name, and a command or key that runs a
// handler as an entry point (app/core/handler_guard.h).
#pragma once

#include <QFont>
#include <QKeySequence>
#include <QString>
#include <QWidget>
#include <functional>

#include "app/core/app_state.h"

class QLabel;
class QPushButton;

namespace velmo {

// "宋体" where it is installed; elsewhere a CJK font that has the same glyphs:
// Microsoft YaHei on Windows, WenQuanYi or Noto on Linux (and under Wine).
QFont song_font(int points);

template <typename Widget>
Widget* add_control(QWidget* parent, const char* object_name, int points) {
  auto* widget = new Widget(parent);
  widget->setObjectName(object_name);
  widget->setFont(song_font(points));
  return widget;
}

QPushButton* add_button(QWidget* parent, const char* object_name, const QString& text, int points);

// Shows its text as plain text: titles from the service are never markup.
QLabel* add_label(QWidget* parent, const char* object_name, const QString& text, int points);

// A control's command: runs `handler` as an entry point.
std::function<void()> command(AppState& state, void (*handler)(AppState&));

// A click on `button` runs `handler` as an entry point.
void on_click(AppState& state, QPushButton* button, void (*handler)(AppState&));

// `keys` anywhere in `where`'s window run `handler` as an entry point.
void on_key(AppState& state, QWidget* where, const QKeySequence& keys, void (*handler)(AppState&));

}  // namespace velmo
