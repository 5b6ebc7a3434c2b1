#include "playback/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace velmo::audio {

namespace {

std::mutex audio_mutex;
bool output_open = false;
Mix_Music* loaded = nullptr;

// SDL takes file names in UTF-8 on every system.
std::string utf8_name(const std::filesystem::path& file) {
  const std::u8string name = file.u8string();
  return std::string(name.begin(), name.end());
}

std::runtime_error sdl_failure(const std::string& what) {
  return std::runtime_error(what + ": " + Mix_GetError());
}

}  // namespace

void open_if_needed() {
  std::lock_guard lock(audio_mutex);
  if (output_open) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw sdl_failure("cannot start the audio subsystem");
  Mix_Init(MIX_INIT_MP3);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 2048) != 0) {
    const std::runtime_error failure = sdl_failure("cannot open the audio output");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    throw failure;
  }
  output_open = true;
}

void load_and_play(const std::filesystem::path& file) {
  std::lock_guard lock(audio_mutex);
  Mix_Music* music = Mix_LoadMUS(utf8_name(file).c_str());
  if (music == nullptr) throw sdl_failure("cannot load " + file.string());
  if (Mix_PlayMusic(music, 1) != 0) {
    const std::runtime_error failure = sdl_failure("cannot play " + file.string());
    Mix_FreeMusic(music);
    throw failure;
  }
  Mix_ResumeMusic();  // a new track plays even when the one before was paused
  // Playing the new track has stopped the old one, so it can go.
  if (loaded != nullptr) Mix_FreeMusic(loaded);
  loaded = music;
}

void halt() {
  std::lock_guard lock(audio_mutex);
  if (output_open) Mix_HaltMusic();
}

void pause() {
  std::lock_guard lock(audio_mutex);
  if (output_open) Mix_PauseMusic();
}

void resume() {
  std::lock_guard lock(audio_mutex);
  if (output_open) Mix_ResumeMusic();
}

}  // namespace velmo::audio
