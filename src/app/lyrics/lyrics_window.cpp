/*
 * Tells on_closed of an accepted close, and lets a left-button drag move the frameless window, by
 * the system's own move or else by following the pointer.
 */
#include "app/lyrics/lyrics_window.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QWindow>

namespace velmo {

LyricsWindow::LyricsWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
}

void LyricsWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && on_closed) on_closed();
}

void LyricsWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !windowFlags().testFlag(Qt::FramelessWindowHint)) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  // The window manager moves it where it can: on Wayland no other way does.
  if (windowHandle() != nullptr && windowHandle()->startSystemMove()) return;
  // Held only when no system move started. Pressed at (500, 300) with the window at (450, 280),
  // this is (50, 20); a pointer at (510, 300) then puts the window at (460, 280).
  held_at_ = event->globalPosition().toPoint() - pos();
}

void LyricsWindow::mouseMoveEvent(QMouseEvent* event) {
  if (!held_at_ || !event->buttons().testFlag(Qt::LeftButton)) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  event->accept();
  move(event->globalPosition().toPoint() - *held_at_);
}

void LyricsWindow::mouseReleaseEvent(QMouseEvent* event) {
  held_at_.reset();
  QWidget::mouseReleaseEvent(event);
}

}  // namespace velmo
