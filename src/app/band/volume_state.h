// The volume room's slice of the application state: what the listener set
// and the two controls that show it.
#pragma once

class QPushButton;
class QSlider;

namespace velmo {

struct VolumeRoom {
  int percent = 100;  // 0 to 100, as the bar shows it
  bool muted = false;
  QPushButton* mute_button = nullptr;  // checked while muted
  QSlider* volume_bar = nullptr;       // percent
};

}  // namespace velmo
