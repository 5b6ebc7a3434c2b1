#include "app/position.h"

#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/diagnostics.h"
#include "app/handler_guard.h"
#include "app/lyrics.h"
#include "playback/player.h"

namespace velmo {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// How often the band follows the sound: its times change once a second, and
// a step of the bar is more than a second of most tracks. The lyrics' current
// line, while it shows, follows within a tenth of a second.
constexpr milliseconds kBandStep{500};
constexpr milliseconds kLyricsStep{100};

// A service length further off than this from the decoded one is worth a line.
constexpr seconds kLengthTolerance{5};

int bar_units(microseconds time) { return static_cast<int>(duration_cast<milliseconds>(time).count()); }

// Once per track, when the whole file has told its length.
void check_service_length(AppState& state, const player::StreamLength& decoded) {
  CurrentTrack& track = *state.current;
  if (track.length_checked || !decoded.whole || !track.duration_seconds) return;
  track.length_checked = true;
  const seconds service{*track.duration_seconds};
  const seconds heard = duration_cast<seconds>(decoded.length);
  if (std::abs((heard - service).count()) <= kLengthTolerance.count()) return;
  diagnostic_line(state.diagnostics,
                  {"length", track.url, std::to_string(heard.count()), std::to_string(service.count())});
}

// Moving the bar repaints it: only once its knob would move a pixel, or
// once it is a second behind (a pixel of a long track is many seconds), and
// at either end.
bool worth_moving(const QSlider& bar, int value) {
  constexpr int kSecond = 1000;
  if (value == bar.value()) return false;
  if (value == bar.minimum() || value == bar.maximum() || std::abs(value - bar.value()) >= kSecond)
    return true;
  const auto pixel = [&bar](int at) {
    return QStyle::sliderPositionFromValue(bar.minimum(), bar.maximum(), at, bar.width());
  };
  return pixel(value) != pixel(bar.value());
}

bool something_moves() {
  return player::sound_state() == player::SoundState::playing || player::live_workers() > 0;
}

}  // namespace

QString clock_text(std::optional<microseconds> time) {
  if (!time) return "--:--";
  const long long total = duration_cast<seconds>(*time).count();
  const long long hours = total / 3600;
  const long long minutes = total / 60 % 60;
  const long long secs = total % 60;
  if (hours > 0) return QString::asprintf("%lld:%02lld:%02lld", hours, minutes, secs);
  return QString::asprintf("%lld:%02lld", minutes, secs);
}

std::optional<microseconds> track_length(const AppState& state) {
  if (!state.current) return std::nullopt;
  const std::optional<player::StreamLength> stream = player::length();
  if (stream && stream->whole) return stream->length;
  if (state.current->duration_seconds) return seconds(*state.current->duration_seconds);
  if (stream) return stream->length;
  return std::nullopt;
}

void follow_position(AppState& state) {
  Widgets& w = state.widgets;
  if (w.position_bar == nullptr) return;  // no band: a window built without it
  if (state.current) {
    if (const auto stream = player::length()) check_service_length(state, *stream);
  }
  const std::optional<microseconds> length = track_length(state);
  const std::optional<microseconds> place =
      length ? std::optional(std::min(player::position(), *length)) : std::nullopt;
  const QString elapsed = clock_text(place);
  const QString total = clock_text(length);
  const bool length_changed = total != w.total_time->text();
  if (length_changed || elapsed != w.elapsed_time->text()) {
    // Read out as time, not as the bar's milliseconds.
    w.position_bar->setAccessibleDescription(elapsed + " / " + total);
  }
  w.elapsed_time->setText(elapsed);
  w.total_time->setText(total);
  w.position_bar->setEnabled(length.has_value());
  if (!w.position_bar->isSliderDown()) {  // the user's drag wins until released
    w.position_bar->setRange(0, length ? bar_units(*length) : 0);
    const int value = place ? bar_units(*place) : 0;
    if (worth_moving(*w.position_bar, value)) w.position_bar->setValue(value);
  }
  follow_lyrics(state);
  if (something_moves()) {
    const bool lyrics_shown = w.lyrics_window != nullptr && w.lyrics_window->isVisible();
    const milliseconds step = lyrics_shown ? kLyricsStep : kBandStep;
    if (w.position_timer->intervalAsDuration() != step) w.position_timer->setInterval(step);
    if (!w.position_timer->isActive()) w.position_timer->start();
  } else {
    w.position_timer->stop();
  }
  if (length_changed && state.on_length_change) state.on_length_change();
}

void seek_to(AppState& state, microseconds place) {
  guarded(state, "seek failed", [&] {
    const std::optional<microseconds> length = track_length(state);
    if (!length) return;
    if (!player::seek(std::clamp(place, microseconds{0}, *length))) return;
    follow_position(state);
    if (state.on_seeked) state.on_seeked();
  });
}

void seek_back(AppState& state) { seek_to(state, player::position() - kSeekStep); }

void seek_forward(AppState& state) { seek_to(state, player::position() + kSeekStep); }

void seek_to_bar(AppState& state) {
  seek_to(state, milliseconds(state.widgets.position_bar->sliderPosition()));
}

}  // namespace velmo
