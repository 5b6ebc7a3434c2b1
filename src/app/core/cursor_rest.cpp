#include "app/core/cursor_rest.h"

#include <QApplication>
#include <QStyleHints>
#include <QTimer>

namespace velmo {

void rest_cursor_when_idle(QLineEdit* entry, std::chrono::milliseconds calm) {
  // A line edit follows changes of the flash time at once: 0 leaves its
  // cursor lit and stops its blink timer, -1 brings back the desktop's own.
  QStyleHints* hints = QGuiApplication::styleHints();
  auto* rest = new QTimer(entry);
  rest->setSingleShot(true);
  rest->setInterval(calm);
  QObject::connect(rest, &QTimer::timeout, entry, [hints] { hints->setCursorFlashTime(0); });

  const auto wake = [hints, rest] {
    hints->setCursorFlashTime(-1);
    rest->start();
  };
  QObject::connect(entry, &QLineEdit::textEdited, rest, wake);
  QObject::connect(entry, &QLineEdit::cursorPositionChanged, rest, wake);
  QObject::connect(qApp, &QApplication::focusChanged, rest, wake);
  wake();
}

}  // namespace velmo
