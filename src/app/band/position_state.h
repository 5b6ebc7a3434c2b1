// The position room's slice of the application state: the band's left half.
#pragma once

class QLabel;
class QSlider;
class QTimer;

namespace velmo {

struct PositionRoom {
  QLabel* elapsed_time = nullptr;
  QSlider* position_bar = nullptr;  // milliseconds into the track
  QLabel* total_time = nullptr;
  QTimer* timer = nullptr;  // runs only while something plays or downloads
};

}  // namespace velmo
