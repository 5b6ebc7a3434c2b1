// The lyrics window's own widget class, for the two things a plain widget
// cannot do: tell that the listener closed it, and follow the pointer when
// it is the frameless desktop bar, which has no title bar to drag. What it
// shows is set up in app/window.cpp and kept by app/lyrics*.cpp.
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

namespace velmo {

class LyricsWindow : public QWidget {
 public:
  // A top-level window of its own that `owner` deletes, and that never
  // keeps the player running once the main window has closed.
  explicit LyricsWindow(QWidget* owner);

  // Called once the listener has closed the window (it is then hidden).
  std::function<void()> on_closed;

  // Lets go of the native window, which the next show makes anew: one made
  // for the other mode keeps that mode's surface, and painting never
  // reaches the one Qt makes when the flags and translucency change on it.
  void drop_native_window() { destroy(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Where the pointer took hold of a frameless window, from its corner.
  std::optional<QPoint> held_at_;
};

}  // namespace velmo
