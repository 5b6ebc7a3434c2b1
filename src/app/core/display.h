// Opening the window system. Without a display Qt ends the program with an
// abort, a core dump and several lines of advice; the player says it in one
// line instead.
#pragma once

#include <QApplication>
#include <memory>

namespace velmo {

// The application object. When the window system cannot be reached, writes
// "velmo-player: cannot open the display: <why>" on stderr and ends the
// process with status 1.
std::unique_ptr<QApplication> open_display(int& argc, char** argv);

}  // namespace velmo
