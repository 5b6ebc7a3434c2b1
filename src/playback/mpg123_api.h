// The libmpg123 functions the player calls, loaded with the first track like
// SDL_mixer: the decoder of the tracks that play while they download.
#pragma once

#include <mpg123.h>

namespace velmo::player {

struct Mpg123Api {
  decltype(&mpg123_new) new_handle;
  decltype(&mpg123_delete) delete_handle;
  decltype(&mpg123_param) param;
  decltype(&mpg123_format_none) format_none;
  decltype(&mpg123_format2) format;
  decltype(&mpg123_open_feed) open_feed;
  decltype(&mpg123_feed) feed;
  decltype(&mpg123_read) read;
  decltype(&mpg123_framebyframe_next) next_frame;  // reads a frame without decoding it
  decltype(&mpg123_framepos) frame_position;       // where in the input that frame starts
  decltype(&mpg123_getformat) getformat;
  decltype(&mpg123_info) info;
  decltype(&mpg123_strerror) strerror;
  decltype(&mpg123_feedseek) feedseek;
  decltype(&mpg123_length) length;
  decltype(&mpg123_tell) tell;
  decltype(&mpg123_set_filesize) set_filesize;
  decltype(&mpg123_index) index;  // the frames' offsets it seeks by
  decltype(&mpg123_set_index) set_index;
  decltype(&mpg123_tellframe) tellframe;  // after a seek: the frame of the place
  decltype(&mpg123_getparam) getparam;
  decltype(&mpg123_spf) samples_per_frame;
};

// Loads libmpg123 the first time; a failed load is tried again next time.
// Throws std::runtime_error.
const Mpg123Api& mpg123_api();

}  // namespace velmo::player
