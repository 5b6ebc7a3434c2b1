/*
 * Builds the library window on first use and keeps it in step with the room. Its buttons, keys and
 * menus run handlers from elsewhere, and the resulting changes come back through the room's
 * followers to follow_library. That refreshes the lists' names first, then the rows, the keywords,
 * the controls and the bold row, since each step relies on which list is shown by then.
 * show_library_list is the one way to switch lists, whether by a click or because the shown list
 * has gone. The index of an item at the side is also its index in list_ids, so the two are always
 * filled together.
 */
#include "app/library/library_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/core/controls.h"
#include "app/core/display_text.h"
#include "app/core/handler_guard.h"
#include "app/core/on_screen.h"
#include "app/core/settings_keeper.h"
#include "app/core/way_out.h"
#include "app/library/library_actions.h"
#include "app/library/library_files.h"
#include "app/library/library_list_model.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"
#include "app/library/library_window_widgets.h"

namespace velmo {

namespace {

using library::ListId;
using library::ListKind;

const Setting<QByteArray> kGeometrySetting{"library/geometry", {}};
constexpr QSize kWindowSize{760, 480};
constexpr int kRowHeight = 22;

const QString kReadOnly = "音乐库为只读";
const QString kNotOpen = "音乐库未打开";

// The lists that are always there get their names here by kind; only an own list shows the name
// stored with it. Twelve favourites read 我的收藏 (12).
QString list_title(const library::ListInfo& info) {
  QString name;
  switch (info.kind) {
    case ListKind::favourites:
      name = "我的收藏";
      break;
    case ListKind::queue:
      name = "播放队列";
      break;
    case ListKind::history:
      name = "最近播放";
      break;
    case ListKind::own:
      name = display_text(info.name);
      break;
  }
  return QString("%1 (%2)").arg(name).arg(info.count);
}

QPushButton* add_window_button(QWidget* parent, const char* object_name, const QString& text) {
  QPushButton* button = add_button(parent, object_name, text, 10);
  button->setAccessibleName(text);
  // In a dialog an auto-default button would take Return, which here plays a row or searches a
  // keyword again.
  button->setAutoDefault(false);
  return button;
}

// `keys` while `where` has the focus run `handler` as an entry point.
void on_key_in(AppState& state, QWidget* where, const QKeySequence& keys, void (*handler)(AppState&)) {
  // Works only while `where` itself has the focus, so Delete can remove a row, a keyword or a
  // whole list depending on where the listener is.
  auto* shortcut = new QShortcut(keys, where, nullptr, nullptr, Qt::WidgetShortcut);
  QObject::connect(shortcut, &QShortcut::activated, where, command(state, handler));
}

// For signals whose arguments the handler does not take, such as a double-click.
void command_in(AppState& state, void (*handler)(AppState&)) {
  enter(state, [&state, handler] { handler(state); });
}

// The lists' texts and counts as the room holds them; the list shown stays
// shown, or the favourites when it has gone.
void follow_lists(AppState& state) {
  LibraryWindow* window = state.library.window;
  std::vector<ListId> ids;
  QStringList texts;
  for (const library::ListInfo& info : state.library.lists) {
    ids.push_back(info.id);
    texts << list_title(info);
  }
  // The search history is no list of the library; it is added last under an id of its own.
  ids.push_back(kSearchHistory);
  texts << QString("搜索历史 (%1)").arg(state.library.searches.size());
  // Same lists in the same order: only names or counts can differ, so the items stay and with them
  // the current one, the scrolling and the focus.
  if (ids == window->list_ids) {
    for (int row = 0; row < texts.size(); ++row) {
      if (window->lists->item(row)->text() != texts[row]) window->lists->item(row)->setText(texts[row]);
    }
    return;
  }
  // Asked before the items are cleared, while the window still knows what it shows.
  const ListId shown = shown_list(state);
  {
    // Clearing and filling would report changes of the current row while list_ids still belongs to
    // the old items. The signals stay blocked until both agree again.
    const QSignalBlocker quiet(window->lists);
    window->lists->clear();
    window->lists->addItems(texts);
    window->list_ids = ids;
  }
  const auto found = std::find(ids.begin(), ids.end(), shown);
  show_library_list(state, found != ids.end() && shown != 0 ? shown : library::kFavourites);
}

void follow_searches(AppState& state) {
  QListWidget* searches = state.library.window->searches;
  // The keyword is remembered by its text, because a new search moves the others down.
  const QString current = searches->currentItem() != nullptr ? searches->currentItem()->text() : QString();
  QStringList texts;
  for (const std::string& keyword : state.library.searches) texts << QString::fromStdString(keyword);
  searches->clear();
  searches->addItems(texts);
  const int row = static_cast<int>(texts.indexOf(current));
  // A keyword that has gone gives way to the newest. With no keywords at all, row 0 does not exist
  // and nothing becomes current.
  searches->setCurrentRow(row >= 0 ? row : 0);
}

// What may be done now: a library that keeps no change says so at the top
// and offers no change.
void follow_controls(AppState& state) {
  LibraryWindow* window = state.library.window;
  const LibraryRoom& room = state.library;
  const bool writable = library_writable(state);
  if (room.store == nullptr) {
    window->read_only->setText(kNotOpen);
  } else if (!writable) {
    using State = library::OpenReport::State;
    const State opened = room.store->report().state;
    // The last case covers a library that cannot be written although its opening was neither newer
    // nor refused.
    window->read_only->setText(opened == State::newer     ? kLibraryReadOnly
                               : opened == State::refused ? kLibraryRefused
                                                          : kReadOnly);
    window->read_only->setToolTip(QString::fromStdString(room.store->report().message));
  }
  window->read_only->setVisible(!writable);
  window->read_only->setAccessibleName(window->read_only->text());

  const ListId shown = shown_list(state);
  // None for the search history, which leaves renaming, deleting, clearing the queue and dragging
  // off.
  const library::ListInfo* info = list_info(state.library, shown);
  const bool own = info != nullptr && info->kind == ListKind::own;
  const bool rows_selected = !shown_selected_rows(state).empty();
  window->new_list->setEnabled(writable);
  window->rename_list->setEnabled(writable && own);
  window->delete_list->setEnabled(writable && own);
  // Playing needs only selected rows, not a writable library: a library that is read-only can
  // still be listened to.
  window->play->setEnabled(rows_selected);
  window->remove->setEnabled(writable && rows_selected);
  window->clear_queue->setVisible(shown == library::kQueue);
  window->clear_queue->setEnabled(writable && info != nullptr && info->count > 0);
  const bool keyword = window->searches->currentItem() != nullptr;
  window->search_again->setEnabled(keyword);
  window->remove_search->setEnabled(writable && keyword);
  window->clear_searches->setEnabled(writable && !state.library.searches.empty());
  window->restore->setEnabled(writable);
  // Exporting only reads, so an open library is enough; importing and restoring need a writable
  // one.
  window->export_lists->setEnabled(room.store != nullptr);
  window->import_lists->setEnabled(writable);
  // Only own lists and the queue have an order the listener sets. Favourites and history are
  // ordered by the room, which puts the newest at the top, so their rows are not dragged.
  const bool arranged = writable && info != nullptr && (own || info->kind == ListKind::queue);
  // An empty function makes the model refuse drops. This is set again at each call, because the
  // answer changes with the list shown.
  window->model->on_drop =
      arranged ? [&state](const std::vector<library::EntryId>& entries,
                          int to) { enter(state, [&] { drop_shown_rows(state, entries, to); }); }
               : std::function<void(const std::vector<library::EntryId>&, int)>();
  window->rows->setDragEnabled(arranged);
}

// The current track's row is bold while its list is shown.
void follow_playing(AppState& state) {
  LibraryWindow* window = state.library.window;
  // Compares the objects, not the ids, which works because a list stays the same object when it is
  // read again. The row number alone would not do: a search may be playing with the same number.
  const bool here = window->model->list() != nullptr && state.playing == window->model->list() &&
                    state.number && current_row_of_these_rows(state);
  window->model->set_playing(here ? state.number : std::nullopt);
}

// The room told that `list` (0: all) changed.
void follow_library(AppState& state, ListId list) {
  // The lists come first: if the shown one was deleted, follow_lists moves to the favourites, and
  // the id asked for below is already the new one.
  LibraryWindow* window = state.library.window;
  follow_lists(state);
  const ListId shown = shown_list(state);
  if (list == 0 || list == shown) {
    // Ids not above 0 have no tracks to read, so the model gets no list for them.
    std::shared_ptr<TrackList> rows = shown > 0 ? library_list(state, shown) : nullptr;
    // The same object with other rows only needs the model told; another object has to be handed
    // over.
    if (rows == window->model->list()) {
      window->model->follow();
    } else {
      window->model->show(rows);
    }
  }
  // Changes of the searches are announced with 0, having no list id, so the keywords are refreshed
  // only then.
  if (list == 0) follow_searches(state);
  follow_controls(state);
  follow_playing(state);
}

// The side keeps its own width; the pages beside it take the rest of the window.
void build_lists_side(LibraryWindow* window, QBoxLayout* into) {
  auto* side = new QVBoxLayout;
  window->lists = add_control<QListWidget>(window, "library_lists", 10);
  window->lists->setAccessibleName("列表");
  window->lists->setSelectionMode(QAbstractItemView::SingleSelection);
  side->addWidget(window->lists, 1);
  auto* buttons = new QHBoxLayout;
  window->new_list = add_window_button(window, "new_list", "新建列表");
  window->rename_list = add_window_button(window, "rename_list", "重命名");
  window->delete_list = add_window_button(window, "delete_list", "删除");
  for (QPushButton* button : {window->new_list, window->rename_list, window->delete_list})
    buttons->addWidget(button);
  side->addLayout(buttons);
  into->addLayout(side, 0);
}

QTableView* build_rows_view(LibraryWindow* window) {
  auto* view = add_control<QTableView>(window, "library_rows", 10);
  view->setAccessibleName("歌曲");
  // The view owns the model, so the two go together.
  window->model = new LibraryListModel(view);
  view->setModel(window->model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Several rows can be selected, for removing, moving or dragging them at once.
  view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->setShowGrid(false);
  view->setAlternatingRowColors(true);
  view->setTabKeyNavigation(false);  // Tab goes on to the buttons
  // Every row the same height and each column its own width: nothing is
  // measured over the rows, so a list of 10,000 opens as fast as one of ten.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(kRowHeight);
  view->verticalHeader()->hide();
  view->verticalHeader()->setAccessibleName("行号");
  view->horizontalHeader()->setAccessibleName("列标题");
  QHeaderView* columns = view->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setDefaultSectionSize(110);
  columns->setStretchLastSection(false);
  columns->setHighlightSections(false);
  // Rows are dragged only within this view, and a drop goes between rows instead of over one.
  // Whether a list may be rearranged at all is decided in follow_controls.
  view->setDragDropMode(QAbstractItemView::InternalMove);
  view->setDragDropOverwriteMode(false);
  view->setDropIndicatorShown(true);
  view->setDefaultDropAction(Qt::MoveAction);
  view->setContextMenuPolicy(Qt::CustomContextMenu);
  return view;
}

// The title takes what the others leave; they keep widths of their own,
// none measured over the rows.
void set_column_widths(QTableView* view) {
  QHeaderView* columns = view->horizontalHeader();
  // Set for a single section, which must already exist, so the function is called once a list is
  // shown and not while the view is built.
  columns->setSectionResizeMode(LibraryListModel::kTitle, QHeaderView::Stretch);
  const std::pair<int, int> widths[] = {{LibraryListModel::kArtist, 110},
                                        {LibraryListModel::kAlbum, 130},
                                        {LibraryListModel::kDuration, 52},
                                        {LibraryListModel::kPlayedAt, 120}};
  for (const auto& [column, width] : widths) {
    // The number of columns depends on the list: with four of them, kPlayedAt (4) is not below the
    // count and is left out.
    if (column < view->model()->columnCount()) columns->resizeSection(column, width);
  }
}

void build_rows_page(LibraryWindow* window) {
  auto* page = new QWidget(window->pages);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  // The view is built with its model at once, as the connections made later need the model and its
  // selection.
  window->rows = build_rows_view(window);
  layout->addWidget(window->rows, 1);
  auto* buttons = new QHBoxLayout;
  window->play = add_window_button(page, "library_play", "播放");
  window->remove = add_window_button(page, "library_remove", "移除");
  window->clear_queue = add_window_button(page, "clear_queue", "清空播放队列");
  for (QPushButton* button : {window->play, window->remove, window->clear_queue}) buttons->addWidget(button);
  // The spare width goes to the right of the buttons, which stay together at the left.
  buttons->addStretch(1);
  layout->addLayout(buttons);
  window->pages->addWidget(page);
}

void build_searches_page(LibraryWindow* window) {
  auto* page = new QWidget(window->pages);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  window->searches = add_control<QListWidget>(page, "library_searches", 10);
  window->searches->setAccessibleName("搜索历史");
  layout->addWidget(window->searches, 1);
  auto* buttons = new QHBoxLayout;
  window->search_again = add_window_button(page, "search_again", "搜索");
  window->remove_search = add_window_button(page, "remove_search", "删除");
  // The text is the same as on the button that deletes a list; the accessible name tells a screen
  // reader's listener which of them this is.
  window->remove_search->setAccessibleName("删除搜索记录");
  window->clear_searches = add_window_button(page, "clear_searches", "清空");
  window->clear_searches->setAccessibleName("清空搜索历史");
  for (QPushButton* button : {window->search_again, window->remove_search, window->clear_searches})
    buttons->addWidget(button);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  window->pages->addWidget(page);
}

LibraryWindow* make_library_window(AppState& state, QWidget* owner) {
  auto* window = new LibraryWindow(owner);
  // Set before anything is connected, since the handlers and the follow functions find the window
  // through the state.
  state.library.window = window;
  window->setObjectName("library_window");
  window->setWindowTitle("我的音乐");
  window->setAccessibleName("我的音乐");
  const QRect beside = owner->geometry();
  // A first place, a little down and right of the player; library_window puts the remembered one
  // over it.
  window->setGeometry(beside.left() + 40, beside.top() + 40, kWindowSize.width(), kWindowSize.height());

  auto* layout = new QVBoxLayout(window);
  window->read_only = add_label(window, "library_read_only", "", 10);
  window->read_only->setStyleSheet("color: #8a4b00;");
  // Hidden until follow_controls has found that changes cannot be kept.
  window->read_only->hide();
  layout->addWidget(window->read_only);
  auto* middle = new QHBoxLayout;
  build_lists_side(window, middle);
  window->pages = new QStackedWidget(window);
  // The order of these two calls gives the pages their indexes, which show_library_list picks with
  // kRowsPage and kSearchesPage.
  build_rows_page(window);
  build_searches_page(window);
  middle->addWidget(window->pages, 1);
  layout->addLayout(middle, 1);
  auto* files = new QHBoxLayout;
  window->restore = add_window_button(window, "restore_backup", "恢复备份…");
  window->export_lists = add_window_button(window, "export_lists", "导出…");
  window->import_lists = add_window_button(window, "import_lists", "导入…");
  for (QPushButton* button : {window->restore, window->export_lists, window->import_lists})
    files->addWidget(button);
  files->addStretch(1);
  layout->addLayout(files);

  // Tab goes round as the window reads: the lists and their buttons, the
  // rows (or the keywords) and theirs, then the files.
  const std::vector<QWidget*> order{window->lists,        window->new_list,      window->rename_list,
                                    window->delete_list,  window->rows,          window->play,
                                    window->remove,       window->clear_queue,   window->searches,
                                    window->search_again, window->remove_search, window->clear_searches,
                                    window->restore,      window->export_lists,  window->import_lists};
  // Each call ties one pair, so they run from the front to form a chain: the first to the second,
  // the second to the third. All the widgets must exist by now.
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
  return window;
}

// Called once, after every widget is made. The selection model in particular comes with setModel,
// and a connection made before that would be to another object.
void connect_library_window(AppState& state, LibraryWindow* window) {
  on_click(state, window->new_list, create_list_from_window);
  on_click(state, window->rename_list, rename_shown_list);
  on_click(state, window->delete_list, delete_shown_list);
  on_click(state, window->play, play_shown_row);
  on_click(state, window->remove, remove_shown_rows);
  on_click(state, window->clear_queue, clear_shown_queue);
  on_click(state, window->search_again, search_again);
  on_click(state, window->remove_search, remove_shown_search);
  on_click(state, window->clear_searches, clear_search_history);
  on_click(state, window->restore, restore_from_backup);
  on_click(state, window->export_lists, export_lists);
  on_click(state, window->import_lists, import_lists);

  QObject::connect(window->lists, &QListWidget::currentRowChanged, window, [&state](int row) {
    LibraryWindow* window = state.library.window;
    // The row is -1 when nothing is current. It is tested for that before the cast, which would
    // turn it into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= window->list_ids.size()) return;
    show_library_list(state, window->list_ids[static_cast<std::size_t>(row)]);
  });
  QObject::connect(window->rows, &QTableView::doubleClicked, window,
                   [&state](const QModelIndex&) { command_in(state, play_shown_row); });
  QObject::connect(window->rows->selectionModel(), &QItemSelectionModel::selectionChanged, window,
                   [&state] { follow_controls(state); });
  // A reset clears the selection without a selectionChanged, so without this the play and remove
  // buttons would stay enabled with no row selected.
  QObject::connect(window->model, &QAbstractItemModel::modelReset, window,
                   [&state] { follow_controls(state); });
  QObject::connect(window->rows, &QTableView::customContextMenuRequested, window,
                   [&state](const QPoint& where) {
                     QTableView* rows = state.library.window->rows;
                     const QModelIndex under = rows->indexAt(where);
                     // Below the last row there is nothing to act on, so no menu opens.
                     if (!under.isValid()) return;
                     // A right-click inside a selection keeps it, so the menu acts on all its
                     // rows. On any other row it selects that row alone first.
                     if (!rows->selectionModel()->isRowSelected(under.row(), {}))
                       rows->selectionModel()->select(
                           under, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                     QMenu* menu = shown_rows_menu(state, rows);
                     // popup returns at once while the menu is still open, so the menu has to
                     // delete itself when it closes.
                     menu->setAttribute(Qt::WA_DeleteOnClose);
                     menu->popup(rows->viewport()->mapToGlobal(where));
                   });
  QObject::connect(window->searches, &QListWidget::itemDoubleClicked, window,
                   [&state](QListWidgetItem*) { command_in(state, search_again); });
  // Searching again and removing depend on there being a current keyword.
  QObject::connect(window->searches, &QListWidget::currentRowChanged, window,
                   [&state] { follow_controls(state); });

  // Return and the keypad's Enter are different keys to Qt, so both are bound.
  for (const QKeySequence& keys : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
    on_key_in(state, window->rows, keys, play_shown_row);
    on_key_in(state, window->searches, keys, search_again);
  }
  on_key_in(state, window->rows, QKeySequence(Qt::Key_Delete), remove_shown_rows);
  // Plain Up and Down stay with the view for moving about; with Ctrl they move the selected rows.
  on_key_in(state, window->rows, QKeySequence(Qt::CTRL | Qt::Key_Up), move_shown_rows_up);
  on_key_in(state, window->rows, QKeySequence(Qt::CTRL | Qt::Key_Down), move_shown_rows_down);
  on_key_in(state, window->searches, QKeySequence(Qt::Key_Delete), remove_shown_search);
  on_key_in(state, window->lists, QKeySequence(Qt::Key_Delete), delete_shown_list);
  on_key_in(state, window->lists, QKeySequence(Qt::Key_F2), rename_shown_list);
  // Belongs to the whole window, so a new list can be made wherever the focus is.
  on_key(state, window, Qt::CTRL | Qt::Key_N, create_list_from_window);
  QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window,
                   [window] { window->close(); });
  // Closing only puts the window's place into the settings; the window and its followers stay for
  // the next opening.
  window->on_closed = command(state, library_window_closed);
}

void remember_library_window(AppState& state) {
  keep_setting(state, kGeometrySetting, state.library.window->saveGeometry());
}

// The window, its widgets and its model are made when it is first asked
// for: most runs never open it.
LibraryWindow* library_window(AppState& state) {
  if (state.library.window != nullptr) return state.library.window;
  // The owner is found through the ♫ button, so build_library_button must have run before.
  QWidget* owner = state.library.library_button->window();
  LibraryWindow* window = make_library_window(state, owner);
  connect_library_window(state, window);
  // Put over the first place only if one was saved. The screen it was saved on may be gone, so the
  // window is brought back into view afterwards.
  const QByteArray geometry = take_setting(state, kGeometrySetting);
  if (!geometry.isEmpty()) window->restoreGeometry(geometry);
  keep_on_screen(window);
  // The fixed lists are read now, so that their counts follow every change.
  for (const ListId id : {library::kFavourites, library::kQueue, library::kHistory}) library_list(state, id);
  // Added once, as the window is made once. It looks the window up in the state at each call.
  state.library.changed.push_back([&state](ListId list) { follow_library(state, list); });
  // A newly chosen track changes no list, so the bold row would otherwise stay on the one before.
  state.notices.chosen.push_back([](AppState& state, const ChosenTrack&) { follow_playing(state); });
  // list_ids is still empty, so this fills the lists and shows the first of them to be chosen, the
  // favourites. The searches are filled next, and telling 0 then brings everything in step.
  follow_lists(state);
  follow_searches(state);
  follow_library(state, 0);
  return window;
}

}  // namespace

std::vector<QWidget*> build_library_button(AppState& state, QWidget* window, const QRect& area) {
  LibraryRoom& room = state.library;
  // The button takes the right half of the area and any odd pixel: of a width of 51, 25 are left
  // free and 26 are its own.
  const int half = area.width() / 2;
  room.library_button = add_button(window, "library_button", "♫", 11);
  room.library_button->setGeometry(area.x() + half, area.y(), area.width() - half, area.height());
  room.library_button->setFlat(true);
  room.library_button->setAccessibleName("我的音乐");
  room.library_button->setToolTip("我的音乐 (Ctrl+B)");
  // Overwrites whatever was there, so dialogs of one's own must be put in after this call.
  room.dialogs = real_library_dialogs();
  on_click(state, room.library_button, open_library_window);
  on_key(state, window, Qt::CTRL | Qt::Key_B, open_library_window);
  // Where it stands when the player ends with it open.
  on_way_out(state, [&state] {
    // A window closed earlier saved its place as it closed, and one never opened has none.
    if (state.library.window != nullptr && state.library.window->isVisible()) remember_library_window(state);
  });
  return {room.library_button};
}

// An open window is not made again: it is shown, lifted over the others and given the focus.
void open_library_window(AppState& state) {
  guarded(state, "library window failed", [&] {
    LibraryWindow* window = library_window(state);
    window->show();
    keep_on_screen(window);  // its frame is known once it shows
    window->raise();
    window->activateWindow();
  });
}

void show_library_list(AppState& state, ListId id) {
  LibraryWindow* window = state.library.window;
  if (window == nullptr) return;
  const auto found = std::find(window->list_ids.begin(), window->list_ids.end(), id);
  // An id not among the items leaves everything as it is shown now.
  if (found == window->list_ids.end()) return;
  const int row = static_cast<int>(found - window->list_ids.begin());
  if (window->lists->currentRow() != row) {
    // Moving the current row would report a change and call this function again from within
    // itself; blocked, it only marks the item.
    const QSignalBlocker quiet(window->lists);
    window->lists->setCurrentRow(row);
  }
  if (id == kSearchHistory) {
    window->pages->setCurrentIndex(kSearchesPage);
    // Lets go of the list shown before, so that no track is marked as playing and no change of it
    // is followed.
    window->model->show(nullptr);
  } else {
    window->pages->setCurrentIndex(kRowsPage);
    const std::shared_ptr<TrackList> rows = library_list(state, id);
    window->model->show(rows);
    // Done after the list is handed over, because the columns there are depend on it.
    set_column_widths(window->rows);
    // The first row becomes current but not selected: the arrow keys have a place to start from,
    // yet playing and removing wait for a choice. An empty list has no such row.
    if (rows != nullptr && !rows->empty())
      window->rows->selectionModel()->setCurrentIndex(window->model->index(0, 0),
                                                      QItemSelectionModel::NoUpdate);
  }
  // Enabling depends on the list now shown, so this follows the switch and does not wait for a
  // change of the room.
  follow_controls(state);
  follow_playing(state);
}

void library_window_closed(AppState& state) { remember_library_window(state); }

void add_to_list_menu(AppState& state, QMenu* menu, const std::vector<Track>& tracks) {
  QMenu* lists = menu->addMenu("加入列表");
  for (const library::ListInfo& info : state.library.lists) {
    // Favourites, queue and history are not offered here.
    if (info.kind != library::ListKind::own) continue;
    // The id and the tracks are copied into the action; `info` lies in the room's vector, which
    // may be read again while the menu is open.
    lists->addAction(display_text(info.name), menu, [&state, id = info.id, tracks] {
      enter(state, [&] {
        // Without a position the tracks go to the end of the list, in the order given.
        library::AddEntries change{id, {}, std::nullopt};
        // Entries are made on the click and not with the menu, so each time added is that of the
        // choice, and choosing again adds new entries.
        for (const Track& track : tracks) change.entries.push_back(new_entry(record_of(track)));
        keep_change(state, std::move(change));
      });
    });
  }
  if (!lists->isEmpty()) lists->addSeparator();
  // The dialog for the new list's name belongs to the window the menu came from, or to none if the
  // menu has no parent.
  QWidget* parent = menu->parentWidget() != nullptr ? menu->parentWidget()->window() : nullptr;
  lists->addAction("新建列表…", menu, [&state, parent, tracks] {
    enter(state, [&] { create_list_with(state, parent, tracks); });
  });
  // With no tracks, or a library that keeps no change, the submenu is still seen but cannot be
  // opened.
  lists->setEnabled(!tracks.empty() && library_writable(state));
}

}  // namespace velmo
