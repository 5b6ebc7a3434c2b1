#include "app/library/library_window.h"

#include <QMenu>
#include <QPushButton>

#include "app/core/controls.h"
#include "app/core/handler_guard.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"

namespace velmo {

std::vector<QWidget*> build_library_button(AppState& state, QWidget* window, const QRect& area) {
  LibraryRoom& room = state.library;
  const int half = area.width() / 2;
  room.library_button = add_button(window, "library_button", "♫", 11);
  room.library_button->setGeometry(area.x() + half, area.y(), area.width() - half, area.height());
  room.library_button->setFlat(true);
  room.library_button->setAccessibleName("我的音乐");
  room.library_button->setToolTip("我的音乐 (Ctrl+B)");
  on_click(state, room.library_button, open_library_window);
  on_key(state, window, Qt::CTRL | Qt::Key_B, open_library_window);
  return {room.library_button};
}

void open_library_window(AppState&) {}

void add_to_list_menu(AppState& state, QMenu* menu, const std::vector<Track>& tracks) {
  QMenu* lists = menu->addMenu("加入列表");
  for (const library::ListInfo& info : state.library.lists) {
    if (info.kind != library::ListKind::own) continue;
    lists->addAction(QString::fromStdString(info.name), menu, [&state, id = info.id, tracks] {
      enter(state, [&] {
        library::AddEntries change{id, {}, std::nullopt};
        for (const Track& track : tracks) change.entries.push_back(new_entry(record_of(track)));
        keep_change(state, std::move(change));
      });
    });
  }
  lists->setEnabled(!lists->isEmpty() && !tracks.empty());
}

}  // namespace velmo
