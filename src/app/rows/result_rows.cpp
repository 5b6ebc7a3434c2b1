#include "app/rows/result_rows.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScrollBar>
#include <QShortcut>

#include "app/choice/playback_handlers.h"
#include "app/core/controls.h"
#include "app/core/notices.h"

namespace velmo {

namespace {

// The current row, highlighted and in view, when the list shown is the one
// it plays from, whichever way it became current.
void follow_current_row(AppState& state, const ChosenTrack& chosen) {
  if (state.playing != state.results) return;
  QListWidget* list = state.widgets.text;
  QListWidgetItem* item = list->item(chosen.row);
  if (item == nullptr) return;
  state.rows.following = true;
  list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
  list->scrollToItem(item);
  state.rows.following = false;
  state.rows.picked = false;
}

// Return on a row: played as a double-click plays it. A row tabbed into has
// the focus frame and no selection: Return selects it first.
void play_focused_row(AppState& state) {
  QListWidget* list = state.widgets.text;
  if (list->selectedItems().isEmpty() && list->currentItem() != nullptr)
    list->currentItem()->setSelected(true);
  click_1(state);
}

}  // namespace

std::vector<QWidget*> build_result_rows(AppState& state, QWidget* window) {
  QListWidget* list = add_control<QListWidget>(window, "text", 15);
  state.widgets.text = list;
  list->setGeometry(30, 100, 400, 300);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar shows how long the list is once its rows do not fit, inside
  // the list's pixels.
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // A flat bar, as the save's progress is: the style's own is drawn in
  // part on Qt's thread pool, a second thread painting at every scroll.
  list->verticalScrollBar()->setStyleSheet(
      "QScrollBar:vertical { background: palette(base); width: 10px; margin: 0; }"
      "QScrollBar::handle:vertical { background: palette(mid); min-height: 20px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [&state] {
    if (!state.rows.following) state.rows.picked = true;
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, window,
                   [left_double_click = command(state, click_1)] {
                     if (QGuiApplication::mouseButtons() & Qt::LeftButton) left_double_click();
                   });
  // Return on a row plays it, as a double-click does.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* on_row = new QShortcut(key, list);
    on_row->setContext(Qt::WidgetShortcut);
    QObject::connect(on_row, &QShortcut::activated, window, command(state, play_focused_row));
  }
  state.notices.chosen.push_back(follow_current_row);
  return {list};
}

std::vector<int> picked_rows(const AppState& state) {
  if (!state.rows.picked) return {};
  return selected_rows(state);
}

}  // namespace velmo
