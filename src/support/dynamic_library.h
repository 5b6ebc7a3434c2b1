// Loading a shared library when it is first needed rather than at start-up:
// the network and audio stacks pull in dozens of libraries whose loading
// would otherwise delay the window.
#pragma once

#include <initializer_list>
#include <string>

namespace velmo {

// The first of `names` that loads. Throws std::runtime_error when none does.
// The library stays loaded for the rest of the run.
void* load_library(std::initializer_list<const char*> names);

// Throws std::runtime_error when the library has no such symbol.
void* library_symbol(void* library, const char* name);

template <typename Function>
Function* library_function(void* library, const char* name) {
  return reinterpret_cast<Function*>(library_symbol(library, name));
}

}  // namespace velmo
