#include "app/window.h"

#include <QMessageBox>
#include <QPushButton>
#include <vector>

#include "app/band/band_notice.h"
#include "app/band/play_order.h"
#include "app/band/position.h"
#include "app/band/volume.h"
#include "app/choice/going_on.h"
#include "app/core/handler_guard.h"
#include "app/core/settings_keeper.h"
#include "app/library/library_room.h"
#include "app/lyrics/lyrics_toggle.h"
#include "app/rows/result_rows.h"
#include "app/rows/row_menu.h"
#include "app/save/save.h"
#include "app/search/next_page.h"
#include "app/search/search.h"
#include "app/settings/settings_window.h"
#include "app/transport/transport.h"

namespace velmo {

namespace {

// The band below the list (y 403 to 423), the window's full width: where the
// track is on the left; the ♥ and 我的音乐, the play order, the volume and the
// lyrics toggle on the right.
constexpr int kBandTop = 403;
constexpr int kBandHeight = 20;
constexpr QRect kPositionArea{2, kBandTop, 226, kBandHeight};
constexpr QRect kLibraryArea{230, kBandTop, 44, kBandHeight};
constexpr QRect kPlayOrderArea{276, kBandTop, 56, kBandHeight};
constexpr QRect kVolumeArea{336, kBandTop, 90, kBandHeight};
constexpr QRect kLyricsArea{430, kBandTop, 22, kBandHeight};
// Under the now-playing label, beside 下载: a save's progress.
constexpr QRect kSaveProgressArea{130, 81, 170, 13};

}  // namespace

void build_window(AppState& state) {
  state.widgets.root = std::make_unique<QWidget>();
  QWidget* root = state.widgets.root.get();
  root->setObjectName("root");
  root->setWindowTitle("Velmo_music播放器v1.2");
  root->setGeometry(500, 100, 455, 425);
  root->setFixedSize(455, 425);
  start_settings_keeper(state, root);

  const std::vector<QWidget*> search = build_search(state, root);
  const std::vector<QWidget*> transport = build_transport(state, root);
  const std::vector<QWidget*> save = build_save(state, root);
  const std::vector<QWidget*> rows = build_result_rows(state, root);

  // Tab goes round the window as it reads: the entry and its button, the
  // row of buttons (下载 first), the list, then the band below it.
  std::vector<QWidget*> tab_order;
  for (const auto& room :
       {search, save, transport, rows, build_position(state, root, kPositionArea),
        build_library(state, root, kLibraryArea), build_play_order(state, root, kPlayOrderArea),
        build_volume(state, root, kVolumeArea), build_lyrics(state, root, kLyricsArea)}) {
    tab_order.insert(tab_order.end(), room.begin(), room.end());
  }
  for (std::size_t i = 1; i < tab_order.size(); ++i) QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);
  build_band_notice(state, root, kPositionArea);
  build_save_progress(state, root, kSaveProgressArea);

  state.show_info = [root](const QString& title, const QString& message) {
    QMessageBox::information(root, title, message);
  };
  build_going_on(state, root);
  build_row_menu(state);
  build_settings(state, root);
  follow_the_list_end(state);
  for (QPushButton* button : root->findChildren<QPushButton*>()) button->setAutoDefault(true);
  follow_sound(state);
}

}  // namespace velmo
