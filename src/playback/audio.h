// The audio library's single music stream. Every call into SDL_mixer goes
// through here, under one lock, so that the GUI thread and playback workers
// never call into it at the same time.
#pragma once

#include <filesystem>
#include <functional>

#include "playback/player.h"

namespace velmo::audio {

// Opens the audio output with the library's defaults unless it is open.
// Throws std::runtime_error.
void open_if_needed();

// Loads the file as the music stream, replacing the track it held, and plays
// it once from its beginning. Throws std::runtime_error.
void load_and_play(const std::filesystem::path& file);

// Before the output has been opened these three do nothing.
void halt();
void pause();
void resume();

// Stopped before the output has been opened.
SoundState sound_state();

// See player::on_sound_change.
void on_sound_change(std::function<void()> listener);

}  // namespace velmo::audio
