// Stands in for SDL2.dll in the loader's test: exports SDL's functions that
// the player looks up, and nothing of SDL_mixer.
#define STUB extern "C" __declspec(dllexport)

STUB const char* SDL_GetError() { return "stub SDL2.dll"; }
STUB int SDL_InitSubSystem(unsigned) { return 0; }
STUB void SDL_QuitSubSystem(unsigned) {}
STUB void* SDL_NewAudioStream() { return nullptr; }
STUB int SDL_AudioStreamPut() { return -1; }
STUB int SDL_AudioStreamGet() { return -1; }
STUB int SDL_AudioStreamFlush() { return -1; }
STUB void SDL_AudioStreamClear() {}
STUB void SDL_FreeAudioStream() {}
