/*
 * Wraps the platform's library loader and turns its null results into exceptions, so callers never
 * receive a null pointer.
 */
#include "support/dynamic_library.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace velmo {

void* load_library(std::initializer_list<const char*> names) {
  std::string tried;
  for (const char* name : names) {
#ifdef _WIN32
    void* library = reinterpret_cast<void*>(LoadLibraryA(name));
#else
    // RTLD_NOW resolves undefined symbols here, so an unusable library fails at once and the next
    // name is tried; RTLD_LOCAL keeps its symbols from libraries loaded later.
    void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
#endif
    if (library != nullptr) return library;
    tried += tried.empty() ? name : std::string(", ") + name;
  }
  throw std::runtime_error("cannot load " + tried);
}

void* library_symbol(void* library, const char* name) {
#ifdef _WIN32
  void* symbol = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  void* symbol = dlsym(library, name);
#endif
  if (symbol == nullptr) throw std::runtime_error(std::string("a library lacks ") + name);
  return symbol;
}

}  // namespace velmo
