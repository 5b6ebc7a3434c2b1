#include "app/library/library_window_widgets.h"

#include <QCloseEvent>

namespace velmo {

LibraryWindow::LibraryWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
}

void LibraryWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted() && on_closed) on_closed();
}

}  // namespace velmo
