/*
 * Every right press on a row builds a fresh menu, so its entries match the selection, the
 * favourites and any save under way at that moment. Entries hand their work to handlers through
 * command(); only copying titles is done here. The list must already stand in state.widgets.text
 * when build_row_menu runs.
 */
#include "app/rows/row_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <algorithm>

#include "app/choice/playback_handlers.h"
#include "app/core/controls.h"
#include "app/core/handler_guard.h"
#include "app/library/favourite.h"
#include "app/library/library_window.h"
#include "app/library/play_queue.h"
#include "app/save/save.h"
#include "app/settings/settings_window.h"

namespace velmo {

QMenu* row_menu(AppState& state, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("row_menu");
  menu->addAction("播放", menu, command(state, click_1));
  menu->addAction("下载", menu, command(state, download));
  menu->addAction("复制歌名", menu, command(state, copy_titles));
  if (state.library.store != nullptr) {
    menu->addSeparator();
    const std::vector<Track> tracks = selected_tracks(state);
    // all_of holds for an empty range, so the empty test keeps an empty selection from counting as
    // all favourites. With one favourite among two rows, the entry still adds.
    const bool all_favourites =
        !tracks.empty() &&
        std::all_of(tracks.begin(), tracks.end(), [&](const Track& t) { return is_favourite(state, t.rid); });
    if (all_favourites) {
      menu->addAction(kUnfavouriteName, menu, command(state, unfavourite_rows));
    } else {
      menu->addAction(kFavouriteName, menu, command(state, favourite_rows));
    }
    menu->addAction("下一首播放", menu, command(state, play_next));
    menu->addAction("加入播放队列", menu, command(state, add_to_queue));
    add_to_list_menu(state, menu, tracks);
  }
  if (save_under_way(state)) menu->addAction("取消下载", menu, command(state, cancel_save));
  menu->addSeparator();
  menu->addAction("设置…", menu, command(state, open_settings_window));
  return menu;
}

void build_row_menu(AppState& state) {
  QListWidget* list = state.widgets.text;
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  // The list as context ends the connection with it; state is held by reference and must outlive
  // the list.
  QObject::connect(list, &QListWidget::customContextMenuRequested, list, [&state, list](const QPoint& where) {
    // A right press has already selected the row under it, unless it was
    // among those selected.
    if (list->itemAt(where) == nullptr) return;
    QMenu* menu = row_menu(state, list);
    // popup returns at once, so the menu lives on the heap; without this, closed menus would pile
    // up under the list.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(list->viewport()->mapToGlobal(where));
  });
}

void copy_titles(AppState& state) {
  guarded(state, "copy failed", [&] {
    QStringList lines;
    for (const int row : selected_rows(state)) {
      lines << QString::fromStdString(state.results->kuwo_name(row) + " - " +
                                      state.results->kuwo_artist(row));
    }
    // With nothing selected, the clipboard keeps what it held.
    if (!lines.isEmpty()) QGuiApplication::clipboard()->setText(lines.join('\n'));
  });
}

}  // namespace velmo
