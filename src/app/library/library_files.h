// The library window's 恢复备份…, 导出… and 导入…: the file's backups, and the
// documents every list or the list shown is written to and read back from.
#pragma once

#include <QString>

#include "app/core/app_state.h"

namespace velmo {

// The most a document read back may hold.
inline constexpr qint64 kImportMaxBytes = 8 * 1024 * 1024;

// Lists the backups by date; the one chosen, once confirmed, replaces the
// library, and the window shows it.
void restore_from_backup(AppState& state);

// Writes every list, or the one shown, to the file the listener chooses.
void export_lists(AppState& state);

// Reads a document back into the library and tells what it took and refused.
void import_lists(AppState& state);

// The box's text for what an import did.
QString import_summary(const library::Library::ImportReport& report);

}  // namespace velmo
