// The entry's text cursor blinks while the user types and for a while after,
// then stays lit, as GNOME's does. A cursor that blinks for as long as the
// window is open repaints it twice a second and keeps the CPU awake.
#pragma once

#include <QLineEdit>
#include <chrono>

namespace velmo {

// After `calm` with no typing, no cursor movement and no change of focus,
// the cursor stops blinking; the next of these starts it again at the
// desktop's own pace.
void rest_cursor_when_idle(QLineEdit* entry, std::chrono::milliseconds calm = std::chrono::seconds(10));

}  // namespace velmo
