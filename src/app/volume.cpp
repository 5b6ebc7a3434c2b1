/*
 * Keeps the volume as a percentage and a separate mute flag in state.listener, and brings the
 * player and the band into line with them. Each change goes through change_volume or toggle_mute,
 * which store the new value, call follow_volume to apply it and then schedule the settings write.
 */
#include "app/volume.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "app/handler_guard.h"
#include "app/settings_keeper.h"
#include "playback/player.h"

namespace velmo {

namespace {

// Any change of the volume is one the listener wants to hear: it unmutes.
void change_volume(AppState& state, int percent) {
  guarded(state, "cannot change the volume", [&] {
    // A step past either end stays at 0 or 100, yet still unmutes.
    state.listener.volume_percent = std::clamp(percent, 0, 100);
    state.listener.muted = false;
    follow_volume(state);
    keep_settings_soon(state);
  });
}

}  // namespace

void follow_volume(AppState& state) {
  const ListenerSettings& listener = state.listener;
  // Muting leaves volume_percent alone, so unmuting at 40 gives 0.4 again. The player is set
  // before the check for the bar, so sound follows even without a band.
  player::set_volume(listener.muted ? 0.0 : listener.volume_percent / 100.0);
  Widgets& w = state.widgets;
  if (w.volume_bar == nullptr) return;  // no band: a window built without it
  {
    // Unblocked, setValue would emit valueChanged, and a handler such as volume_to_bar would then
    // clear the mute.
    const QSignalBlocker quiet(w.volume_bar);  // shown, not chosen again
    w.volume_bar->setValue(listener.volume_percent);
  }
  w.volume_bar->setAccessibleDescription(QString("%1%").arg(listener.volume_percent));
  w.mute_button->setChecked(listener.muted);
  w.mute_button->setAccessibleDescription(listener.muted ? "已静音" : "未静音");
  w.mute_button->setIcon(w.mute_button->style()->standardIcon(listener.muted ? QStyle::SP_MediaVolumeMuted
                                                                             : QStyle::SP_MediaVolume));
}

void toggle_mute(AppState& state) {
  guarded(state, "cannot mute", [&] {
    state.listener.muted = !state.listener.muted;
    follow_volume(state);
    keep_settings_soon(state);
  });
}

void volume_up(AppState& state) { change_volume(state, state.listener.volume_percent + kVolumeStep); }

void volume_down(AppState& state) { change_volume(state, state.listener.volume_percent - kVolumeStep); }

void volume_to_bar(AppState& state) { change_volume(state, state.widgets.volume_bar->value()); }

double volume_fraction(const AppState& state) {
  return state.listener.muted ? 0.0 : state.listener.volume_percent / 100.0;
}

void set_volume_fraction(AppState& state, double fraction) {
  // NaN passes through std::clamp unchanged and has no meaningful rounding to an integer.
  if (std::isnan(fraction)) return;
  // 0.456 becomes 46; 1.7 is clamped to 1.0 and becomes 100.
  change_volume(state, static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * 100)));
}

}  // namespace velmo
