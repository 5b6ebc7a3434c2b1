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
  return MixerApi{
      VELMO_LIBRARY_FUNCTION(sdl, SDL_InitSubSystem),    VELMO_LIBRARY_FUNCTION(sdl, SDL_QuitSubSystem),
      VELMO_LIBRARY_FUNCTION(sdl, SDL_GetError),         VELMO_LIBRARY_FUNCTION(mixer, Mix_OpenAudio),
      VELMO_LIBRARY_FUNCTION(mixer, Mix_QuerySpec),      VELMO_LIBRARY_FUNCTION(mixer, Mix_HookMusic),
      VELMO_LIBRARY_FUNCTION(sdl, SDL_NewAudioStream),   VELMO_LIBRARY_FUNCTION(sdl, SDL_AudioStreamPut),
      VELMO_LIBRARY_FUNCTION(sdl, SDL_AudioStreamGet),   VELMO_LIBRARY_FUNCTION(sdl, SDL_AudioStreamFlush),
      VELMO_LIBRARY_FUNCTION(sdl, SDL_AudioStreamClear), VELMO_LIBRARY_FUNCTION(sdl, SDL_FreeAudioStream),
  };
}

}  // namespace

const MixerApi& mixer_api() {
  static const MixerApi api = load_mixer();
  return api;
}

}  // namespace velmo::player
