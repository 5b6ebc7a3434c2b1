// The least a program playing an MP3 with SDL_mixer does: open the output
// as the player does (the defaults, 1024 frames a callback), load the file,
// play it for SECONDS, end.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: floor_play FILE SECONDS\n");
    return 2;
  }
  SDL_Init(SDL_INIT_AUDIO);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 1024) != 0) return 1;
  Mix_Music* music = Mix_LoadMUS(argv[1]);
  if (music == nullptr || Mix_PlayMusic(music, 1) != 0) return 1;
  SDL_Delay(static_cast<Uint32>(std::atoi(argv[2]) * 1000));
  return 0;
}
