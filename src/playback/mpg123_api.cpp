/*
 * Finds libmpg123 at run time under the platform's file name for it and gathers the functions the
 * player calls into one table of pointers. The first call of mpg123_api() does the loading; once
 * that has worked, later calls return the same table.
 */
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
  // Designated initialisers must keep the order in which Mpg123Api declares its members; a member
  // left out here would be a null pointer, found only when called.
  return Mpg123Api{
      .new_handle = VELMO_LIBRARY_FUNCTION(library, mpg123_new),
      .delete_handle = VELMO_LIBRARY_FUNCTION(library, mpg123_delete),
      .param = VELMO_LIBRARY_FUNCTION(library, mpg123_param),
      .format_none = VELMO_LIBRARY_FUNCTION(library, mpg123_format_none),
      .format = VELMO_LIBRARY_FUNCTION(library, mpg123_format2),
      .open_feed = VELMO_LIBRARY_FUNCTION(library, mpg123_open_feed),
      .feed = VELMO_LIBRARY_FUNCTION(library, mpg123_feed),
      .read = VELMO_LIBRARY_FUNCTION(library, mpg123_read),
      .next_frame = VELMO_LIBRARY_FUNCTION(library, mpg123_framebyframe_next),
      .frame_position = VELMO_LIBRARY_FUNCTION(library, mpg123_framepos),
      .getformat = VELMO_LIBRARY_FUNCTION(library, mpg123_getformat),
      .info = VELMO_LIBRARY_FUNCTION(library, mpg123_info),
      .strerror = VELMO_LIBRARY_FUNCTION(library, mpg123_strerror),
      .feedseek = VELMO_LIBRARY_FUNCTION(library, mpg123_feedseek),
      .length = VELMO_LIBRARY_FUNCTION(library, mpg123_length),
      .tell = VELMO_LIBRARY_FUNCTION(library, mpg123_tell),
      .set_filesize = VELMO_LIBRARY_FUNCTION(library, mpg123_set_filesize),
      .index = VELMO_LIBRARY_FUNCTION(library, mpg123_index),
      .set_index = VELMO_LIBRARY_FUNCTION(library, mpg123_set_index),
      .tellframe = VELMO_LIBRARY_FUNCTION(library, mpg123_tellframe),
      .getparam = VELMO_LIBRARY_FUNCTION(library, mpg123_getparam),
      .samples_per_frame = VELMO_LIBRARY_FUNCTION(library, mpg123_spf),
  };
}

}  // namespace

const Mpg123Api& mpg123_api() {
  // A static whose initialiser throws stays uninitialised, so after a failed load the next call
  // runs load_mpg123 again; threads that arrive during a load wait for it.
  static const Mpg123Api api = load_mpg123();
  return api;
}

}  // namespace velmo::player
