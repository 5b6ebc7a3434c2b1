#include "app/band/position.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "app/core/controls.h"
#include "app/core/diagnostics.h"
#include "app/core/handler_guard.h"
#include "app/core/notices.h"
#include "playback/player.h"

namespace velmo {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The band's times change once a second, and a pixel of the bar is more than
// a second of most tracks: the band wakes once a second of the sound, just
// after the second turns. The place moves in steps of the output's callback
// (23 ms), so the wake waits one step past the turn, not to fall just short
// of it and wake again at once. Until the stream has the whole file, the
// length shown may change too (its estimate, then the whole file's): the
// band looks at least this often then.
constexpr milliseconds kSecond{1000};
constexpr milliseconds kPastTheTurn{25};
constexpr milliseconds kLengthStep{500};

// Until the band may show something new.
milliseconds band_wait(microseconds place, bool length_may_change) {
  if (player::sound_state() != player::SoundState::playing) return kLengthStep;
  const milliseconds into_second = duration_cast<milliseconds>(place) % kSecond;
  const milliseconds turn = kSecond - into_second + kPastTheTurn;
  return length_may_change ? std::min(turn, kLengthStep) : turn;
}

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
  if (value == bar.value()) return false;
  if (value == bar.minimum() || value == bar.maximum() || std::abs(value - bar.value()) >= kSecond.count())
    return true;
  const auto pixel = [&bar](int at) {
    return QStyle::sliderPositionFromValue(bar.minimum(), bar.maximum(), at, bar.width());
  };
  return pixel(value) != pixel(bar.value());
}

bool something_moves() {
  return player::sound_state() == player::SoundState::playing || player::live_workers() > 0;
}

// The bar seeks when its knob is let go, and at once for a click beside
// the knob (to the place clicked, not a page further), a key or the wheel.
void connect_position_bar(AppState& state, QSlider* bar) {
  const auto seek = command(state, seek_to_bar);
  QObject::connect(bar, &QSlider::sliderReleased, bar, seek);
  QObject::connect(bar, &QSlider::actionTriggered, bar, [bar, seek](int action) {
    if (action == QAbstractSlider::SliderMove) return;  // a drag: seeks when released
    const bool clicked =
        action == QAbstractSlider::SliderPageStepAdd || action == QAbstractSlider::SliderPageStepSub;
    if (clicked && QGuiApplication::mouseButtons() != Qt::NoButton) {
      const int x = bar->mapFromGlobal(QCursor::pos()).x();
      bar->setSliderPosition(
          QStyle::sliderValueFromPosition(bar->minimum(), bar->maximum(), x, bar->width()));
    }
    seek();
  });
}

}  // namespace

std::vector<QWidget*> build_position(AppState& state, QWidget* window, const QRect& area) {
  PositionRoom& room = state.position;
  constexpr int kPoints = 9;  // the digits of "0:00:00" fit 46 px
  constexpr int kTimeWidth = 46;
  constexpr int kGap = 4;
  const int top = area.y();
  const int height = area.height();

  room.elapsed_time = add_label(window, "elapsed_time", "--:--", kPoints);
  room.elapsed_time->setGeometry(area.x(), top, kTimeWidth, height);
  room.elapsed_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  room.elapsed_time->setAccessibleName("已播放");

  room.position_bar = add_control<QSlider>(window, "position_bar", kPoints);
  room.position_bar->setOrientation(Qt::Horizontal);
  room.position_bar->setGeometry(area.x() + kTimeWidth + kGap, top, area.width() - 2 * (kTimeWidth + kGap),
                                 height);
  room.position_bar->setRange(0, 0);
  room.position_bar->setSingleStep(static_cast<int>(milliseconds(kSeekStep).count()));
  room.position_bar->setPageStep(30'000);
  room.position_bar->setEnabled(false);
  room.position_bar->setAccessibleName("播放进度");

  room.total_time = add_label(window, "total_time", "--:--", kPoints);
  room.total_time->setGeometry(area.right() + 1 - kTimeWidth, top, kTimeWidth, height);
  room.total_time->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  room.total_time->setAccessibleName("总时长");

  room.timer = new QTimer(window);  // follow_position sets its every wait
  room.timer->setSingleShot(true);
  // A coarse timer may fire early, before the second has turned.
  room.timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(room.timer, &QTimer::timeout, window, [&state] { follow_position(state); });
  connect_position_bar(state, room.position_bar);
  // The entry takes ← and → for itself: these act from the list, a button
  // or the bar.
  on_key(state, window, Qt::Key_Left, seek_back);
  on_key(state, window, Qt::Key_Right, seek_forward);
  state.notices.settle.push_back(follow_position);
  return {room.position_bar};
}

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
  PositionRoom& w = state.position;
  if (w.position_bar == nullptr) return;  // not built
  const std::optional<player::StreamLength> stream = player::length();
  if (state.current && stream) check_service_length(state, *stream);
  const std::optional<microseconds> length = track_length(state);
  const microseconds heard = player::position();
  const std::optional<microseconds> place = length ? std::optional(std::min(heard, *length)) : std::nullopt;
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
  if (something_moves()) {
    // Afresh: a seek or a command moves the turn.
    w.timer->start(band_wait(heard, player::live_workers() > 0 || !stream || !stream->whole));
  } else {
    w.timer->stop();
  }
  if (length_changed) tell_changed(state);
}

void seek_to(AppState& state, microseconds place) {
  guarded(state, "seek failed", [&] {
    const std::optional<microseconds> length = track_length(state);
    if (!length) return;
    if (!player::seek(std::clamp(place, microseconds{0}, *length))) return;
    follow_position(state);
    tell_seeked(state);
  });
}

void seek_back(AppState& state) { seek_to(state, player::position() - kSeekStep); }

void seek_forward(AppState& state) { seek_to(state, player::position() + kSeekStep); }

void seek_to_bar(AppState& state) {
  seek_to(state, milliseconds(state.position.position_bar->sliderPosition()));
}

}  // namespace velmo
