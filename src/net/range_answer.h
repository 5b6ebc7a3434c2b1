// Reading the answer to a Range request against what the first answer said
// of the whole file. A range is written into the file that the download
// fills, so an answer that is not exactly the bytes asked for, of the same
// file, must never be taken: a redirect's head, a 206 that names no range,
// another version of the file, or a body that runs past the file's end.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::net {

// What the first answer (the whole body, status 200) said of the file, for
// the ranges asked for after it.
struct WholeFile {
  std::size_t length = 0;  // its Content-Length; 0: none was announced
  std::string validator;   // its strong ETag, else its Last-Modified; empty: neither
};

// A Content-Range header's value, "bytes <first>-<last>/<total>" ("*" for
// an unknown total).
struct ContentRange {
  std::size_t first = 0;
  std::size_t last = 0;  // inclusive
  std::optional<std::size_t> total;
};

// None for a value that is not one range of bytes, or is not consistent in
// itself (last before first, or not within the total).
std::optional<ContentRange> parse_content_range(std::string_view value);

// The validator an If-Range header may carry, from the first answer's ETag
// and Last-Modified: a weak ETag never matches there, so Last-Modified is
// taken instead. Empty when there is neither.
std::string range_validator(std::string_view etag, std::string_view last_modified);

// What an answer's head says of the version of the file it serves.
struct Validators {
  std::string etag;           // empty: none
  std::string last_modified;  // empty: none
};

// Whether an answer is the part of `whole` from byte `from` on.
struct RangeVerdict {
  bool usable = false;
  std::string why;      // when not usable
  std::size_t end = 0;  // when usable: the byte past the last that may be written
};

// Reads the final answer's status, Content-Range (none: it had none) and
// validators to "Range: bytes=<from>-". Usable only for a 206 whose range
// starts at `from`, whose total, when `whole` has a length, is that length,
// and which, when `whole` has a validator, carries that validator: a server
// or a cache may ignore If-Range (HTTP allows it) and answer with a range of
// the version it holds now, of the same length.
RangeVerdict read_range_answer(long status, const std::optional<std::string>& content_range,
                               const Validators& served, std::size_t from, const WholeFile& whole);

}  // namespace velmo::net
