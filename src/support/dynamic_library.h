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

// The function `name` from `library`, typed as its header declares it. The
// name is expanded before it is quoted: a header may map it onto a versioned
// symbol (mpg123.h maps mpg123_param onto mpg123_param2).
#define VELMO_LIBRARY_FUNCTION(library, name) \
  ::velmo::library_function<decltype(name)>(library, VELMO_EXPANDED_NAME(name))
#define VELMO_EXPANDED_NAME(name) VELMO_QUOTED_NAME(name)
#define VELMO_QUOTED_NAME(name) #name
