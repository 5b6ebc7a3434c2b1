/*
 * Joins the library's file, its mirror in memory and whoever shows it. The file is opened on
 * another thread, and take_library must run before the other calls have a store to work with.
 * keep_change edits the mirror, tells the followers and only then hands the change to the store; a
 * failed write comes back through post_to_state and has everything read again. Every full reading
 * goes through read_mirror, which refills the existing list objects, so a playing list and the
 * window's model keep theirs.
 */
#include "app/library/library_room.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include "app/band/band_notice.h"
#include "app/choice/going_on.h"
#include "app/choice/playback_handlers.h"
#include "app/core/diagnostics.h"
#include "app/core/notices.h"
#include "app/core/way_out.h"
#include "app/library/favourite.h"
#include "app/library/library_mirror.h"
#include "app/library/library_window.h"
#include "app/library/play_queue.h"
#include "app/library/recently_played.h"
#include "app/library/search_history.h"
#include "support/thread_name.h"

namespace velmo {

namespace {

using library::ListId;

// How often the file is asked whether another player changed it: a
// question to SQLite's memory, no disk read.
constexpr int kLookElsewhereMs = 3000;

// Refills the list it is given instead of making another, so whoever holds it sees the new rows.
void read_into(TrackList& list, library::Library& store, ListId id) {
  list.replace(LibrarySource{id});
  const std::vector<library::Entry> entries = store.entries(id);
  list.reserve(entries.size());
  for (const library::Entry& entry : entries) append_entry(list, entry);
}

// The current row's entry, to find it again among rows read afresh.
std::optional<library::EntryId> current_entry(const AppState& state) {
  // None unless a library's list is playing and the current number is still a row of it; only then
  // does the row have an entry to look for.
  if (state.playing == nullptr || !state.playing->library_list() || !state.number ||
      !current_row_of_these_rows(state) || !state.playing->has_row(*state.number))
    return std::nullopt;
  return state.playing->entry(*state.number).id;
}

// Every list in memory as the file holds it now. Lists already read stay
// the same objects.
void read_mirror(AppState& state) {
  LibraryRoom& room = state.library;
  library::Library& store = *room.store;
  // Must be taken before any list is refilled, since it is read from the old rows.
  const std::optional<library::EntryId> playing_entry = current_entry(state);
  // Read ahead of the loop below, which tells by these infos which lists still exist.
  room.lists = store.lists();
  room.favourites.clear();
  for (const library::Entry& entry : store.entries(library::kFavourites))
    room.favourites.insert(entry.track.id);
  room.searches = store.searches();
  // Made at the first reading and entered in room.read, so the loop below fills it like the
  // others.
  if (room.queue == nullptr) {
    room.queue = std::make_shared<TrackList>(LibrarySource{library::kQueue});
    room.read[library::kQueue] = room.queue;
  }
  for (auto it = room.read.begin(); it != room.read.end();) {
    if (it->first != library::kQueue && list_info(room, it->first) == nullptr) {
      it->second->replace(LibrarySource{it->first});  // deleted elsewhere
      // erase returns the next element, so the loop goes on without its own step.
      it = room.read.erase(it);
      continue;
    }
    read_into(*it->second, store, it->first);
    ++it;
  }
  // The row number may now belong to another entry: if another player added one above row 4, the
  // playing entry is at row 5. When the entry has gone, the current row is not set here.
  if (playing_entry) {
    if (const std::optional<int> row = state.playing->row_of_entry(*playing_entry))
      set_current_row(state, state.playing, *row);
  }
}

// Writes what is still on its way first, or the reading would take those changes off the screen.
// What was readied to play next was picked from the old rows and is dropped.
void reread(AppState& state) {
  state.library.store->flush();
  read_mirror(state);
  if (state.choice.going_on.next.stage != Readying::Stage::idle) drop_readied(state);
  tell_library_changed(state, 0);
}

// A library opened or created normally is not mentioned. Otherwise the cause goes to the
// diagnostics and a short word to the band.
void tell_opened(AppState& state) {
  using State = library::OpenReport::State;
  const library::OpenReport& report = state.library.store->report();
  QString word;
  const char* what = "";
  switch (report.state) {
    case State::created:
    case State::opened:
      return;
    case State::restored:
      word = kLibraryRestored;
      what = "the library file was damaged";
      break;
    case State::restored_none:
      word = kLibraryStartedAfresh;
      what = "the library file was damaged";
      break;
    case State::newer:
      word = kLibraryReadOnly;
      what = "the library is read-only";
      break;
    case State::refused:
      word = kLibraryRefused;
      what = "cannot keep the library";
      break;
  }
  report_failure(state.diagnostics, what, report.why);
  show_band_notice(state, word);
}

}  // namespace

std::future<std::unique_ptr<library::Library>> start_opening_library(const std::filesystem::path& file,
                                                                      const std::filesystem::path& backups) {
  // The paths are copied into the task, as the caller's may be gone while it still runs.
  return std::async(std::launch::async, [file, backups] {
    name_thread(this_thread_handle(), "bf-open");
    return library::Library::open(file, backups);
  });
}

void take_library(AppState& state, std::future<std::unique_ptr<library::Library>>& opening) {
  if (!opening.valid()) return;
  // Waits here if the opening has not ended, and rethrows what it threw. The future is no longer
  // valid afterwards, so a second call returns at once.
  state.library.store = opening.get();
  if (state.library.store == nullptr) return;
  read_mirror(state);
  tell_opened(state);
  tell_library_changed(state, 0);
}

void keep_change(AppState& state, library::Change change) {
  LibraryRoom& room = state.library;
  if (room.store == nullptr) return;
  // Refused before the mirror is touched, so the window never shows a change that cannot be
  // written.
  if (!room.store->writable()) {
    show_band_notice(state, room.store->report().state == library::OpenReport::State::newer
                                ? kLibraryReadOnly
                                : kLibraryRefused);
    return;
  }
  // Taken before the mirror changes, to compare with the queue after it: what plays next also
  // depends on whether the queue has tracks, whatever id comes back.
  const bool queue_before = queued_tracks(state) > 0;
  const ListId changed = apply_to_mirror(room, change);
  // What was readied to follow may no longer be what comes next.
  if ((changed == library::kQueue || queue_before != (queued_tracks(state) > 0)) &&
      state.choice.going_on.next.stage != Readying::Stage::idle)
    drop_readied(state);
  tell_library_changed(state, changed);
  // The change is moved away here, so this comes after the mirror has used it. The callback holds
  // a link and the diagnostics sink, not the state; the band and the lists are reached only
  // through post_to_state.
  room.store->change(std::move(change),
                     [link = link_to(state), sink = state.diagnostics](const library::Outcome& outcome) {
                       if (outcome.written) return;
                       report_failure(sink, "cannot keep the change", outcome.why);
                       post_to_state(link, [](AppState& state) {
                         show_band_notice(state, kChangeNotKept);
                         // Takes back what was shown ahead of the failed write.
                         reread(state);
                       });
                     });
}

std::shared_ptr<TrackList> library_list(AppState& state, ListId id) {
  LibraryRoom& room = state.library;
  if (const auto found = room.read.find(id); found != room.read.end()) return found->second;
  if (room.store == nullptr || list_info(room, id) == nullptr) return nullptr;
  // Changes still on their way are in the file before it is read.
  room.store->flush();
  auto list = std::make_shared<TrackList>(LibrarySource{id});
  read_into(*list, *room.store, id);
  // Entered only once it is filled, so a reading that throws leaves no half-read list behind.
  room.read[id] = list;
  if (library::ListInfo* info = list_info(room, id)) info->count = list->size();
  return list;
}

void look_for_changes_elsewhere(AppState& state) {
  if (state.library.store == nullptr || !state.library.store->changed_elsewhere()) return;
  reread(state);
}

void reread_library(AppState& state) {
  if (state.library.store != nullptr) reread(state);
}

std::string restore_backup(AppState& state, const std::filesystem::path& backup) {
  if (state.library.store == nullptr) return "the library is not open";
  // Pending changes are written before the backup takes the file's place, not after it. The lists
  // are read again even when the restore gives a reason for failing.
  state.library.store->flush();
  std::string why = state.library.store->restore(backup);
  reread(state);
  return why;
}

void tell_library_changed(AppState& state, ListId list) {
  // Runs over the vector itself, so a follower must not add another while it is being told.
  for (const auto& follow : state.library.changed) follow(list);
}

void play_from_list(AppState& state, const std::shared_ptr<TrackList>& list, int row) {
  // A queue row leaves the queue as it plays, so the queue is not made the playing list here.
  if (list == state.library.queue) return play_from_queue(state, row);
  // The list becomes the playing one before the row is played by its number.
  set_current_row(state, list, row);
  play_num(state, row);
}

std::vector<QWidget*> build_library(AppState& state, QWidget* window, const QRect& area) {
  LibraryRoom& room = state.library;
  std::vector<QWidget*> controls = build_favourite(state, window, area);
  const std::vector<QWidget*> more = build_library_button(state, window, area);
  controls.insert(controls.end(), more.begin(), more.end());
  follow_plays(state, window);
  offer_search_history(state);
  // The timer belongs to the window, which is also the context of the connections, so the looking
  // ends with it.
  auto* look = new QTimer(window);
  QObject::connect(look, &QTimer::timeout, window, [&state] { look_for_changes_elsewhere(state); });
  look->start(kLookElsewhereMs);
  // On return to the player the file is asked at once, not up to 3 seconds later.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, window,
                   [&state](Qt::ApplicationState now) {
                     if (now == Qt::ApplicationActive) look_for_changes_elsewhere(state);
                   });
  // Changes are written on the library's thread; leaving waits for those not yet in the file.
  on_way_out(state, [&room] {
    if (room.store != nullptr) room.store->flush();
  });
  return controls;
}

}  // namespace velmo
