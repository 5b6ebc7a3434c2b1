// The small dialogs the library window asks the listener through: a list's
// name, a yes or no, a backup to restore, a file to export to or import from.
// Each is a function in the room (LibraryRoom::dialogs) that the window
// calls, so that tests put answers in their place and no real file dialog
// ever opens under them.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QDialog;
class QWidget;

namespace velmo {

// The word to show for `name` (trimmed), or empty when it is good.
using NameCheck = std::function<QString(const QString& name)>;

// What 导出… writes: every list as JSON, or the list shown as JSON or .m3u8.
enum class ExportKind { all_json, shown_json, shown_m3u8 };
struct ExportChoice {
  std::filesystem::path file;
  ExportKind kind = ExportKind::all_json;
};

struct LibraryDialogs {
  // A list's name (trimmed), asked with `name` filled in; none when the
  // listener gave up. A name `check` refuses keeps the dialog open with the
  // word shown.
  std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& name,
                                       const NameCheck& check)>
      ask_list_name;
  // Whether the listener agrees to `question`.
  std::function<bool(QWidget* parent, const QString& title, const QString& question)> confirm;
  // Which of the backups (shown as their dates, newest first) to restore.
  std::function<std::optional<int>(QWidget* parent, const QStringList& dates)> choose_backup;
  // Where to export to, and what; `shown` names the list shown, empty when
  // the window shows none (only every list can go then).
  std::function<std::optional<ExportChoice>(QWidget* parent, const QString& shown)> choose_export;
  // Which file to import.
  std::function<std::optional<std::filesystem::path>(QWidget* parent)> choose_import;
};

// Runs `ask` with `busy` (AppState::busy) set: a dialog open is a wait, and
// a handler called meanwhile does nothing, so boxes never nest.
template <typename Ask>
auto while_asking(bool& busy, Ask ask) {
  struct Done {
    bool& busy;
    ~Done() { busy = false; }
  } done{busy};
  busy = true;
  return ask();
}

// The real ones: modal dialogs over `parent`.
LibraryDialogs real_library_dialogs();

// The name dialog itself, not yet shown: its line edit "list_name", its word
// label "list_name_word", OK accepts only a name `check` lets through.
QDialog* make_list_name_dialog(QWidget* parent, const QString& title, const QString& name,
                               const NameCheck& check);
// The name the dialog holds, trimmed.
QString list_name_in(const QDialog* dialog);

}  // namespace velmo
