// 我的音乐, the library's own window, over a library in the test's home: the
// lists and their counts, playing from them, own lists made, renamed and
// deleted, rows arranged and removed, the search history, the documents
// through the dialogs the tests answer, and a library that keeps no change.
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/core/settings_file.h"
#include "app/core/settings_keeper.h"
#include "app/core/way_out.h"
#include "app/library/favourite.h"
#include "app/library/library_actions.h"
#include "app/library/library_files.h"
#include "app/library/library_list_model.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"
#include "app/library/library_window.h"
#include "app/library/library_window_widgets.h"
#include "app/library/play_queue.h"
#include "app/window.h"
#include "player_fixture.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;
using library::ListId;

library::TrackRecord record(int catalogue_row) {
  const standin::CatalogueTrack& track =
      standin::default_catalogue()[static_cast<std::size_t>(catalogue_row)];
  return {std::to_string(track.rid), track.name, track.artist, track.album, track.duration_seconds, {}, {}};
}

class LibraryWindowTest : public PlayerTest {
 protected:
  // The library is open before a test begins, but its window is not: a test fills the lists first
  // and then opens the window on them.
  LibraryWindowTest() { open_library(); }

  // Null until the window is first opened, so it is asked for afresh rather than stored.
  LibraryWindow* window() const { return state.library.window; }
  // The tests look at the window right after this without waiting, so a kept change has to show at
  // once, before the file is known to have it.
  void keep(library::Change change) { keep_change(state, std::move(change)); }

  // Favourites of the catalogue's rows `rows`, the first of them on top.
  void favour(const std::vector<int>& rows) {
    // Added from last to first, because a new favourite goes on top: favour({0, 1, 2}) adds 2, 1,
    // then 0, and the list reads 0, 1, 2.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) keep(library::SetFavourite{record(*row), true});
  }
  ListId own_list(const std::string& name, const std::vector<int>& rows) {
    // The id is made here and not by the library, so the entries can be sent after the list
    // without waiting for an answer.
    const ListId id = library::new_list_id();
    keep(library::CreateList{id, name});
    // No position means the end of the list, which keeps the rows in the order given.
    library::AddEntries add{id, {}, std::nullopt};
    for (const int row : rows) add.entries.push_back(new_entry(record(row)));
    keep(std::move(add));
    return id;
  }

