// The bundled catalogue and the tones that back it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "internal.h"

namespace standin {

namespace {

// Bare file names, which tone_bytes looks up in tones_folder().
const char* const kTones[] = {"tone-262.mp3", "tone-392.mp3", "tone-523.mp3",
                              "tone-659.mp3", "tone-784.mp3", "tone-988.mp3"};

std::vector<CatalogueTrack> make_catalogue() {
  struct Row {
    std::int64_t rid;
    const char* name;
    const char* artist;
    const char* album;
    int duration;
  };
  // Jay Chou fills more than one page of 30 on his own, so paging shows up
  // with the first search anyone tries.
  static const Row rows[] = {
      {228908, "晴天", "周杰伦", "叶惠美", 269},
      {440616, "稻香", "周杰伦", "魔杰座", 223},
      {346089, "七里香", "周杰伦", "七里香", 299},
      {6536216, "夜曲", "周杰伦", "十一月的萧邦", 226},
      {324244, "青花瓷", "周杰伦", "我很忙", 239},
      {7149583, "告白气球", "周杰伦", "周杰伦的床边故事", 215},
      {118987, "简单爱", "周杰伦", "范特西", 270},
      {118990, "双截棍", "周杰伦", "范特西", 201},
      {346094, "搁浅", "周杰伦", "七里香", 240},
      {6536221, "枫", "周杰伦", "十一月的萧邦", 275},
      {228912, "东风破", "周杰伦", "叶惠美", 315},
      {2905145, "听妈妈的话", "周杰伦", "依然范特西", 265},
      {2905150, "菊花台", "周杰伦", "依然范特西", 292},
      {6536225, "发如雪", "周杰伦", "十一月的萧邦", 299},
      {346101, "园游会", "周杰伦", "七里香", 254},
      {440620, "兰亭序", "周杰伦", "魔杰座", 254},
      {440623, "说好的幸福呢", "周杰伦", "魔杰座", 256},
      {440627, "给我一首歌的时间", "周杰伦", "魔杰座", 253},
      {1019356, "烟花易冷", "周杰伦", "跨时代", 263},
      {1019360, "说了再见", "周杰伦", "跨时代", 275},
      {2339431, "明明就", "周杰伦", "十二新作", 260},
      {2339440, "红尘客栈", "周杰伦", "十二新作", 274},
      {4054452, "算什么男人", "周杰伦", "哎呦，不错哦", 290},
      {23386517, "等你下课", "周杰伦", "等你下课", 270},
      {13157218, "不能说的秘密", "周杰伦", "不能说的秘密", 296},
      {2905158, "退后", "周杰伦", "依然范特西", 258},
      {118970, "黑色幽默", "周杰伦", "Jay", 283},
      {118972, "可爱女人", "周杰伦", "Jay", 239},
      {118975, "龙卷风", "周杰伦", "Jay", 251},
      {118994, "安静", "周杰伦", "范特西", 334},
      // Titles with characters that file names cannot hold as they are.
      {228917, "以父之名 AC/DC\\混音", "周杰伦", "叶惠美", 342},
      {140051402, "珊瑚海 & 屋顶 (Live)", "周杰伦", "2004无与伦比演唱会", 321},
      {3426771, "江南", "林俊杰", "第二天堂", 267},
      {54892037, "可惜没如果", "林俊杰", "新地球", 298},
      {9487213, "光年之外", "邓紫棋", "光年之外", 235},
      {651240, "十年", "陈奕迅", "黑白灰", 205},
      // An apostrophe, which the client search leaves bare in single quotes.
      {62318791, "It's You", "陈奕迅", "Stranger Under My Skin", 214},
  };
  std::vector<CatalogueTrack> tracks;
  std::size_t i = 0;
  for (const auto& row : rows) {
    tracks.push_back({row.rid, row.name, row.artist, row.album, row.duration, kTones[i % std::size(kTones)]});
    ++i;
  }
  for (CatalogueTrack& track : tracks) {
    if (track.rid == kTrue320Rid || track.rid == kFalse320Rid) track.offered_bitrates = {320, 128};
    if (track.rid == kTrue320Rid) track.tone_file_320 = "tone-523-320k.mp3";
  }
  // A search that fills several pages: no other keyword finds these.
  for (int n = 1; n <= kLongListingTracks; ++n) {
    tracks.push_back({kLongListingFirstRid + n - 1,
                      std::string(kLongListingKeyword) + "第" + std::to_string(n) + "首", kLongListingKeyword,
                      kLongListingKeyword, 180, kTones[i % std::size(kTones)]});
    ++i;
  }
  return tracks;
}

// Binary mode keeps the MP3 bytes unaltered. A file that cannot be opened throws with its path in
// the message; an empty one gives an empty string.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": cannot read");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

// Built on the first call, which is thread-safe for a local static. The reference stays good until
// the program's static objects are destroyed.
const std::vector<CatalogueTrack>& default_catalogue() {
  static const std::vector<CatalogueTrack> catalogue = make_catalogue();
  return catalogue;
}

CatalogueTrack benchmark_track(const std::string& mp3_path, int seconds) {
  return {kBenchmarkTrackRid, "基准长曲", kBenchmarkKeyword, kBenchmarkKeyword, seconds, mp3_path};
}

CatalogueTrack next_benchmark_track(const std::string& mp3_path, int seconds) {
  return {kBenchmarkTrackRid + 1, "基准长曲二", kBenchmarkKeyword, kBenchmarkKeyword, seconds, mp3_path};
}

std::string tones_folder() { return VELMO_STANDIN_TONES_DIR; }

namespace internal {

// Reads a file once and then hands out the same immutable bytes, so callers share one copy. The
// lock is held during the read: a second thread asking for the same file waits instead of reading
// it again, and so does one asking for another file. Entries are never dropped, so a file changed
// on disk keeps its old bytes here. An absolute `file` replaces the tones folder in the path,
// which lets a track name an MP3 kept elsewhere.
std::shared_ptr<const std::string> tone_bytes(const std::string& file) {
  static std::mutex mutex;
  static std::map<std::string, std::shared_ptr<const std::string>> cache;
  std::lock_guard lock(mutex);
  // A new entry starts as a null pointer. If read_file throws, it stays null and the next call
  // tries again.
  auto& slot = cache[file];
  if (!slot) {
    slot = std::make_shared<const std::string>(
        read_file((std::filesystem::path(tones_folder()) / file).string()));
  }
  return slot;
}

}  // namespace internal

}  // namespace standin
