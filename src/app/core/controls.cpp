/*
 * Makes the fonts, buttons and labels and ties clicks and shortcuts to handlers. Both kinds of
 * connection wrap their handler with command(), which passes it through enter() instead of calling
 * it directly.
 */
#include "app/core/controls.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "app/core/handler_guard.h"

namespace velmo {

QFont song_font(int points) {
  QFont font;
  font.setFamilies(
      {"宋体", "SimSun", "Microsoft YaHei", "微软雅黑", "WenQuanYi Micro Hei", "Noto Sans CJK SC"});
  font.setPointSize(points);
  return font;
}

QPushButton* add_button(QWidget* parent, const char* object_name, const QString& text, int points) {
  auto* button = add_control<QPushButton>(parent, object_name, points);
  button->setText(text);
  return button;
}

QLabel* add_label(QWidget* parent, const char* object_name, const QString& text, int points) {
  auto* label = add_control<QLabel>(parent, object_name, points);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

std::function<void()> command(AppState& state, void (*handler)(AppState&)) {
  // Holds the state by reference, so the state must outlive every connection that keeps this
  // function; the handler pointer is copied.
  return [&state, handler] { enter(state, [&state, handler] { handler(state); }); };
}

void on_click(AppState& state, QPushButton* button, void (*handler)(AppState&)) {
  QObject::connect(button, &QPushButton::clicked, button, command(state, handler));
}

void on_key(AppState& state, QWidget* where, const QKeySequence& keys, void (*handler)(AppState&)) {
  // The shortcut is a child of `where` and is deleted with it.
  QObject::connect(new QShortcut(keys, where), &QShortcut::activated, where, command(state, handler));
}

}  // namespace velmo
