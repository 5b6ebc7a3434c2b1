// Stands in for SDL2_mixer.dll in the loader's test: as in SDL_mixer's own
// Windows build, it exports its own functions and none of SDL's.
#define STUB extern "C" __declspec(dllexport)

STUB int Mix_OpenAudio(int, unsigned short, int, int) { return -7; }
STUB int Mix_QuerySpec(int*, unsigned short*, int*) { return 0; }
STUB void Mix_HookMusic(void (*)(void*, unsigned char*, int), void*) {}
