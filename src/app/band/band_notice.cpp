#include "app/band/band_notice.h"

#include <QLabel>
#include <QTimer>

#include "app/core/controls.h"
#include "app/core/notices.h"
#include "playback/player.h"

namespace velmo {

void build_band_notice(AppState& state, QWidget* window, const QRect& area) {
  QLabel* label = add_label(window, "band_notice", "", 9);
  label->setGeometry(area);
  label->setAlignment(Qt::AlignCenter);
  // Drawn over the place's controls, which it stands for while it shows.
  label->setAutoFillBackground(true);
  label->hide();
  state.band_notice = label;
  state.notices.chosen.push_back([](AppState& state, const ChosenTrack&) { hide_band_notice(state); });
  state.notices.failed.push_back([](AppState& state, std::uint64_t) {
    if (player::output_failed()) show_band_notice(state, kNoSoundOutput);
  });
}

// Over a track that plays, the notice gives the track's place back after a
// while: the listener has read it by then.
constexpr int kShownOverATrackMs = 5000;

void show_band_notice(AppState& state, const QString& text) {
  QLabel* label = state.band_notice;
  label->setText(text);
  label->setAccessibleName(text);
  label->show();
  label->raise();
  if (state.current && player::sound_state() != player::SoundState::stopped) {
    QTimer::singleShot(kShownOverATrackMs, label, [label, text] {
      if (label->text() == text) label->hide();
    });
  }
}

void hide_band_notice(AppState& state) { state.band_notice->hide(); }

}  // namespace velmo
