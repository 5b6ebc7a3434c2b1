#include "playback/mpg123_api.h"

#include "support/dynamic_library.h"

namespace velmo::player {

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
      VELMO_LIBRARY_FUNCTION(library, mpg123_new),
      VELMO_LIBRARY_FUNCTION(library, mpg123_delete),
      VELMO_LIBRARY_FUNCTION(library, mpg123_param),
      VELMO_LIBRARY_FUNCTION(library, mpg123_format_none),
      VELMO_LIBRARY_FUNCTION(library, mpg123_format2),
      VELMO_LIBRARY_FUNCTION(library, mpg123_open_feed),
      VELMO_LIBRARY_FUNCTION(library, mpg123_feed),
      VELMO_LIBRARY_FUNCTION(library, mpg123_read),
      VELMO_LIBRARY_FUNCTION(library, mpg123_framebyframe_next),
      VELMO_LIBRARY_FUNCTION(library, mpg123_framepos),
      VELMO_LIBRARY_FUNCTION(library, mpg123_getformat),
      VELMO_LIBRARY_FUNCTION(library, mpg123_info),
      VELMO_LIBRARY_FUNCTION(library, mpg123_strerror),
      VELMO_LIBRARY_FUNCTION(library, mpg123_feedseek),
      VELMO_LIBRARY_FUNCTION(library, mpg123_length),
      VELMO_LIBRARY_FUNCTION(library, mpg123_tell),
      VELMO_LIBRARY_FUNCTION(library, mpg123_set_filesize),
  };
}

}  // namespace

const Mpg123Api& mpg123_api() {
  static const Mpg123Api api = load_mpg123();
  return api;
}

}  // namespace velmo::player
