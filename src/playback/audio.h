// The audio library's single track. SDL_mixer plays through a music hook
// that pulls the current track's sound from its Mp3Stream. Starting the
// audio subsystem, opening the output, installing the hook and changing the
// current stream go through here, under the audio mutex, so that the GUI
// thread and playback workers never do them at the same time. The hook
// itself runs under SDL_mixer's audio lock, not the audio mutex; a stream's
// own sound converter (SDL_AudioStream) is called by whichever side owns the
// stream's decoder (mp3_stream.h), outside both.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "playback/mp3_stream.h"
#include "playback/sound_state.h"

namespace velmo::player {

// Loads the audio library and starts its audio subsystem unless that is
// done. Throws std::runtime_error.
void load_audio();

// Opens the audio output with the library's defaults unless it is open, and
// installs the music hook. Throws std::runtime_error.
void open_output();

// Whether the output is open; never waits for an opening under way.
bool output_is_open();

// The open output's format. Throws std::runtime_error before it is open.
OutputSpec output_spec();

// Makes `stream` the track the output plays, from where its decoder stands,
// paused or not as the listener asked last (want_to_hear_next, pause_sound,
// resume_sound), replacing the one it played, unless `still_wanted` (asked
// under the audio lock) says otherwise. True when it did. `choice` names the
// user's choice it plays for (current_length tells it back). Throws
// std::runtime_error before the output is open.
bool start_stream(std::shared_ptr<Mp3Stream> stream, std::uint64_t choice,
                  const std::function<bool()>& still_wanted);

// Makes `stream` the track that follows the one the output plays, for
// `choice`: the output goes on to it inside the callback in which that one
// ends, at once if it has ended. Replaces the track queued before. Not
// done, and false, when nothing plays or `still_wanted` (asked under the
// audio lock) says otherwise. Throws std::runtime_error before the output
// is open.
bool queue_stream(std::shared_ptr<Mp3Stream> stream, std::uint64_t choice,
                  const std::function<bool()>& still_wanted);

// The track queued to follow, unless the output has gone on to it, no
// longer does.
void drop_queued();

// Silences `stream` if it is the track the output plays; any other track
// plays on. Queued to follow, it no longer does.
void silence_if_current(const Mp3Stream& stream);

// A new choice: the stream that starts next plays, even when the one that
// plays now is paused and stays so.
void want_to_hear_next();

// Before the output has been opened this changes no sound, nor do pause()
// and resume() (player.h); a pause or resume still holds for the stream
// that starts next. halt_sound() silences whatever track plays. The audio
// engine answers sound_state(), seek(), set_volume() and
// on_sound_change() of player.h itself.
void halt_sound();

// Whether the track the output plays is for `choice` and has played to its
// end.
bool current_ended(std::uint64_t choice);

// Whether the track the output plays is for `choice`.
bool current_is_for(std::uint64_t choice);

// How much of the track the output plays for `choice` has sounded; zero
// with none, and while the track before a choice still sounds.
std::chrono::microseconds current_position(std::uint64_t choice);

// The length of the track the output plays, if it plays one for `choice`
// and its length is known.
std::optional<StreamLength> current_length(std::uint64_t choice);

}  // namespace velmo::player
