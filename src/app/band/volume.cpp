/*
 * Holds the volume as a percent and a mute flag in state.volume, and brings the player, the
 * controls and the settings in line with them. The volume keys, the bar and a fraction from
 * outside go through change_volume; toggle_mute flips only the flag. Both change the state first,
 * then call follow_volume, which reads it, and keep_volume, which stores it.
 */
#include "app/band/volume.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>
#include <cmath>

#include "app/core/builtin_icon.h"
#include "app/core/controls.h"
#include "app/core/handler_guard.h"
#include "app/core/settings_keeper.h"
#include "playback/player.h"

namespace velmo {

namespace {

bool is_percent(const int& percent) { return percent >= 0 && percent <= 100; }

const Setting<int> kVolumeSetting{"volume", 100, is_percent};
const Setting<bool> kMutedSetting{"muted", false};

void keep_volume(AppState& state) {
  keep_setting(state, kVolumeSetting, state.volume.percent);
  keep_setting(state, kMutedSetting, state.volume.muted);
}

// Any change of the volume is one the listener wants to hear: it unmutes.
void change_volume(AppState& state, int percent) {
  guarded(state, "cannot change the volume", [&] {
    // A step may overshoot: 98 and 5 more is 103, held at 100.
    state.volume.percent = std::clamp(percent, 0, 100);
    state.volume.muted = false;
    follow_volume(state);
    keep_volume(state);
  });
}

}  // namespace

std::vector<QWidget*> build_volume(AppState& state, QWidget* window, const QRect& area) {
  VolumeRoom& room = state.volume;
  constexpr int kButtonWidth = 22;
  constexpr int kGap = 2;
  room.mute_button = add_control<QPushButton>(window, "mute_button", 9);
  room.mute_button->setGeometry(area.x(), area.y(), kButtonWidth, area.height());
  room.mute_button->setCheckable(true);  // a click toggles its check; the handler decides it
  room.mute_button->setFlat(true);
  room.mute_button->setAccessibleName("静音");

  room.volume_bar = add_control<QSlider>(window, "volume_bar", 9);
  room.volume_bar->setOrientation(Qt::Horizontal);
  room.volume_bar->setGeometry(area.x() + kButtonWidth + kGap, area.y(), area.width() - kButtonWidth - kGap,
                               area.height());
  // Set before the value is shown: a QSlider's range ends at 99 by default, and a kept 100 would
  // be cut to that.
  room.volume_bar->setRange(0, 100);
  room.volume_bar->setSingleStep(kVolumeStep);
  room.volume_bar->setPageStep(20);
  room.volume_bar->setAccessibleName("音量");

  room.percent = take_setting(state, kVolumeSetting);
  room.muted = take_setting(state, kMutedSetting);
  follow_volume(state);

  on_click(state, room.mute_button, toggle_mute);
  QObject::connect(room.volume_bar, &QSlider::valueChanged, window, command(state, volume_to_bar));
  // ↑ and ↓ alone stay the list's; the entry takes M as a letter typed.
  on_key(state, window, Qt::CTRL | Qt::Key_Up, volume_up);
  on_key(state, window, Qt::CTRL | Qt::Key_Down, volume_down);
  on_key(state, window, Qt::Key_M, toggle_mute);
  return {room.mute_button, room.volume_bar};
}

void follow_volume(AppState& state) {
  const VolumeRoom& room = state.volume;
  player::set_volume(volume_fraction(state));
  if (room.volume_bar == nullptr) return;  // not built
  {
    // valueChanged runs volume_to_bar, so without the block a new value shown here would lead back
    // into change_volume.
    const QSignalBlocker quiet(room.volume_bar);  // shown, not chosen again
    room.volume_bar->setValue(room.percent);
  }
  room.volume_bar->setAccessibleDescription(QString("%1%").arg(room.percent));
  room.mute_button->setChecked(room.muted);
  room.mute_button->setAccessibleDescription(room.muted ? "已静音" : "未静音");
  room.mute_button->setIcon(volume_icon(room.muted));
}

void toggle_mute(AppState& state) {
  guarded(state, "cannot mute", [&] {
    // percent is left alone, so the bar keeps its place while muted and the next toggle brings
    // that volume back.
    state.volume.muted = !state.volume.muted;
    follow_volume(state);
    keep_volume(state);
  });
}

void volume_up(AppState& state) { change_volume(state, state.volume.percent + kVolumeStep); }

void volume_down(AppState& state) { change_volume(state, state.volume.percent - kVolumeStep); }

void volume_to_bar(AppState& state) { change_volume(state, state.volume.volume_bar->value()); }

double volume_fraction(const AppState& state) {
  return state.volume.muted ? 0.0 : state.volume.percent / 100.0;
}

// NaN has to go first, as clamp would let it through to lround, which has no whole number for it.
// Rounding keeps a volume the same on its way out and back: 29 is read as 0.29, and 0.29 * 100
// falls just short of 29, which a plain cast would cut to 28.
void set_volume_fraction(AppState& state, double fraction) {
  if (std::isnan(fraction)) return;
  change_volume(state, static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)));
}

}  // namespace velmo
