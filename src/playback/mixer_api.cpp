#include "playback/mixer_api.h"

#include "support/dynamic_library.h"

namespace velmo::player {

namespace {

MixerApi load_mixer() {
  void* library = load_library({
#ifdef _WIN32
      "SDL2_mixer.dll",
#elif defined(__APPLE__)
      "libSDL2_mixer-2.0.0.dylib",
#else
      "libSDL2_mixer-2.0.so.0",
#endif
  });
  // SDL's own functions resolve through SDL_mixer, which depends on SDL.
  return MixerApi{
      VELMO_LIBRARY_FUNCTION(library, SDL_InitSubSystem),
      VELMO_LIBRARY_FUNCTION(library, SDL_QuitSubSystem),
      VELMO_LIBRARY_FUNCTION(library, SDL_GetError),
      VELMO_LIBRARY_FUNCTION(library, Mix_OpenAudio),
      VELMO_LIBRARY_FUNCTION(library, Mix_QuerySpec),
      VELMO_LIBRARY_FUNCTION(library, Mix_HookMusic),
      VELMO_LIBRARY_FUNCTION(library, SDL_NewAudioStream),
      VELMO_LIBRARY_FUNCTION(library, SDL_AudioStreamPut),
      VELMO_LIBRARY_FUNCTION(library, SDL_AudioStreamGet),
      VELMO_LIBRARY_FUNCTION(library, SDL_AudioStreamFlush),
      VELMO_LIBRARY_FUNCTION(library, SDL_AudioStreamClear),
      VELMO_LIBRARY_FUNCTION(library, SDL_FreeAudioStream),
  };
}

}  // namespace

const MixerApi& mixer_api() {
  static const MixerApi api = load_mixer();
  return api;
}

}  // namespace velmo::player
