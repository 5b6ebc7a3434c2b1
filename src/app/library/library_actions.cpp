/*
 * Turns what the library window shows and has selected into changes to the library, playback and
 * searches. The small readers (the list shown, its selected rows, their tracks) give an empty
 * answer when there is no window or no list, and the handlers stop on that answer. Handlers that
 * edit check library_writable first, then build a change and pass it to keep_change or one of its
 * companions. Changes name entries by id rather than by row, since a row number stops being right
 * as soon as something moves. Dialogs run through while_asking, which sets the busy flag for as
 * long as they are open.
 */
#include "app/library/library_actions.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableView>
#include <algorithm>

#include "app/core/display_text.h"
#include "app/core/handler_guard.h"
#include "app/library/favourite.h"
#include "app/library/library_list_model.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"
#include "app/library/library_window.h"
#include "app/library/library_window_widgets.h"
#include "app/library/play_queue.h"
#include "app/library/row_moves.h"
#include "app/library/search_history.h"
#include "app/search/search.h"

namespace velmo {

namespace {

using library::ListId;
using library::ListKind;

// Points at the model's own shared_ptr, so `*result` is the list and `**result` its contents. Null
// covers both no window and a model without a list, which spares callers two checks. A caller that
// needs the list to outlast a change copies the shared_ptr, as keep_moves does.
const std::shared_ptr<TrackList>* shown_rows_list(const AppState& state) {
  const LibraryWindow* window = state.library.window;
  if (window == nullptr || window->model->list() == nullptr) return nullptr;
  return &window->model->list();
}

// The pointer leads into state.library.lists and holds only while that vector stays unchanged.
// Null when no list has this id, which includes the 0 that shown_list gives for no list.
const library::ListInfo* info_of(const AppState& state, ListId id) {
  for (const library::ListInfo& info : state.library.lists) {
    if (info.id == id) return &info;
  }
  return nullptr;
}

// Rows may be arranged in own lists and the queue.
bool arranged_by_hand(const AppState& state, ListId id) {
  const library::ListInfo* info = info_of(state, id);
  return info != nullptr && (info->kind == ListKind::own || info->kind == ListKind::queue);
}

// The ids by position: index n of the result is the entry in row n. The move builders take the
// order in this form, together with row numbers or ids.
std::vector<library::EntryId> entry_order(const TrackList& list) {
  std::vector<library::EntryId> order;
  order.reserve(list.size());
  for (int row = 0; row < static_cast<int>(list.size()); ++row) order.push_back(list.entry(row).id);
  return order;
}

// The moves, each shown at once and then written; the rows stay selected.
void keep_moves(AppState& state, const std::vector<library::MoveEntry>& moves) {
  if (moves.empty()) return;
  // A copy of the shared_ptr, so the list stays alive while the changes below are kept. There is
  // no null check here: both callers have made sure that a list is shown before they build the
  // moves.
  const std::shared_ptr<TrackList> list = *shown_rows_list(state);
  // Ids are noted before the first move, because afterwards the same row numbers stand for other
  // entries.
  std::vector<library::EntryId> selected;
  for (const int row : shown_selected_rows(state)) selected.push_back(list->entry(row).id);
  for (const library::MoveEntry& move : moves) keep_change(state, move);
  QTableView* view = state.library.window->rows;
  view->clearSelection();
  // Each id is looked up again in its new row, and an entry no longer in the list is passed over.
  // Select adds to the selection, so the rows gather one by one after the clearSelection above;
  // Rows widens each index to its whole row.
  for (const library::EntryId id : selected) {
    if (const std::optional<int> row = list->row_of_entry(id))
      view->selectionModel()->select(view->model()->index(*row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The front id was the topmost selected row before the move. It becomes the current row, so that
  // the keyboard carries on from there. NoUpdate leaves the selection just rebuilt as it is.
  if (!selected.empty()) {
    if (const std::optional<int> row = list->row_of_entry(selected.front())) {
      view->selectionModel()->setCurrentIndex(view->model()->index(*row, 0), QItemSelectionModel::NoUpdate);
      view->scrollTo(view->model()->index(*row, 0));
    }
  }
}

// `by` is -1 for up and +1 for down. Lists not arranged by hand are left alone here, so the key
// does nothing in them.
void move_shown_rows(AppState& state, int by) {
  guarded(state, "cannot move the rows", [&] {
    const ListId id = shown_list(state);
    if (!library_writable(state) || !arranged_by_hand(state, id) || shown_rows_list(state) == nullptr) return;
    keep_moves(state,
               moves_by_one(id, entry_order(**shown_rows_list(state)), shown_selected_rows(state), by));
  });
}

// Empty stands for no window and for no keyword picked; both callers take empty as nothing to do.
QString shown_keyword(const AppState& state) {
  const LibraryWindow* window = state.library.window;
  if (window == nullptr || window->searches->currentItem() == nullptr) return {};
  return window->searches->currentItem()->text();
}

// A menu entry that runs `body` as a handler, failing as `what`.
void add_entry(AppState& state, QMenu* menu, const QString& text, const char* what, bool enabled,
               std::function<void()> body) {
  // The menu is the connection's context, so the entry's handler goes away with the menu. `what`
  // is kept as a bare pointer until the entry is triggered, so it has to be a string literal or
  // something else that lives as long.
  QAction* action = menu->addAction(text, menu, [&state, what, body = std::move(body)] {
    enter(state, [&] { guarded(state, what, body); });
  });
  action->setEnabled(enabled);
}

}  // namespace

bool library_writable(const AppState& state) {
  return state.library.store != nullptr && state.library.store->writable();
}

// list_ids runs parallel to the rows of the lists widget: the id at index n belongs to row n.
// currentRow() is -1 when nothing is picked, and the upper bound covers a widget with more rows
// than ids. Both cases give 0, no list.
ListId shown_list(const AppState& state) {
  const LibraryWindow* window = state.library.window;
  if (window == nullptr) return 0;
  const int row = window->lists->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= window->list_ids.size()) return 0;
  return window->list_ids[static_cast<std::size_t>(row)];
}

std::vector<int> shown_selected_rows(const AppState& state) {
  const LibraryWindow* window = state.library.window;
  std::vector<int> rows;
  if (window == nullptr || window->model->list() == nullptr) return rows;
  // The view may still have rows selected that the list no longer holds, so each is checked before
  // anything indexes the list with it. selectedRows() promises no order, hence the sort: callers
  // rely on front() being the topmost row.
  for (const QModelIndex& index : window->rows->selectionModel()->selectedRows()) {
    if (window->model->list()->has_row(index.row())) rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<Track> shown_selected_tracks(const AppState& state) {
  std::vector<Track> tracks;
  const std::shared_ptr<TrackList>* list = shown_rows_list(state);
  if (list == nullptr) return tracks;
  for (const int row : shown_selected_rows(state)) tracks.push_back((*list)->row(row));
  return tracks;
}

void play_shown_row(AppState& state) {
  guarded(state, "playback failed", [&] {
    const std::shared_ptr<TrackList>* list = shown_rows_list(state);
    if (list == nullptr) return;
    // The current row wins over the selection, since the two can differ. Only when it is missing
    // or outside the list does the topmost selected row play, and with no selection either nothing
    // happens. With rows 3 and 5 selected and no current row, row 3 plays.
    const QModelIndex current = state.library.window->rows->currentIndex();
    int row = current.isValid() ? current.row() : -1;
    if (!(*list)->has_row(row)) {
      const std::vector<int> selected = shown_selected_rows(state);
      if (selected.empty()) return;
      row = selected.front();
    }
    play_from_list(state, *list, row);
  });
}

void remove_shown_rows(AppState& state) {
  guarded(state, "cannot remove the rows", [&] {
    const ListId id = shown_list(state);
    const std::shared_ptr<TrackList>* list = shown_rows_list(state);
    if (!library_writable(state) || list == nullptr || id <= 0) return;
    const std::vector<int> rows = shown_selected_rows(state);
    if (rows.empty()) return;
    // Favourites are taken out by track through set_favourites, the same way the row menu's 取消收藏
    // does it, rather than by entry id as in the other lists.
    if (id == library::kFavourites) {
      set_favourites(state, shown_selected_tracks(state), false);
      return;
    }
    // One change carries all the selected entries, so they leave together. Ids are used because
    // rows would shift as entries go.
    library::RemoveEntries change{id, {}};
    for (const int row : rows) change.entries.push_back((*list)->entry(row).id);
    keep_change(state, std::move(change));
  });
}

void move_shown_rows_up(AppState& state) { move_shown_rows(state, -1); }

void move_shown_rows_down(AppState& state) { move_shown_rows(state, +1); }

void drop_shown_rows(AppState& state, const std::vector<library::EntryId>& entries, int to) {
  guarded(state, "cannot move the rows", [&] {
    const ListId id = shown_list(state);
    const std::shared_ptr<TrackList>* list = shown_rows_list(state);
    if (!library_writable(state) || !arranged_by_hand(state, id) || list == nullptr) return;
    // `to` is raised to at least 0 before the cast: a -1 turned straight into size_t would become
    // a huge position instead of the top.
    keep_moves(state, moves_to(id, entry_order(**list), entries, static_cast<std::size_t>(std::max(to, 0))));
  });
}

void clear_shown_queue(AppState& state) {
  if (library_writable(state)) clear_queue(state);
}

std::optional<ListId> create_list(AppState& state, QWidget* parent) {
  if (!library_writable(state)) return std::nullopt;
  // An empty result means the name is good; otherwise it is the word the dialog shows. The same
  // check serves the dialog while it is open and the answer once it returns.
  const NameCheck check = [&state](const QString& name) {
    return QString::fromStdString(library::check_list_name(name.toStdString(), state.library.lists));
  };
  const std::optional<QString> name = while_asking(
      state.busy, [&] { return state.library.dialogs.ask_list_name(parent, "新建列表", "", check); });
  // The answer is checked again because ask_list_name is a replaceable function, and what it
  // returns need not have passed through `check`.
  if (!name || !check(*name).isEmpty()) return std::nullopt;
  // The id is made here rather than read back from the library, so callers can show the list or
  // add to it straight away.
  const ListId id = library::new_list_id();
  keep_change(state, library::CreateList{id, library::list_name_as_kept(name->toStdString())});
  return id;
}

void create_list_from_window(AppState& state) {
  guarded(state, "cannot make the list", [&] {
    if (const std::optional<ListId> id = create_list(state, state.library.window))
      show_library_list(state, *id);
  });
}

void create_list_with(AppState& state, QWidget* parent, const std::vector<Track>& tracks) {
  guarded(state, "cannot make the list", [&] {
    const std::optional<ListId> id = create_list(state, parent);
    // The list already exists at this point. With no tracks it stays, empty; with some, they
    // follow as a second change.
    if (!id || tracks.empty()) return;
    library::AddEntries change{*id, {}, std::nullopt};
    for (const Track& track : tracks) change.entries.push_back(new_entry(record_of(track)));
    keep_change(state, std::move(change));
  });
}

void rename_shown_list(AppState& state) {
  guarded(state, "cannot rename the list", [&] {
    const ListId id = shown_list(state);
    const library::ListInfo* info = info_of(state, id);
    if (!library_writable(state) || info == nullptr || info->kind != ListKind::own) return;
    const NameCheck check = [&state, id](const QString& name) {
      return QString::fromStdString(library::check_list_name(name.toStdString(), state.library.lists, id));
    };
    const std::optional<QString> name = while_asking(state.busy, [&] {
      return state.library.dialogs.ask_list_name(state.library.window, "重命名列表",
                                                 QString::fromStdString(info->name), check);
    });
    if (!name || !check(*name).isEmpty()) return;
    const std::string kept = library::list_name_as_kept(name->toStdString());
    // The comparison uses the name in the form it is kept in, so accepting the dialog with the old
    // name writes nothing.
    if (kept != info_of(state, id)->name) keep_change(state, library::RenameList{id, kept});
  });
}

QString delete_question(const library::ListInfo& list) {
  return QString("删除列表“%1”（%2 首）？").arg(display_text(list.name)).arg(list.count);
}

void delete_shown_list(AppState& state) {
  guarded(state, "cannot delete the list", [&] {
    const ListId id = shown_list(state);
    const library::ListInfo* info = info_of(state, id);
    if (!library_writable(state) || info == nullptr || info->kind != ListKind::own) return;
    // The question is put together before the dialog opens, while `info` still points at the list
    // it was looked up for.
    const QString question = delete_question(*info);
    if (while_asking(state.busy, [&] {
          return state.library.dialogs.confirm(state.library.window, "删除列表", question);
        }))
      keep_change(state, library::DeleteList{id});
  });
}

void search_again(AppState& state) {
  const QString keyword = shown_keyword(state);
  if (keyword.isEmpty()) return;
  state.widgets.entry->setText(keyword);
  QWidget* main = state.widgets.root.get();
  main->raise();
  main->activateWindow();
  run(state);
}

void remove_shown_search(AppState& state) {
  const QString keyword = shown_keyword(state);
  if (!keyword.isEmpty() && library_writable(state)) remove_search(state, keyword.toStdString());
}

void clear_search_history(AppState& state) {
  if (library_writable(state)) clear_searches(state);
}

// The tracks are copied when the menu is built, and the queue and favourites entries act on that
// copy even if the selection changes while the menu is open. 播放 and 移除 read the selection afresh
// when they run. The menu belongs to `parent`, which must outlive its use.
QMenu* shown_rows_menu(AppState& state, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("library_row_menu");
  const std::vector<Track> tracks = shown_selected_tracks(state);
  const bool writable = library_writable(state);
  const bool some = !tracks.empty();
  add_entry(state, menu, "播放", "playback failed", some, [&state] { play_shown_row(state); });
  add_entry(state, menu, "下一首播放", "cannot queue the track", some && writable,
            [&state, tracks] { queue_tracks(state, tracks, QueuePlace::next); });
  add_entry(state, menu, "加入播放队列", "cannot queue the track", some && writable,
            [&state, tracks] { queue_tracks(state, tracks, QueuePlace::last); });
  // `some` is needed because all_of is true for no tracks. Of three tracks with two already
  // favourites, the entry reads 收藏 and puts all three in; only when all three are favourites does
  // it read 取消收藏 and take them out.
  const bool all_favourites = some && std::all_of(tracks.begin(), tracks.end(),
                                                  [&](const Track& t) { return is_favourite(state, t.rid); });
  add_entry(state, menu, all_favourites ? kUnfavouriteName : kFavouriteName, "cannot change the favourites",
            some && writable,
            [&state, tracks, all_favourites] { set_favourites(state, tracks, !all_favourites); });
  add_to_list_menu(state, menu, tracks);
  add_entry(state, menu, "移除", "cannot remove the rows", some && writable && shown_list(state) > 0,
            [&state] { remove_shown_rows(state); });
  return menu;
}

}  // namespace velmo
