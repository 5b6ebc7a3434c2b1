/*
 * Reads the service's format list into a list of MP3 bitrates and picks from such a list the one
 * to request. The parser walks string views over the caller's text, cutting records at ';' and
 * pairs at ',', so only the numbers are copied out. Nothing is kept between calls.
 */
#include "service/quality.h"

#include <algorithm>
#include <charconv>
#include <string_view>

namespace velmo {

namespace {

// The value of `key` in one record "key:value,key:value"; empty when absent.
std::string_view record_value(std::string_view record, std::string_view key) {
  while (!record.empty()) {
    const std::size_t comma = record.find(',');
    const std::string_view pair = record.substr(0, comma);
    const std::size_t colon = pair.find(':');
    if (colon != std::string_view::npos && pair.substr(0, colon) == key) return pair.substr(colon + 1);
    if (comma == std::string_view::npos) break;
    record.remove_prefix(comma + 1);
  }
  return {};
}

}  // namespace

bool is_bitrate_level(int kbps) {
  return kbps == kStandardBitrate || kbps == kHigherBitrate || kbps == kBestBitrate;
}

// With {320, 128} on offer, 192 gives 128; with only {320}, nothing lies at or below 192,
// best_below stays 0 and the minimum, 320, is returned.
int bitrate_to_ask(const std::vector<int>& offered, int wanted) {
  if (offered.empty()) return wanted;
  int best_below = 0;
  for (const int kbps : offered) {
    if (kbps <= wanted) best_below = std::max(best_below, kbps);
  }
  return best_below > 0 ? best_below : *std::min_element(offered.begin(), offered.end());
}

std::vector<int> mp3_bitrates_on_offer(const std::string& formats) {
  std::vector<int> bitrates;
  std::string_view rest = formats;
  while (!rest.empty()) {
    const std::size_t semicolon = rest.find(';');
    const std::string_view record = rest.substr(0, semicolon);
    const std::string_view bitrate = record_value(record, "bitrate");
    int kbps = 0;
    const auto [end, error] = std::from_chars(bitrate.data(), bitrate.data() + bitrate.size(), kbps);
    // The end check refuses a number with anything after it, such as "320k". A record without a
    // bitrate gives an empty view, which from_chars reports as an error.
    if (record_value(record, "format") == "mp3" && error == std::errc() &&
        end == bitrate.data() + bitrate.size() && kbps > 0 &&
        std::find(bitrates.begin(), bitrates.end(), kbps) == bitrates.end()) {
      bitrates.push_back(kbps);
    }
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  // An ascending sort through reverse iterators leaves the largest first.
  std::sort(bitrates.rbegin(), bitrates.rend());
  return bitrates;
}

std::string bitrates_text(const std::vector<int>& bitrates) {
  std::string text;
  for (const int kbps : bitrates) text += (text.empty() ? "" : "、") + std::to_string(kbps) + "k";
  return text;
}

}  // namespace velmo
