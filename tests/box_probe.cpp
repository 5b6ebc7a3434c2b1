// The real player with nothing chosen, counting its information boxes: it
// writes "boxes <n>" on standard output whenever the most boxes open at one
// time grows, so that a test driving it from outside sees whether boxes
// pile up.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "app/core/app_state.h"
#include "app/core/diagnostics.h"
#include "app/startup.h"

namespace {

int open_boxes() {
  int boxes = 0;
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && qobject_cast<const QMessageBox*>(widget) != nullptr) ++boxes;
  }
  return boxes;
}

}  // namespace

int main(int argc, char** argv) {
  return velmo::run_player(argc, argv, [](velmo::AppState& state) {
    // A timer fires inside a box's own event loop too.
    auto* watch = new QTimer(state.widgets.root.get());
    QObject::connect(watch, &QTimer::timeout, [&state, most = 0]() mutable {
      const int now = open_boxes();
      if (now <= most) return;
      most = now;
      velmo::diagnostic_line(state.diagnostics, {"boxes", std::to_string(most)});
    });
    watch->start(5);
  });
}
