#include "app/core/display.h"

#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "app/core/diagnostics.h"
#include "app/core/process.h"

namespace velmo {

namespace {

QtMessageHandler qt_handler = nullptr;
// Qt's notes on the platform while it opens; the first is its own account
// of why it did not, e.g. "could not connect to display :99". Only the GUI
// thread opens the display.
std::vector<std::pair<QtMsgType, QString>> platform_notes;

void watch_platform_messages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  const bool platform_note = context.category != nullptr && QByteArray(context.category).startsWith("qt.qpa");
  if (type == QtFatalMsg) {
    const QString why = platform_notes.empty() ? message.section('\n', 0, 0) : platform_notes.front().second;
    report_failure(standard_streams(), "cannot open the display", why.toStdString());
    end_process(1);
  }
  if (platform_note) {
    platform_notes.emplace_back(type, message);
    return;  // kept for the one line, in case the platform does not open
  }
  if (qt_handler != nullptr) qt_handler(type, context, message);
}

}  // namespace

std::unique_ptr<QApplication> open_display(int& argc, char** argv) {
  qt_handler = qInstallMessageHandler(watch_platform_messages);
  auto application = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(qt_handler);
  // The platform opened after all: the notes were only notes.
  for (const auto& [type, note] : platform_notes) qt_handler(type, QMessageLogContext(), note);
  platform_notes.clear();
  return application;
}

}  // namespace velmo
