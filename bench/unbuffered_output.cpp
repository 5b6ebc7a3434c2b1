// Preloaded into the player and into mpv by the shaped-link benchmark: the
// file named by $VELMO_UNBUFFERED_FILE (the sound FIFO) is opened without a
// stdio buffer. SDL's disk driver and mpv's pcm output write through stdio,
// and glibc holds a write of exactly its buffer's size (4096 bytes, a FIFO's
// block) until the next one: every other buffer of sound would reach the
// reader one buffer late.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Fopen = FILE* (*)(const char*, const char*);

FILE* unbuffered_if_named(FILE* file, const char* path) {
  const char* named = std::getenv("VELMO_UNBUFFERED_FILE");
  if (file != nullptr && named != nullptr && std::strcmp(path, named) == 0) {
    std::setvbuf(file, nullptr, _IONBF, 0);
  }
  return file;
}

FILE* open_with(const char* symbol, const char* path, const char* mode) {
  const auto real = reinterpret_cast<Fopen>(dlsym(RTLD_NEXT, symbol));
  return unbuffered_if_named(real(path, mode), path);
}

}  // namespace

extern "C" FILE* fopen(const char* path, const char* mode) { return open_with("fopen", path, mode); }
extern "C" FILE* fopen64(const char* path, const char* mode) { return open_with("fopen64", path, mode); }
