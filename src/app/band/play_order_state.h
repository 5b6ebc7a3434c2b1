// The play order room's slice of the application state: the order and its
// control. What follows a track is the sequencer's rule (app/lists/sequencer.h);
// going on by itself is the choice room's (app/choice/going_on.h).
#pragma once

#include "app/lists/sequencer.h"

class QPushButton;

namespace velmo {

struct PlayOrderRoom {
  PlayOrder order = PlayOrder::once;
  QPushButton* control = nullptr;  // shows the order; a click moves it on
};

}  // namespace velmo
