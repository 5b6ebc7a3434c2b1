#include "playback/mixer_api.h"

#include "support/dynamic_library.h"

namespace velmo::audio {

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
      library_function<decltype(SDL_InitSubSystem)>(library, "SDL_InitSubSystem"),
      library_function<decltype(SDL_QuitSubSystem)>(library, "SDL_QuitSubSystem"),
      library_function<decltype(SDL_GetError)>(library, "SDL_GetError"),
      library_function<decltype(Mix_OpenAudio)>(library, "Mix_OpenAudio"),
      library_function<decltype(Mix_QuerySpec)>(library, "Mix_QuerySpec"),
      library_function<decltype(Mix_HookMusic)>(library, "Mix_HookMusic"),
      library_function<decltype(SDL_NewAudioStream)>(library, "SDL_NewAudioStream"),
      library_function<decltype(SDL_AudioStreamPut)>(library, "SDL_AudioStreamPut"),
      library_function<decltype(SDL_AudioStreamGet)>(library, "SDL_AudioStreamGet"),
      library_function<decltype(SDL_AudioStreamFlush)>(library, "SDL_AudioStreamFlush"),
      library_function<decltype(SDL_FreeAudioStream)>(library, "SDL_FreeAudioStream"),
  };
}

}  // namespace

const MixerApi& mixer_api() {
  static const MixerApi api = load_mixer();
  return api;
}

}  // namespace velmo::audio
