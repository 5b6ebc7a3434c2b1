// The MP3 levels the service offers, and which one to ask for. Pure.
#pragma once

#include <string>
#include <vector>

namespace velmo {

// The levels, in kbit/s: 标准, 较高, 高品.
inline constexpr int kStandardBitrate = 128;
inline constexpr int kHigherBitrate = 192;
inline constexpr int kBestBitrate = 320;
// What the look-up asked for before the levels could be chosen: a play
// asks for it still unless the listener chooses another.
inline constexpr int kDefaultPlayBitrate = kStandardBitrate;

// True for one of the three levels.
bool is_bitrate_level(int kbps);

// The level to ask for when the listener wants `wanted`: it, when `offered`
// has it; else the best on offer below it; else the least on offer; with
// nothing known on offer, `wanted`.
int bitrate_to_ask(const std::vector<int>& offered, int wanted);

// The MP3 bitrates of a search answer's "N_MINFO" (or "MINFO"),
// "level:p,bitrate:320,format:mp3;level:h,bitrate:128,format:mp3", best
// first, each once; other formats (encrypted ones among them) are left out.
std::vector<int> mp3_bitrates_on_offer(const std::string& formats);

// "320k、128k", for a row's tooltip.
std::string bitrates_text(const std::vector<int>& bitrates);

}  // namespace velmo
