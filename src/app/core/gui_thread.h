// News from other threads (playback workers, the audio callback, the helper
// that handlers wait on) to the GUI thread, where the application state lives.
#pragma once

#include <functional>

namespace velmo {

// Readies the GUI thread to take news: call it there once the application
// object exists, before any other thread posts (AppState's constructor does).
void open_gui_thread_mailbox();

// Runs `news` on the GUI thread, from its event loop: soon, and after what
// the same thread posted before. Callable from any thread, even before the
// event loop runs; never blocks.
//
// Not QMetaObject::invokeMethod: Qt hands a queued call over under its own
// futex-based lock, which ThreadSanitizer cannot see, so every race check on
// what the call carries would be lost. Here the hand-over is a mutex and a
// pipe, both of which it follows.
void post_to_gui_thread(std::function<void()> news);

}  // namespace velmo
