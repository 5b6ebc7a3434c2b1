// The listener's library in the window: opening it as the player starts,
// the lists in memory (app/library/library_mirror.h), every change shown at
// once and written after, what another player changed read again, and
// playing from any list.
#pragma once

#include <filesystem>
#include <future>
#include <memory>

#include "app/core/app_state.h"

namespace velmo {

// The band's words for the file's state and for a change the disk refused.
inline const QString kLibraryRestored = "音乐库已损坏，已从备份恢复";
inline const QString kLibraryStartedAfresh = "音乐库已损坏，已另存并新建";
inline const QString kLibraryReadOnly = "音乐库来自较新的版本，只读";
inline const QString kLibraryRefused = "音乐库文件无法使用，更改不会保存";
inline const QString kChangeNotKept = "更改未能保存";

// Opens the library file on a thread of its own, as the player starts: the
// window does not wait for it. Its backups go to `backups`.
std::future<std::unique_ptr<library::Library>> start_opening_library(const std::filesystem::path& file,
                                                                      const std::filesystem::path& backups);

// Takes the opened library into the room, reads its lists, and tells what
// became of a file that was corrupt, newer or refused. Before anything can
// play.
void take_library(AppState& state, std::future<std::unique_ptr<library::Library>>& opening);

// Shows `change` at once and has the library's thread write it; a change the
// file refuses is told in the band and on stderr, and the lists are read
// again as the file holds them. Does nothing while the room is off.
void keep_change(AppState& state, library::Change change);

// The list `id`, read from the file when first asked for (its changes still
// on their way written first); none for a list the library does not have.
std::shared_ptr<TrackList> library_list(AppState& state, library::ListId id);

// Reads every list again when another player changed the file.
void look_for_changes_elsewhere(AppState& state);

// Reads every list again as the file holds it (after an import, say), the
// changes still on their way written first, and tells it.
void reread_library(AppState& state);

// Replaces the library with `backup` (library::Library::restore) and reads
// every list again; why not, or empty once restored.
std::string restore_backup(AppState& state, const std::filesystem::path& backup);

// Tells whoever shows lists that `list` (0: every list) changed.
void tell_library_changed(AppState& state, library::ListId list);

// A double-click or Return on row `row` of a library's list: it becomes the
// playing list and the row plays, as a row of the search's does. A row of
// the queue plays as the queue's head would, and leaves the queue. Throws as
// play_num.
void play_from_list(AppState& state, const std::shared_ptr<TrackList>& list, int row);

// The subscriptions and the controls of the room, into the band's `area`.
std::vector<QWidget*> build_library(AppState& state, QWidget* window, const QRect& area);

}  // namespace velmo
