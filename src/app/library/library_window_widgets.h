// The library window's widget class and the controls it holds. What they
// show and do is set up in app/library/library_window.cpp and kept by the
// handlers in app/library/library_actions.h and library_files.h.
#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "library/library.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace velmo {

class LibraryListModel;

class LibraryWindow : public QWidget {
 public:
  // A top-level window of its own that `owner` deletes, and that never
  // keeps the player running once the main window has closed.
  explicit LibraryWindow(QWidget* owner);
  // Its controls' connections go first: the state they reach may be gone
  // by the time the controls, taken down with it, tell their last changes.
  ~LibraryWindow() override;

  // Called once the listener has closed the window (it is then hidden).
  std::function<void()> on_closed;

  QLabel* read_only = nullptr;  // the line at the top of a library that keeps no change
  // Left: the lists, each with its count, then 搜索历史.
  QListWidget* lists = nullptr;
  std::vector<library::ListId> list_ids;  // one a row of `lists`; kSearchHistory for the last
  QPushButton* new_list = nullptr;
  QPushButton* rename_list = nullptr;
  QPushButton* delete_list = nullptr;
  // Right: the list's rows, or the search history.
  QStackedWidget* pages = nullptr;
  QTableView* rows = nullptr;
  LibraryListModel* model = nullptr;
  QPushButton* play = nullptr;
  QPushButton* remove = nullptr;
  QPushButton* clear_queue = nullptr;
  QListWidget* searches = nullptr;
  QPushButton* search_again = nullptr;
  QPushButton* remove_search = nullptr;
  QPushButton* clear_searches = nullptr;
  // Below: the file's backups and the documents.
  QPushButton* restore = nullptr;
  QPushButton* export_lists = nullptr;
  QPushButton* import_lists = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The row of `lists` that stands for the search history.
inline constexpr library::ListId kSearchHistory = -1;

enum LibraryPage { kRowsPage = 0, kSearchesPage = 1 };

}  // namespace velmo
