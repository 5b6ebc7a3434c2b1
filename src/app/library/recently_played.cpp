#include "app/library/recently_played.h"

#include <QTimer>
#include <QWidget>

#include "app/core/notices.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"
#include "playback/player.h"

namespace velmo {

namespace {

// Looks at the current track's place: recorded once it has sounded long
// enough, else looked at again when it could have.
void count_play(AppState& state) {
  LibraryRoom& room = state.library;
  if (!state.current || room.play_counted == state.tracks_started) return;
  if (player::sound_state() == player::SoundState::stopped) return;  // a new choice looks again
  const std::chrono::microseconds sounded = player::position();
  if (sounded < kCountsAsPlayed) {
    // Paused, or the sound came late: again once it could have sounded enough.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(kCountsAsPlayed - sounded);
    room.play_timer->start(static_cast<int>(std::max<std::int64_t>(left.count(), 250)));
    return;
  }
  room.play_counted = state.tracks_started;
  keep_change(state, library::RecordPlay{record_of(*state.current), library::Clock::now()});
}

}  // namespace

void follow_plays(AppState& state, QWidget* window) {
  LibraryRoom& room = state.library;
  room.play_timer = new QTimer(window);
  room.play_timer->setSingleShot(true);
  QObject::connect(room.play_timer, &QTimer::timeout, window, [&state] { count_play(state); });
  state.notices.chosen.push_back([](AppState& state, const ChosenTrack&) {
    state.library.play_timer->start(
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kCountsAsPlayed).count()));
  });
}

}  // namespace velmo
