#include "app/display_guard.h"

#include <QString>
#include <string>

#include "app/diagnostics.h"
#include "app/process.h"

namespace velmo {

namespace {

QtMessageHandler qt_handler = nullptr;
// Qt's own account of why the platform did not open, e.g. "could not
// connect to display :99". Only the GUI thread opens the display.
QString failure_reason;

void watch_platform_messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool platform_note = context.category != nullptr && QByteArray(context.category).startsWith("qt.qpa");
  if (type == QtFatalMsg) {
    const QString why = failure_reason.isEmpty() ? message.section('\n', 0, 0) : failure_reason;
    report_failure(standard_streams(), "cannot open the display", why.toStdString());
    end_process(1);
  }
  if (platform_note && type == QtWarningMsg && failure_reason.isEmpty()) {
    failure_reason = message;
    return;  // kept for the one line, in case the platform does not open
  }
  if (qt_handler != nullptr) qt_handler(type, context, message);
}

}  // namespace

std::unique_ptr<QApplication> open_display(int& argc, char** argv) {
  qt_handler = qInstallMessageHandler(watch_platform_messages);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(qt_handler);
  if (!failure_reason.isEmpty()) {
    // The platform opened after all: the note was only a note.
    qt_handler(QtWarningMsg, QMessageLogContext(), failure_reason);
  }
  return application;
}

}  // namespace velmo
