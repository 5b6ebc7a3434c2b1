/*
 * Reports an accepted close through on_closed, and unhooks the child objects at teardown.
 */
#include "app/library/library_window_widgets.h"

#include <QCloseEvent>

namespace velmo {

LibraryWindow::LibraryWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setAttribute(Qt::WA_QuitOnClose, false);
}

LibraryWindow::~LibraryWindow() {
  for (QObject* control : findChildren<QObject*>()) QObject::disconnect(control, nullptr, this, nullptr);
}

void LibraryWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // Checked after the base handler, so an ignored close is not reported.
  if (event->isAccepted() && on_closed) on_closed();
}

}  // namespace velmo
