#include "playback/mpg123_api.h"

#include "support/dynamic_library.h"

// mpg123.h maps some names onto versioned symbols (mpg123_param is
// mpg123_param2): look up the name the header maps to.
#define VELMO_SYMBOL_NAME(name) VELMO_QUOTED(name)
#define VELMO_QUOTED(name) #name
#define VELMO_MPG123_FUNCTION(name) library_function<decltype(name)>(library, VELMO_SYMBOL_NAME(name))

namespace velmo::audio {

namespace {

Mpg123Api load_mpg123() {
  void* library = load_library({
#ifdef _WIN32
      "libmpg123-0.dll",
#elif defined(__APPLE__)
      "libmpg123.0.dylib",
#else
      "libmpg123.so.0",
#endif
  });
  return Mpg123Api{
      VELMO_MPG123_FUNCTION(mpg123_new),       VELMO_MPG123_FUNCTION(mpg123_delete),
      VELMO_MPG123_FUNCTION(mpg123_param),     VELMO_MPG123_FUNCTION(mpg123_format_none),
      VELMO_MPG123_FUNCTION(mpg123_format2),   VELMO_MPG123_FUNCTION(mpg123_open_feed),
      VELMO_MPG123_FUNCTION(mpg123_feed),      VELMO_MPG123_FUNCTION(mpg123_read),
      VELMO_MPG123_FUNCTION(mpg123_getformat), VELMO_MPG123_FUNCTION(mpg123_info),
      VELMO_MPG123_FUNCTION(mpg123_strerror),
  };
}

}  // namespace

const Mpg123Api& mpg123_api() {
  static const Mpg123Api api = load_mpg123();
  return api;
}

}  // namespace velmo::audio
