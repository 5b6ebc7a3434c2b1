/*
 * Shifts a window, without resizing it, to bring its frame within the screen's available area.
 */
#include "app/core/on_screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velmo {

void keep_on_screen(QWidget* window) {
  const QScreen* screen = QGuiApplication::screenAt(window->geometry().center());
  if (screen == nullptr)
    screen = window->parentWidget() != nullptr ? window->parentWidget()->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QRect frame = window->frameGeometry();
  QRect place = frame;
  if (place.right() > area.right()) place.moveRight(area.right());
  if (place.bottom() > area.bottom()) place.moveBottom(area.bottom());
  // Left and top come last, so they win when the frame exceeds the area: 1200 wide at 0 on pixels
  // 0 to 999, it goes to -200, then back to 0.
  if (place.left() < area.left()) place.moveLeft(area.left());
  if (place.top() < area.top()) place.moveTop(area.top());
  if (place != frame) window->move(window->pos() + (place.topLeft() - frame.topLeft()));
}

}  // namespace velmo
