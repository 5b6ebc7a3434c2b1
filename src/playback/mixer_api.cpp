/*
 * Binds SDL and SDL_mixer at run time: load_mixer opens both libraries under their platform's file
 * names and looks up each function in the one that exports it. mixer_api keeps the resulting table
 * for the rest of the process, so callers may hold a reference to it.
 */
#include "playback/mixer_api.h"

#include "support/dynamic_library.h"

namespace velmo::player {

namespace {

MixerApi load_mixer() {
  // SDL's own functions are looked up in SDL's library: a Windows DLL
  // exports only its own functions, not those of the libraries it uses.
  void* sdl = load_library({
#ifdef _WIN32
      "SDL2.dll",
#elif defined(__APPLE__)
      "libSDL2-2.0.0.dylib",
#else
      "libSDL2-2.0.so.0",
#endif
  });
  void* mixer = load_library({
#ifdef _WIN32
      "SDL2_mixer.dll",
#elif defined(__APPLE__)
      "libSDL2_mixer-2.0.0.dylib",
#else
      "libSDL2_mixer-2.0.so.0",
#endif
  });
  // Designated initialisers must follow the order in which MixerApi declares its fields.
  return MixerApi{
      .init_subsystem = VELMO_LIBRARY_FUNCTION(sdl, SDL_InitSubSystem),
      .quit_subsystem = VELMO_LIBRARY_FUNCTION(sdl, SDL_QuitSubSystem),
      .get_error = VELMO_LIBRARY_FUNCTION(sdl, SDL_GetError),
      .open_audio = VELMO_LIBRARY_FUNCTION(mixer, Mix_OpenAudio),
      .query_spec = VELMO_LIBRARY_FUNCTION(mixer, Mix_QuerySpec),
      .hook_music = VELMO_LIBRARY_FUNCTION(mixer, Mix_HookMusic),
      .new_audio_stream = VELMO_LIBRARY_FUNCTION(sdl, SDL_NewAudioStream),
      .audio_stream_put = VELMO_LIBRARY_FUNCTION(sdl, SDL_AudioStreamPut),
      .audio_stream_get = VELMO_LIBRARY_FUNCTION(sdl, SDL_AudioStreamGet),
      .audio_stream_flush = VELMO_LIBRARY_FUNCTION(sdl, SDL_AudioStreamFlush),
      .audio_stream_clear = VELMO_LIBRARY_FUNCTION(sdl, SDL_AudioStreamClear),
      .free_audio_stream = VELMO_LIBRARY_FUNCTION(sdl, SDL_FreeAudioStream),
  };
}

}  // namespace

const MixerApi& mixer_api() {
  // Threads that call this at the same time wait for one load. If load_mixer throws, the static
  // stays uninitialised, which is why the next call runs it again.
  static const MixerApi api = load_mixer();
  return api;
}

}  // namespace velmo::player
