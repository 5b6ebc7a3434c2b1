/*
 * Carries out the restore, export and import commands of the library window. Each asks through the
 * room's dialogs with busy set, stops quietly if the listener backs out, and then works on the
 * store. Where a file or a restore fails, the listener gets a short box and the detailed cause is
 * thrown on to the guarded call around the handler. File access goes through two helpers that
 * throw on failure, so the handlers need no error codes.
 */
#include "app/library/library_files.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <chrono>
#include <stdexcept>

#include "app/core/handler_guard.h"
#include "app/library/library_actions.h"
#include "app/library/library_room.h"
#include "app/library/library_window_widgets.h"

namespace velmo {

namespace {

// Milliseconds since the epoch, shown in local time down to the minute.
QString date_of(library::Clock::time_point taken) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(taken.time_since_epoch());
  return QDateTime::fromMSecsSinceEpoch(ms.count()).toString("yyyy-MM-dd hh:mm");
}

QString file_name(const std::filesystem::path& file) { return QString::fromStdU16String(file.u16string()); }

void write_file(const std::filesystem::path& file, const std::string& text) {
  // QSaveFile writes to a temporary file and puts it in the target's place at commit(). If
  // opening, writing or committing fails, an existing file keeps its old content. The steps are
  // joined by ||, so the error string belongs to the first that failed.
  QSaveFile out(file_name(file));
  if (!out.open(QIODevice::WriteOnly) ||
      out.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !out.commit())
    throw std::runtime_error(out.errorString().toStdString());
}

std::string read_bounded(const std::filesystem::path& file) {
  QFile in(file_name(file));
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error(in.errorString().toStdString());
  // Asks for one byte more than the limit: a file of exactly 8388608 bytes passes, while a larger
  // one shows itself by the 8388609th byte without being read whole.
  const QByteArray bytes = in.read(kImportMaxBytes + 1);
  if (bytes.size() > kImportMaxBytes) throw std::runtime_error("the file is larger than 8 MiB");
  // A failed read also returns bytes, perhaps none, so without this check a broken read would pass
  // for a short file.
  if (in.error() != QFileDevice::NoError) throw std::runtime_error(in.errorString().toStdString());
  return bytes.toStdString();
}

}  // namespace

void restore_from_backup(AppState& state) {
  guarded(state, "cannot restore the backup", [&] {
    if (!library_writable(state)) return;
    LibraryRoom& room = state.library;
    const std::vector<library::BackupInfo> backups = room.store->backups();
    if (backups.empty()) {
      inform(state, "恢复备份", "还没有备份");
      return;
    }
    QStringList dates;
    // One date per backup in the same order, so the index chosen serves both `dates` and
    // `backups`.
    for (const library::BackupInfo& backup : backups) dates << date_of(backup.taken);
    const std::optional<int> chosen =
        while_asking(state.busy, [&] { return room.dialogs.choose_backup(room.window, dates); });
    // The index comes from a replaceable dialog function, so its range is checked before it is
    // used on either list.
    if (!chosen || *chosen < 0 || static_cast<std::size_t>(*chosen) >= backups.size()) return;
    const QString question = QString("用 %1 的备份替换现在的音乐库？").arg(dates[*chosen]);
    if (!while_asking(state.busy, [&] { return room.dialogs.confirm(room.window, "恢复备份", question); }))
      return;
    // An empty string means the restore worked; otherwise it is the reason, which is thrown while
    // the box keeps to plain words.
    const std::string why = restore_backup(state, backups[static_cast<std::size_t>(*chosen)].file);
    if (!why.empty()) {
      inform(state, "恢复备份", "未能恢复备份");
      throw std::runtime_error(why);
    }
  });
}

void export_lists(AppState& state) {
  guarded(state, "export failed", [&] {
    LibraryRoom& room = state.library;
    // Exporting needs an open library but not a writable one, so lists can still be taken out of a
    // read-only library.
    if (room.store == nullptr) return;
    const library::ListId shown = shown_list(state);
    // Stays empty unless a list known to the room is shown. An own list goes by its name, the
    // others by a general word. The dialog offers the shown-list kinds on a name that is not
    // empty, and the switch below checks the same thing again.
    QString shown_name;
    if (shown > 0) {
      for (const library::ListInfo& info : room.lists) {
        if (info.id == shown)
          shown_name = info.kind == library::ListKind::own ? QString::fromStdString(info.name) : "当前列表";
      }
    }
    const std::optional<ExportChoice> choice =
        while_asking(state.busy, [&] { return room.dialogs.choose_export(room.window, shown_name); });
    if (!choice) return;
    room.store->flush();  // the changes shown are in the document
    std::string text;
    switch (choice->kind) {
      case ExportKind::all_json:
        text = room.store->export_json();
        break;
      case ExportKind::shown_json:
        if (shown_name.isEmpty()) return;
        text = room.store->export_json(shown);
        break;
      case ExportKind::shown_m3u8:
        if (shown_name.isEmpty()) return;
        text = room.store->export_m3u8(shown);
        break;
    }
    try {
      write_file(choice->file, text);
    } catch (const std::exception&) {
      // The listener is told here, then the exception goes on with its cause.
      inform(state, "导出", "未能写入这个文件");
      throw;
    }
  });
}

QString import_summary(const library::Library::ImportReport& report) {
  // With 2 lists, 30 entries and 3 duplicates the text reads 导入了 2 个列表、30 首歌曲，跳过重复的 3 首。 Refused
  // items follow, one to a line, under their count. Duplicates and refusals are told even when
  // nothing was written.
  QString text = report.written ? QString("导入了 %1 个列表、%2 首歌曲").arg(report.lists).arg(report.entries)
                                : QString("没有导入任何内容");
  if (report.duplicates > 0) text += QString("，跳过重复的 %1 首").arg(report.duplicates);
  text += "。";
  if (!report.refused.empty()) {
    text += QString("\n未能导入（%1 项）：").arg(report.refused.size());
    for (const std::string& line : report.refused) text += "\n" + QString::fromStdString(line);
  }
  return text;
}

void import_lists(AppState& state) {
  guarded(state, "import failed", [&] {
    LibraryRoom& room = state.library;
    if (!library_writable(state)) return;
    const std::optional<std::filesystem::path> file =
        while_asking(state.busy, [&] { return room.dialogs.choose_import(room.window); });
    if (!file) return;
    std::string json;
    try {
      json = read_bounded(*file);
    } catch (const std::exception&) {
      inform(state, "导入", "未能读取这个文件（最大 8 MiB）");
      throw;
    }
    // Earlier changes are flushed before the document is taken in, and reread_library runs before
    // the box opens, so the summary comes after the room has caught up with the import.
    room.store->flush();
    const library::Library::ImportReport report = room.store->import_json(json);
    reread_library(state);
    inform(state, "导入", import_summary(report));
  });
}

}  // namespace velmo
