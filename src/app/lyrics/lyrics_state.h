// The lyrics room's slice of the application state: the current track's
// lyrics, those on their way, and the lyrics window's controls. Only the GUI
// thread touches it, but for `asked`, which the lyrics threads read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "service/lrc.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTimer;
class QWidget;

namespace velmo {
class LyricsWindow;
}

namespace velmo {

struct LyricsRoom {
  // Off: no lyrics are asked for, and the window shows none.
  bool enabled = true;
  // The choices whose lyrics have been asked for, counted; a task whose
  // choice is no longer the last one drops what it has.
  std::shared_ptr<std::atomic<std::uint64_t>> asked = std::make_shared<std::atomic<std::uint64_t>>(0);
  bool known = false;  // the current track's lyrics have arrived, or failed
  std::string lrc;     // the current track's LRC text; empty when none is known
  std::vector<LyricLine> lines;
  int shown_line = -2;      // the line shown as the current one; -1: none yet, -2: show afresh
  bool on_desktop = false;  // the lyrics window is the desktop bar
  // The "kept" event: the lyrics of a choice have settled (shown, and whole
  // in the playback cache when they came from the service), counted.
  std::uint64_t kept = 0;

  QPushButton* toggle = nullptr;   // in the band: opens and closes the window
  LyricsWindow* window = nullptr;  // a window of its own, with a page for each mode; made when first opened
  QStackedWidget* pages = nullptr;
  QListWidget* list = nullptr;    // the window's page: every line
  QWidget* bar = nullptr;         // the desktop page
  QLabel* line = nullptr;         // the desktop page: the current line
  QLabel* translation = nullptr;  // and its translation
  QTimer* timer = nullptr;        // single-shot: when the next line starts
};

}  // namespace velmo
