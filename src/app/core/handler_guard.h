// How to write a handler
//
// Every action enters through an entry point, a control's command
// (app/core/controls.h) or a command from the bus (app/mpris/mpris_player.cpp), and runs one
// handler over the application state, on the GUI thread. The rules:
//
// 1. An entry point runs its handler through `enter`, which then runs the
//    settle step (app/core/notices.h): the rooms that subscribed follow
//    (the play order goes on from a track that has ended, the band and the
//    lyrics follow the sound), then the desktop's media controls announce
//    whatever changed. A change of the sound is settled the same way
//    (`follow_sound`).
// 2. A handler runs its body through `guarded`: a failure ends the body at
//    that point, is reported on stderr in one line, and the event loop goes
//    on; what the body did before the failure stays done.
// 3. Blocking work (the service, a transfer) goes through `wait_for`
//    (app/core/wait.h), which hands it copies of what it needs, never the state
//    or a widget. The window repaints meanwhile; the user's clicks are
//    dropped. Saves are the one exception: they outlast any wait a listener
//    would put up with, so they run on the save thread (app/save/save.h)
//    with copies of what they need, and tell of their progress and their
//    end through the GUI thread's mailbox, the end as an entry point.
// 4. A handler called during a wait (over the bus, say) does nothing:
//    `guarded` sees `state.busy` and returns without a line. An open box
//    (`inform`) is such a wait: boxes never nest.
// 5. If the window closes during a wait, the process ends inside
//    `wait_for` (end_process, app/core/process.h): no code after it runs and no
//    destructor runs. Leave nothing across a wait that would need undoing.
// 6. A command from the bus never opens a box: its caller is not looking
//    at the window.
#pragma once

#include <functional>
#include <string_view>

#include "app/core/app_state.h"

namespace velmo {

// An entry point's one call: runs `handler`, then tells whoever follows the
// player's state (rule 1).
void enter(AppState& state, const std::function<void()>& handler);

// From now on every change of the sound (a track starting or reaching its
// end, on another thread) is settled on the GUI thread, as a command is,
// for as long as the state lives.
void follow_sound(AppState& state);

// Runs `body`; a failure is reported as "velmo-player: <what>: <why>".
// Returns whether `body` completed. While another handler waits for an
// answer (state.busy), `body` does not run at all and nothing is reported:
// the user's clicks are dropped during a wait anyway, and this catches calls
// that come another way, such as over D-Bus.
bool guarded(AppState& state, std::string_view what, const std::function<void()>& body);

}  // namespace velmo
