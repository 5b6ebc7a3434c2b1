// Any Content-Range value, status and place asked for, read against a first
// answer: a range is usable only when it is the one asked for, of a file of
// the first answer's length and version, and never ends past that file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "net/range_answer.h"

namespace {

std::uint32_t take_word(const std::uint8_t*& data, std::size_t& size) {
  std::uint32_t word = 0;
  const std::size_t taken = size < sizeof word ? size : sizeof word;
  std::memcpy(&word, data, taken);
  data += taken;
  size -= taken;
  return word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t shape = take_word(data, size);
  const std::size_t from = take_word(data, size) % 4096;
  const std::size_t length = take_word(data, size) % 8192;  // 0: the first answer gave none
  const long status = (shape & 1) != 0 ? 206 : 200 + static_cast<long>(shape % 300);
  const std::string value(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> content_range =
      (shape & 2) != 0 ? std::optional<std::string>(value) : std::nullopt;

  if (const auto range = velmo::net::parse_content_range(value)) {
    if (range->last < range->first) std::abort();
    if (range->total && range->last >= *range->total) std::abort();
  }
  const velmo::net::WholeFile whole{length, "\"v1\""};
  const velmo::net::Validators served{(shape & 4) != 0 ? "\"v1\"" : "\"v2\"", ""};
  const velmo::net::RangeVerdict verdict =
      velmo::net::read_range_answer(status, content_range, served, from, whole);
  if (verdict.usable) {
    if (status != 206 || !content_range || served.etag != whole.validator) std::abort();
    const auto range = velmo::net::parse_content_range(*content_range);
    if (!range || range->first != from || verdict.end <= from) std::abort();
    if (length != 0 && (range->total != length || verdict.end > length)) std::abort();
  } else if (verdict.why.empty()) {
    std::abort();
  }
  return 0;
}
