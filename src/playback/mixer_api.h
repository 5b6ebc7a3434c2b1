// The SDL and SDL_mixer functions the player calls. SDL, SDL_mixer and the
// sound-server libraries they bring are loaded with the first track, not at
// start-up.
#pragma once

// The player's main is its own: SDL.h would rename it SDL_main on Windows.
#ifndef SDL_MAIN_HANDLED
#define SDL_MAIN_HANDLED
#endif
#include <SDL.h>
#include <SDL_mixer.h>

namespace velmo::player {

struct MixerApi {
  decltype(&SDL_InitSubSystem) init_subsystem;
  decltype(&SDL_QuitSubSystem) quit_subsystem;
  decltype(&SDL_GetError) get_error;
  decltype(&Mix_OpenAudio) open_audio;
  decltype(&Mix_QuerySpec) query_spec;
  decltype(&Mix_HookMusic) hook_music;
  decltype(&SDL_NewAudioStream) new_audio_stream;
  decltype(&SDL_AudioStreamPut) audio_stream_put;
  decltype(&SDL_AudioStreamGet) audio_stream_get;
  decltype(&SDL_AudioStreamFlush) audio_stream_flush;
  decltype(&SDL_AudioStreamClear) audio_stream_clear;
  decltype(&SDL_FreeAudioStream) free_audio_stream;
};

// Loads SDL and SDL_mixer the first time; a failed load is tried again next time.
// Throws std::runtime_error.
const MixerApi& mixer_api();

}  // namespace velmo::player
