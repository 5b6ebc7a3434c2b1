// The list box's slice of the state: whether its selection is the
// listener's own pick. Rows the listener picked since the current track was
// chosen (a click, Ctrl or Shift) are what 下载 saves; a row selected by a
// double-click, or by the highlight following the current track, is not.
#pragma once

namespace velmo {

struct RowsRoom {
  bool picked = false;     // the listener changed the selection since the last choice
  bool following = false;  // the highlight is being moved to the current row
};

}  // namespace velmo
