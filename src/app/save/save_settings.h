// What the listener sets about saves and levels: the name template of saved
// tracks (playback/name_template.h) and the level asked for to save and to
// play (service/quality.h). Kept through the settings keeper.
#pragma once

#include <optional>
#include <string>

#include "app/core/app_state.h"
#include "app/save/save_run.h"

namespace velmo {

// Takes the kept choices into state.save; a spoilt one gives way to its
// default with one line.
void take_save_settings(AppState& state);

// Sets the template saves name their files by; refused, with why in the
// listener's words (as the settings window shows it), when
// player::name_template_fault finds it bad: nothing changes then.
std::optional<std::string> choose_name_template(AppState& state, const std::string& name_template);

// Sets the level asked for to save, or to play; false for a value that is
// none of the three levels.
bool choose_save_bitrate(AppState& state, int kbps);
bool choose_play_bitrate(AppState& state, int kbps);

// What a saved file carries besides its MP3 (the lyrics beside it, the cover
// and the lyrics in its tag), as the listener set it; and setting it.
SaveChoices save_choices(AppState& state);
void choose_save_choices(AppState& state, const SaveChoices& choices);

}  // namespace velmo