  void open_window() {
    open_library_window(state);
    ASSERT_NE(window(), nullptr);
    ASSERT_TRUE(window()->isVisible());
  }
  QStringList list_texts() const {
    QStringList texts;
    for (int row = 0; row < window()->lists->count(); ++row) texts << window()->lists->item(row)->text();
    return texts;
  }
  void show(ListId id) {
    // list_ids runs parallel to the rows of the list widget, so the index found in one selects in
    // the other. The search history has an id there too.
    const auto found = std::find(window()->list_ids.begin(), window()->list_ids.end(), id);
    ASSERT_NE(found, window()->list_ids.end());
    window()->lists->setCurrentRow(static_cast<int>(found - window()->list_ids.begin()));
    ASSERT_EQ(shown_list(state), id);
  }
  // The titles the window shows; the view's row count is the list's.
  QStringList shown_titles() const {
    const LibraryListModel* model = window()->model;
    // Checked whenever titles are read, so a model that missed an insertion or removal is caught
    // in whichever test caused it.
    EXPECT_EQ(static_cast<std::size_t>(model->rowCount()), model->list() ? model->list()->size() : 0)
        << "the model holds the list's row count";
    QStringList titles;
    for (int row = 0; row < model->rowCount(); ++row) titles << model->index(row, 0).data().toString();
    return titles;
  }
  static QString title(int catalogue_row) {
    return QString::fromStdString(standin::default_catalogue()[static_cast<std::size_t>(catalogue_row)].name);
  }
  QStringList titles(const std::vector<int>& rows) const {
    QStringList texts;
    for (const int row : rows) texts << title(row);
    return texts;
  }
  void select_rows(const std::vector<int>& rows) {
    // `rows` must not be empty, as its first row becomes the current one. Qt keeps the current
    // index apart from the selection; NoUpdate moves it without dropping the rows selected before.
    QTableView* view = window()->rows;
    view->clearSelection();
    for (const int row : rows)
      view->selectionModel()->select(view->model()->index(row, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->setCurrentIndex(view->model()->index(rows.front(), 0),
                                            QItemSelectionModel::NoUpdate);
  }
  // Presses `key` in `focus`, which has the focus in its active window.
  void press(QWidget* focus, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    focus->activateWindow();
    focus->setFocus();
    // Activation and focus arrive through the window system, so they are waited for; a key sent
    // earlier could go to a widget that does not handle it yet.
    ASSERT_TRUE(wait_until([focus] { return focus->hasFocus(); }, 2s)) << focus->objectName().toStdString();
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
  }
  void double_click_shown_row(int row) {
    QTableView* view = window()->rows;
    // visualRect is in the coordinates of the viewport, which is also the widget that takes an
    // item view's mouse events, so the clicks go there and not to the view.
    const QPoint centre = view->visualRect(view->model()->index(row, 0)).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre);
  }
  bool current_is(int catalogue_row) const {
    // Nothing is current before the first track plays, so that is tested before the id is read.
    return state.current && state.current->rid.text == record(catalogue_row).id;
  }
  // The answers the tests give the dialogs, and the questions asked.
  std::vector<QString> names_to_give;
  std::vector<QString> questions;
  // Puts answers in place of the real dialogs, which would wait for a user. A test calls it before
  // the first action that asks something.
  void answer_dialogs() {
    state.library.dialogs.ask_list_name = [this](QWidget*, const QString&, const QString&,
                                                 const NameCheck&) -> std::optional<QString> {
      // With no name left the dialog counts as cancelled.
      if (names_to_give.empty()) return std::nullopt;
      // Names are used up from the front, one per dialog. The check passed in is not run here; the
      // name dialog has its own test.
      const QString name = names_to_give.front();
      names_to_give.erase(names_to_give.begin());
      return name;
    };
    state.library.dialogs.confirm = [this](QWidget*, const QString&, const QString& question) {
      questions.push_back(question);
      // The answer is yes throughout; a test that needs a no replaces this function.
      return true;
    };
  }
};

TEST_F(LibraryWindowTest, OpensByTheButtonAndByCtrlBAsAWindowOfItsOwnWithTheListsAndTheirCounts) {
  favour({0, 1, 2});
  own_list("跑步", {3, 4});
  keep(library::RecordSearch{"周杰伦"});
  EXPECT_EQ(window(), nullptr) << "made when first opened";

  click(state.library.library_button);
  ASSERT_NE(window(), nullptr);
  EXPECT_TRUE(window()->isVisible());
  EXPECT_TRUE(window()->isWindow());
  EXPECT_EQ(window()->windowTitle(), "我的音乐");
  EXPECT_EQ(state.widgets.root->size(), QSize(455, 425)) << "the main window keeps its geometry";
  // The three built-in lists come first, then the own ones; the search history closes the column
  // and counts keywords, not tracks.
  EXPECT_EQ(list_texts(),
            QStringList({"我的收藏 (3)", "播放队列 (0)", "最近播放 (0)", "跑步 (2)", "搜索历史 (1)"}));
  EXPECT_EQ(shown_list(state), library::kFavourites) << "the favourites first";
  EXPECT_EQ(shown_titles(), titles({0, 1, 2}));
  EXPECT_EQ(window()->model->columnCount(), 4);
  EXPECT_EQ(window()->model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), "时长");
  EXPECT_EQ(window()->model->index(0, 3).data().toString(), minutes_and_seconds(record(0).duration_seconds));
  EXPECT_FALSE(window()->read_only->isVisible());
  // A row whose track is no longer offered is greyed, and says why.
  window()->model->list()->mark_unavailable(1, true);
  EXPECT_EQ(window()->model->index(1, 0).data(Qt::ToolTipRole).toString(), "已下架");
  // Row 0 is still offered and serves as the measure: the colour only has to differ from it,
  // whatever the theme.
  EXPECT_NE(window()->model->index(1, 0).data(Qt::ForegroundRole),
            window()->model->index(0, 0).data(Qt::ForegroundRole));

