#include "playback/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <mutex>
#include <stdexcept>
#include <string>

#include "support/dynamic_library.h"

namespace velmo::audio {

namespace {

// The SDL and SDL_mixer functions the player calls. SDL_mixer and the
// codec and sound-server libraries it brings are loaded with the first
// track, not at start-up.
struct MixerApi {
  decltype(&SDL_InitSubSystem) init_subsystem;
  decltype(&SDL_QuitSubSystem) quit_subsystem;
  decltype(&SDL_GetError) get_error;
  decltype(&Mix_OpenAudio) open_audio;
  decltype(&Mix_LoadMUS) load_music;
  decltype(&Mix_PlayMusic) play_music;
  decltype(&Mix_FreeMusic) free_music;
  decltype(&Mix_HaltMusic) halt_music;
  decltype(&Mix_PauseMusic) pause_music;
  decltype(&Mix_ResumeMusic) resume_music;
  decltype(&Mix_PlayingMusic) playing_music;
  decltype(&Mix_PausedMusic) paused_music;
  decltype(&Mix_HookMusicFinished) hook_music_finished;
};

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
      library_function<decltype(Mix_LoadMUS)>(library, "Mix_LoadMUS"),
      library_function<decltype(Mix_PlayMusic)>(library, "Mix_PlayMusic"),
      library_function<decltype(Mix_FreeMusic)>(library, "Mix_FreeMusic"),
      library_function<decltype(Mix_HaltMusic)>(library, "Mix_HaltMusic"),
      library_function<decltype(Mix_PauseMusic)>(library, "Mix_PauseMusic"),
      library_function<decltype(Mix_ResumeMusic)>(library, "Mix_ResumeMusic"),
      library_function<decltype(Mix_PlayingMusic)>(library, "Mix_PlayingMusic"),
      library_function<decltype(Mix_PausedMusic)>(library, "Mix_PausedMusic"),
      library_function<decltype(Mix_HookMusicFinished)>(library, "Mix_HookMusicFinished"),
  };
}

std::mutex audio_mutex;
// Set once the output is open, under audio_mutex.
const MixerApi* mixer = nullptr;
Mix_Music* loaded = nullptr;

// SDL takes file names in UTF-8 on every system.
std::string utf8_name(const std::filesystem::path& file) {
  const std::u8string name = file.u8string();
  return std::string(name.begin(), name.end());
}

// Whoever follows the sound. Its own lock: the end of a track is announced on
// the audio thread, with SDL_mixer's lock held and audio_mutex perhaps held by
// a halt on another thread.
std::mutex listener_mutex;
std::function<void()> sound_listener;

void notify_sound_change() {
  std::lock_guard lock(listener_mutex);
  if (sound_listener) sound_listener();
}

// Called by SDL_mixer when a track has played to its end or is halted.
void SDLCALL music_finished() { notify_sound_change(); }

std::runtime_error sdl_failure(const MixerApi& api, const std::string& what) {
  return std::runtime_error(what + ": " + api.get_error());
}

}  // namespace

void open_if_needed() {
  std::lock_guard lock(audio_mutex);
  if (mixer != nullptr) return;
  static const MixerApi api = load_mixer();
  if (api.init_subsystem(SDL_INIT_AUDIO) != 0) throw sdl_failure(api, "cannot start the audio subsystem");
  if (api.open_audio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 2048) != 0) {
    const std::runtime_error failure = sdl_failure(api, "cannot open the audio output");
    api.quit_subsystem(SDL_INIT_AUDIO);
    throw failure;
  }
  api.hook_music_finished(music_finished);
  mixer = &api;
}

void load_and_play(const std::filesystem::path& file) {
  std::lock_guard lock(audio_mutex);
  if (mixer == nullptr) throw std::runtime_error("the audio output is not open");
  Mix_Music* music = mixer->load_music(utf8_name(file).c_str());
  if (music == nullptr) throw sdl_failure(*mixer, "cannot load " + file.string());
  if (mixer->play_music(music, 1) != 0) {
    const std::runtime_error failure = sdl_failure(*mixer, "cannot play " + file.string());
    mixer->free_music(music);
    throw failure;
  }
  mixer->resume_music();  // a new track plays even when the one before was paused
  // Playing the new track has stopped the old one, so it can go.
  if (loaded != nullptr) mixer->free_music(loaded);
  loaded = music;
  notify_sound_change();
}

void halt() {
  std::lock_guard lock(audio_mutex);
  if (mixer != nullptr) mixer->halt_music();  // announced by music_finished
}

void pause() {
  std::lock_guard lock(audio_mutex);
  if (mixer == nullptr) return;
  mixer->pause_music();
  notify_sound_change();
}

void resume() {
  std::lock_guard lock(audio_mutex);
  if (mixer == nullptr) return;
  mixer->resume_music();
  notify_sound_change();
}

SoundState sound_state() {
  std::lock_guard lock(audio_mutex);
  // Paused music counts as playing for SDL_mixer.
  if (mixer == nullptr || mixer->playing_music() == 0) return SoundState::stopped;
  return mixer->paused_music() != 0 ? SoundState::paused : SoundState::playing;
}

void on_sound_change(std::function<void()> listener) {
  std::lock_guard lock(listener_mutex);
  sound_listener = std::move(listener);
}

}  // namespace velmo::audio