  press(window()->rows, Qt::Key_Escape);
  EXPECT_FALSE(window()->isVisible()) << "Escape closes it";
  // Taken after Escape and compared after both presses of Ctrl+B, so it also shows that closing
  // hides the window and does not destroy it.
  LibraryWindow* first = window();
  state.widgets.root->activateWindow();
  // A shortcut works in the active window, so the main window has to be active again before the
  // key is sent.
  ASSERT_TRUE(wait_until([this] { return state.widgets.root->isActiveWindow(); }, 2s));
  QTest::keyClick(state.widgets.root.get(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_TRUE(window()->isVisible());
  QTest::keyClick(state.widgets.root.get(), Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(window(), first) << "a second press raises the same window";
  EXPECT_TRUE(window()->isVisible());

  // A ♥ in the band shows at once in the favourites and their count.
  double_click_row(0);  // nothing searched: no row, nothing plays
  keep(library::SetFavourite{record(5), true});
  EXPECT_EQ(list_texts()[0], "我的收藏 (4)");
  EXPECT_EQ(shown_titles(), titles({5, 0, 1, 2}));
  EXPECT_EQ(minutes_and_seconds(61), "1:01");
  // 3725 seconds are 1 hour, 2 minutes and 5 seconds. Past an hour the minutes are padded to two
  // digits, while 61 seconds above give 1:01 with the minute unpadded.
  EXPECT_EQ(minutes_and_seconds(3725), "1:02:05");
  // An unknown duration leaves the cell blank and does not read 0:00.
  EXPECT_EQ(minutes_and_seconds(std::nullopt), "");
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(LibraryWindowTest, ARowPlaysByDoubleClickAndByReturnAndItsListPlaysOn) {
  favour({0, 1, 2});
  open_window();
  double_click_shown_row(0);
  ASSERT_TRUE(wait_until([this] { return current_is(0); })) << output.failures();
  // Compares the list object itself, not its contents: the window and the player share one list,
  // so a step forward moves through what is shown.
  EXPECT_EQ(state.playing, window()->model->list()) << "the favourites are the playing list";
  type_in_entry("周杰伦");  // ▶| does nothing with the entry empty, as designed
  click(state.widgets.bottonDown);
  ASSERT_TRUE(wait_until([this] { return current_is(1); })) << "▶| steps within the favourites";
  // `number` counts from 0 within the playing list, so the second favourite is 1.
  EXPECT_EQ(state.number, 1);

  select_rows({2});
  press(window()->rows, Qt::Key_Return);
  ASSERT_TRUE(wait_until([this] { return current_is(2); })) << output.failures();
  EXPECT_EQ(state.number, 2);
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(LibraryWindowTest, AQueuedRowPlaysAndLeavesTheQueueAndTheQueueClears) {
  queue_tracks(state, {track_of(record(0)), track_of(record(1)), track_of(record(2))}, QueuePlace::last);
  open_window();
  show(library::kQueue);
  EXPECT_TRUE(window()->clear_queue->isVisible());
  // The middle row is chosen on purpose: it leaves alone, and the row before it stays queued.
  select_rows({1});
  press(window()->rows, Qt::Key_Return);
  ASSERT_TRUE(wait_until([this] { return current_is(1); })) << output.failures();
  EXPECT_EQ(shown_titles(), titles({0, 2}));
  EXPECT_EQ(list_texts()[1], "播放队列 (2)");
  click(window()->clear_queue);
  EXPECT_EQ(shown_titles(), QStringList());
  EXPECT_EQ(list_texts()[1], "播放队列 (0)");
}

TEST_F(LibraryWindowTest, TheNameDialogShowsTheWordForEachBadNameAndStaysOpen) {
  own_list("跑步", {});
  struct Case {
    QString name;
    std::string why;
  };
  const std::vector<Case> cases{{"", "empty"},
                                {"   ", "blank"},
                                {"跑步", "taken"},
                                {" 跑步 ", "taken, trimmed"},
                                {QString(101, QChar(0x6B4C)), "too long"}};
  // The same check the library makes, against the lists as they stand, so the words in the dialog
  // cannot drift from the library's.
  const NameCheck check = [this](const QString& name) {
    return QString::fromStdString(library::check_list_name(name.toStdString(), state.library.lists));
  };
  QDialog* dialog = make_list_name_dialog(state.widgets.root.get(), "新建列表", "", check);
  // Shown and not run with exec(), which would block here; the test clicks OK itself.
  dialog->show();
  auto* edit = dialog->findChild<QLineEdit*>("list_name");
  auto* word = dialog->findChild<QLabel*>("list_name_word");
  auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  // One dialog goes through the bad names in turn, so it also has to recover from a refusal and
  // put the new word in place of the last.
  for (const Case& bad : cases) {
    edit->setText(bad.name);
    click(ok);
    // The name is trimmed before it is checked, which is why " 跑步 " counts as taken.
    const QString expected = check(bad.name.trimmed());
    ASSERT_FALSE(expected.isEmpty()) << bad.why;
    EXPECT_EQ(word->text(), expected) << bad.why;
    EXPECT_TRUE(word->isVisible()) << bad.why;
    EXPECT_TRUE(dialog->isVisible()) << bad.why << ": the dialog stays open";
    // Rejected is also the result a dialog has before it is answered, so this says that OK has not
    // accepted it.
    EXPECT_EQ(dialog->result(), QDialog::Rejected) << bad.why;
  }
  edit->setText("  夜跑  ");
  click(ok);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(list_name_in(dialog), "夜跑");
  delete dialog;
}

TEST_F(LibraryWindowTest, OwnListsAreMadeRenamedAndDeletedWithACountedQuestion) {
  answer_dialogs();
  favour({0, 1});
  open_window();
  names_to_give = {"夜跑"};
  click(window()->new_list);
  // mid(3) skips the built-in lists; the new one stands before the search history.
  EXPECT_EQ(list_texts().mid(3), QStringList({"夜跑 (0)", "搜索历史 (0)"}));
  const ListId made = shown_list(state);
  EXPECT_GT(made, library::kHistory) << "the new list is shown";
  EXPECT_TRUE(window()->rename_list->isEnabled());

  // 加入列表 ▸ 新建列表… in the row menu: a second list with the rows selected.
  show(library::kFavourites);
  select_rows({0, 1});
  // The menu is built for the rows selected now and belongs to the caller, who deletes it below.
  QMenu* menu = shown_rows_menu(state, window()->rows);
  QMenu* add_to = nullptr;
  for (QAction* action : menu->actions()) {
    if (action->text() == "加入列表") add_to = action->menu();
  }
  ASSERT_NE(add_to, nullptr);
  QStringList entries;
  for (QAction* action : add_to->actions()) entries << action->text();
  // The empty text is the separator between the own lists and the entry that makes a new one.
  EXPECT_EQ(entries, QStringList({"夜跑", "", "新建列表…"}));
  names_to_give = {"晨跑"};
  add_to->actions().back()->trigger();
  delete menu;
  EXPECT_EQ(list_texts().mid(3), QStringList({"夜跑 (0)", "晨跑 (2)", "搜索历史 (0)"}));

  show(made);
  names_to_give = {"周末"};
  click(window()->rename_list);
  EXPECT_EQ(list_texts()[3], "周末 (0)");
  // Index 4 is the second own list: 0 to 2 are built in and 3 is the one just renamed.
  show(window()->list_ids[4]);
  click(window()->delete_list);
  EXPECT_EQ(questions, std::vector<QString>{"删除列表“晨跑”（2 首）？"});
  EXPECT_EQ(list_texts().mid(3), QStringList({"周末 (0)", "搜索历史 (0)"}));
  EXPECT_EQ(shown_list(state), library::kFavourites) << "a deleted list gives way to the favourites";

  // From here the texts come from the file and not from what the window held in memory.
  reopen_library();
  EXPECT_EQ(list_texts(),
            QStringList({"我的收藏 (2)", "播放队列 (0)", "最近播放 (0)", "周末 (0)", "搜索历史 (0)"}))
      << "as the file keeps them";
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(LibraryWindowTest, RowsMoveByCtrlArrowsAndByDraggingAndTheFileKeepsTheOrder) {
  const ListId list = own_list("跑步", {0, 1, 2, 3});
  open_window();
  show(list);
  select_rows({0});
  press(window()->rows, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(shown_titles(), titles({1, 0, 2, 3}));
  // Pressed again without selecting anew, so the selection must have followed the row from 0 to 1;
  // otherwise track 1 would move back down.
  press(window()->rows, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(shown_titles(), titles({1, 2, 0, 3})) << "the row moved stays selected";
  // Of 1, 2, 0, 3 these are tracks 2 and 0. They move up as a block past track 1 and keep their
  // own order.
  select_rows({1, 2});
  press(window()->rows, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(shown_titles(), titles({2, 0, 1, 3}));
  press(window()->rows, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_EQ(shown_titles(), titles({2, 0, 1, 3})) << "at the top already";

  // A drag of rows 0 and 2 dropped on row 3 (before it).
  LibraryListModel* model = window()->model;
  // The second index lies in column 1, so the drag has to go by rows and not by the cell taken.
  std::unique_ptr<QMimeData> dragged(model->mimeData({model->index(0, 0), model->index(2, 1)}));
  // Row and column -1 with a valid parent are how Qt reports a drop onto an item. Of 2, 0, 1, 3
  // tracks 2 and 1 are lifted out and put before 3, giving 0, 2, 1, 3.
  model->dropMimeData(dragged.get(), Qt::MoveAction, -1, -1, model->index(3, 0));
  EXPECT_EQ(shown_titles(), titles({0, 2, 1, 3}));
  dragged.reset(model->mimeData({model->index(0, 0)}));
  // Without a parent the row is a gap between rows, and 4 is the one below the last. The target
  // counts the dragged row as still there, so track 0 ends up last.
  model->dropMimeData(dragged.get(), Qt::MoveAction, 4, 0, {});
  EXPECT_EQ(shown_titles(), titles({2, 1, 3, 0})) << "dropped below the last row";

  reopen_library();
  EXPECT_EQ(shown_titles(), titles({2, 1, 3, 0})) << "as the file keeps it";
  show(library::kFavourites);
  EXPECT_FALSE(model->canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, {}))
      << "the favourites keep their order";
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(LibraryWindowTest, SelectedRowsAreRemovedFromEachList) {
  answer_dialogs();
  favour({0, 1, 2});
  const ListId list = own_list("跑步", {0, 1, 2});
  queue_tracks(state, {track_of(record(3)), track_of(record(4))}, QueuePlace::last);
  // Played in the order 5, 6, so the history shows 6 first.
  for (const int row : {5, 6}) keep(library::RecordPlay{record(row), library::Clock::now()});
  open_window();
  struct Case {
    ListId list;
    std::vector<int> select;
    QStringList left;
  };
  show(library::kHistory);
  // The history has a fifth column that the favourites, with their four, do not have.
  EXPECT_EQ(window()->model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), "播放时间");
  EXPECT_EQ(shown_titles(), titles({6, 5})) << "newest first";
  // Own list: rows 0 and 2 go and track 1 stays, so rows with a gap between them are removed
  // together. The other lists lose one row apiece.
  for (const Case& each : std::vector<Case>{{list, {0, 2}, titles({1})},
                                            {library::kFavourites, {1}, titles({0, 2})},
                                            {library::kQueue, {0}, titles({4})},
                                            {library::kHistory, {0}, titles({5})}}) {
    show(each.list);
    select_rows(each.select);
    press(window()->rows, Qt::Key_Delete);
    EXPECT_EQ(shown_titles(), each.left) << each.list;
  }
  // Removing the row from the favourites takes the mark off the track too, wherever it is asked
  // for.
  EXPECT_FALSE(is_favourite(state, track_of(record(1)).rid));
  show(library::kFavourites);
  select_rows({0});
  click(window()->remove);
  EXPECT_EQ(shown_titles(), titles({2}));

  reopen_library();
  EXPECT_EQ(list_texts(),
            QStringList({"我的收藏 (1)", "播放队列 (1)", "最近播放 (1)", "跑步 (1)", "搜索历史 (0)"}));
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(LibraryWindowTest, TheRowMenuQueuesFavoursAndRemovesTheSelectedRows) {
  const ListId list = own_list("跑步", {0, 1, 2});
  favour({1});
  open_window();
  show(list);
  // Builds a fresh menu for the current selection, triggers the entry with this text and fails the
  // test if there is none. The return is needed so that FAIL() is reached just when nothing
  // matched.
  const auto take = [this](const QString& text) {
    std::unique_ptr<QMenu> menu(shown_rows_menu(state, window()->rows));
    for (QAction* action : menu->actions()) {
      if (action->text() == text) {
        ASSERT_TRUE(action->isEnabled()) << text.toStdString();
        action->trigger();
        return;
      }
    }
    FAIL() << "no " << text.toStdString();
  };
  select_rows({0, 2});
  take("加入播放队列");
  select_rows({1});
  // Goes in front of the two queued above, so the queue reads 1, 0, 2, as is checked further down.
  take("下一首播放");
  EXPECT_EQ(list_texts()[1], "播放队列 (3)");
  select_rows({0, 2});
  // Tracks 0 and 2 join track 1, which was a favourite from the start: 3 in all.
  take("收藏");
  EXPECT_EQ(list_texts()[0], "我的收藏 (3)");
  select_rows({0, 1});
  take("取消收藏");  // every row selected is a favourite
  EXPECT_EQ(list_texts()[0], "我的收藏 (1)");
  // Rows 0 and 1 are still selected, so the own list loses tracks 0 and 1 and keeps 2.
  take("移除");
  EXPECT_EQ(shown_titles(), titles({2}));
  show(library::kQueue);
  EXPECT_EQ(shown_titles(), titles({1, 0, 2})) << "下一首播放 goes first";
  select_rows({0});
  take("播放");
  ASSERT_TRUE(wait_until([this] { return current_is(1); })) << output.failures();
}

TEST_F(LibraryWindowTest, TheSearchHistorySearchesAgainAndItsKeywordsGo) {
  for (const char* keyword : {"周杰伦", "林俊杰", "陈奕迅"}) keep(library::RecordSearch{keyword});
  open_window();
  show(kSearchHistory);
  EXPECT_EQ(window()->pages->currentIndex(), kSearchesPage);
  ASSERT_EQ(window()->searches->count(), 3);
  EXPECT_EQ(window()->searches->item(0)->text(), "陈奕迅") << "newest first";
  // The last row is the oldest keyword, so its move to the top can be seen afterwards.
  window()->searches->setCurrentRow(2);
  press(window()->searches, Qt::Key_Return);
  EXPECT_EQ(state.widgets.entry->text(), "周杰伦");
  // The search runs in the background, so its results are waited for.
  ASSERT_TRUE(wait_until([this] { return state.widgets.text->count() > 0; })) << output.failures();
  EXPECT_EQ(window()->searches->item(0)->text(), "周杰伦") << "searched again: on top";

  // The repeated keyword moved up and was not doubled: the rows are 周杰伦, 陈奕迅, 林俊杰, and row 1 is
  // the one deleted.
  window()->searches->setCurrentRow(1);
  press(window()->searches, Qt::Key_Delete);
  EXPECT_EQ(state.library.searches, (std::vector<std::string>{"周杰伦", "林俊杰"}));
  click(window()->clear_searches);
  EXPECT_EQ(window()->searches->count(), 0);
  EXPECT_EQ(list_texts().back(), "搜索历史 (0)");
}

TEST_F(LibraryWindowTest, ExportedListsImportBackAndTheBoxTellsWhatCameIn) {
  answer_dialogs();
  const ListId list = own_list("跑步", {0, 1, 2});
  favour({3});
  open_window();
  show(list);
  std::vector<ExportChoice> exports{{home / "all.json", ExportKind::all_json},
                                    {home / "run.json", ExportKind::shown_json},
                                    {home / "run.m3u8", ExportKind::shown_m3u8}};
  QStringList shown_names;
  // Hands out the three choices in turn and notes the name it was offered, that of the list shown.
  state.library.dialogs.choose_export = [&](QWidget*, const QString& shown) -> std::optional<ExportChoice> {
    shown_names << shown;
    const ExportChoice next = exports.front();
    exports.erase(exports.begin());
    return next;
  };
  for (int i = 0; i < 3; ++i) click(window()->export_lists);
  EXPECT_EQ(shown_names, QStringList({"跑步", "跑步", "跑步"}));
  for (const char* name : {"all.json", "run.json", "run.m3u8"})
    EXPECT_GT(std::filesystem::file_size(home / name), 0u) << name;
  std::ifstream m3u8(home / "run.m3u8");
  const std::string playlist((std::istreambuf_iterator<char>(m3u8)), {});
  EXPECT_NE(playlist.find(standin::default_catalogue()[1].name), std::string::npos) << playlist;

  // Own list and favourite are removed first, so what appears after the import can only come from
  // the file.
  delete_shown_list(state);
  keep(library::SetFavourite{record(3), false});
  ASSERT_EQ(list_texts(), QStringList({"我的收藏 (0)", "播放队列 (0)", "最近播放 (0)", "搜索历史 (0)"}));
  state.library.dialogs.choose_import = [&](QWidget*) { return std::optional(home / "all.json"); };
  click(window()->import_lists);
  EXPECT_EQ(list_texts(),
            QStringList({"我的收藏 (1)", "播放队列 (0)", "最近播放 (0)", "跑步 (3)", "搜索历史 (0)"}));
  // Looked up by its place: the id in `list` belonged to the list that was deleted.
  show(window()->list_ids[3]);
  EXPECT_EQ(shown_titles(), titles({0, 1, 2}));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "导入");
  EXPECT_TRUE(boxes[0].message.startsWith("导入了")) << boxes[0].message.toStdString();

  // Read again: nothing new, every row a duplicate; a file past 8 MiB is not read.
  click(window()->import_lists);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(boxes[1].message.contains("重复")) << boxes[1].message.toStdString();
  // One byte past the limit, and nothing but spaces: the size has to be the reason given, not the
  // missing JSON.
  std::ofstream(home / "big.json") << std::string(kImportMaxBytes + 1, ' ');
  state.library.dialogs.choose_import = [&](QWidget*) { return std::optional(home / "big.json"); };
  click(window()->import_lists);
  ASSERT_EQ(boxes.size(), 3u);
  // The whole output is compared, so the two good imports before must have left no failure line.
  EXPECT_EQ(output.failure_lines(),
            std::vector<std::string>{"velmo-player: import failed: the file is larger than 8 MiB"});
}

TEST_F(LibraryWindowTest, ABackupChosenByItsDateAndConfirmedReplacesTheLibraryShown) {
  answer_dialogs();
  // The day's first change takes the day's backup, of the library before it.
  own_list("跑步", {0, 1});
  state.library.store->flush();
  open_window();
  QStringList dates_offered;
  state.library.dialogs.choose_backup = [&](QWidget*, const QStringList& dates) -> std::optional<int> {
    dates_offered = dates;
    return 0;
  };
  click(window()->restore);
  // An ASSERT, because the date is read by index just below.
  ASSERT_EQ(dates_offered.size(), 1) << dates_offered.join(", ").toStdString();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], "用 " + dates_offered[0] + " 的备份替换现在的音乐库？");
  EXPECT_EQ(list_texts(), QStringList({"我的收藏 (0)", "播放队列 (0)", "最近播放 (0)", "搜索历史 (0)"}))
      << "the library as the backup holds it";

  // The library as it was before the restore was backed up first: back again.
  click(window()->restore);
  // The backup taken before the first restore is now listed ahead of the day's, and index 0 picks
  // it.
  ASSERT_EQ(dates_offered.size(), 2);
  const QStringList before_restore{"我的收藏 (0)", "播放队列 (0)", "最近播放 (0)", "跑步 (2)",
                                   "搜索历史 (0)"};
  EXPECT_EQ(list_texts(), before_restore) << "the newest, taken before the restore";
  state.library.dialogs.confirm = [](QWidget*, const QString&, const QString&) { return false; };
  state.library.dialogs.choose_backup = [](QWidget*, const QStringList& dates) -> std::optional<int> {
    // The last date is the oldest, a library without 跑步, so a restore made in spite of the refusal
    // would show.
    return static_cast<int>(dates.size()) - 1;
  };
  click(window()->restore);
  EXPECT_EQ(list_texts(), before_restore) << "not confirmed: nothing restored";
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(LibraryWindowTest, ReadOnlyLibrarySaysSoAndOffersNoChange) {
  // A library file that is a symlink is refused: nothing is kept this run.
  state.library.store.reset();
  // SQLite's write-ahead log and its shared memory sit beside the file under these endings. They
  // go as well, so that nothing of the former library is left, and the path has to be free for the
  // link.
  for (const char* end : {"", "-wal", "-shm"})
    std::filesystem::remove(state.folders.library_file.string() + end);
  // An empty file, which opened directly would become a library: the link is what gets it refused.
  std::ofstream(home / "elsewhere.db") << "";
  std::filesystem::create_symlink(home / "elsewhere.db", state.folders.library_file);
  open_library();
  ASSERT_FALSE(state.library.store->writable());
  open_window();
  EXPECT_TRUE(window()->read_only->isVisible());
  EXPECT_EQ(window()->read_only->text(), kLibraryRefused);
  // Buttons that would write are disabled, the search history's among them; exporting only reads
  // and stays enabled.
  for (QPushButton* change : {window()->new_list, window()->remove, window()->restore, window()->import_lists,
                              window()->clear_searches}) {
    EXPECT_FALSE(change->isEnabled()) << change->objectName().toStdString();
  }
  EXPECT_FALSE(window()->rows->dragEnabled());
  EXPECT_TRUE(window()->export_lists->isEnabled()) << "what it holds can still be read";
}

TEST_F(LibraryWindowTest, PlaceAndSizeAreKeptAcrossRuns) {
  const std::filesystem::path file = home / "config/velmo/settings.ini";
  const auto kept = [&] { return read_settings(file, output.sink()).values; };
  // A setting that was there before, to see that storing the window's place leaves it alone.
  ASSERT_TRUE(write_settings(file, {{"volume", 40}}, output.sink()));
  open_settings(state, file);
  open_window();
  window()->setGeometry(70, 60, 640, 420);
  // Read back and not taken from the numbers above, as the window system may adjust what was asked
  // for.
  const QRect placed = window()->geometry();
  window()->close();
  // The file is written some time after the window closes, so it is polled for up to 3 seconds.
  ASSERT_TRUE(wait_until([&] { return kept().contains("library/geometry"); }, 3s));
  EXPECT_EQ(kept()["volume"].toInt(), 40);

  // A second state on the same settings file plays the part of the next run of the program.
  AppState next(state.client, state.folders);
  open_settings(next, file);
  build_window(next);
  EXPECT_EQ(next.library.window, nullptr);
  open_library_window(next);
  ASSERT_NE(next.library.window, nullptr);
  EXPECT_EQ(next.library.window->geometry(), placed);
  next.library.window->setGeometry(5000, 5000, 640, 420);  // off every screen
  // The window is still open here, so its place has to be kept on the way out, without a close
  // before it.
  take_way_out(next);

  AppState third(state.client, state.folders);
  open_settings(third, file);
  build_window(third);
  open_library_window(third);
  const QRect screen = QApplication::primaryScreen()->availableGeometry();
  // The frame has to fit as a whole, title bar included, or the window could not be moved with the
  // mouse.
  EXPECT_TRUE(screen.contains(third.library.window->frameGeometry())) << "kept on screen";
}

TEST_F(LibraryWindowTest, EveryControlHasAnAccessibleName) {
  open_window();
  // findChildren goes through the whole tree, so controls on a page not shown now are checked too.
  for (QWidget* control : window()->findChildren<QWidget*>()) {
    if (qobject_cast<QPushButton*>(control) || qobject_cast<QAbstractItemView*>(control)) {
      EXPECT_FALSE(control->accessibleName().isEmpty())
          << control->metaObject()->className() << " " << control->objectName().toStdString();
    }
  }
}

}  // namespace
}  // namespace velmo::testing_support
