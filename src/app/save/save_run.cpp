#include "app/save/save_run.h"

#include <chrono>
#include <optional>

#include "app/lyrics/lyrics_files.h"
#include "app/save/save_cover.h"
#include "net/file_copy.h"
#include "playback/mp3_tags.h"
#include "playback/player.h"
#include "playback/track_file_name.h"
#include "service/lrc.h"
#include "service/lyrics.h"

namespace velmo {

namespace {

// Tells `told` of the bytes of one row, no more often than it can take.
class ProgressThrottle {
 public:
  ProgressThrottle(const SaveProgressNews& told, SaveProgress at) : told_(told), at_(at) { told_(at_); }

  void arrived(std::uint64_t bytes, std::uint64_t total) {
    at_.bytes = bytes;
    at_.total = total;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kSaveProgressEvery) return;
    last_ = now;
    told_(at_);
  }

 private:
  const SaveProgressNews& told_;
  SaveProgress at_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

net::Placed download(const std::string& url, const std::filesystem::path& file, const SaveJob& job,
                     const std::atomic<bool>& cancel, ProgressThrottle& progress,
                     const net::Finishing& finishing) {
  return net::fetch_to_file(url, file,
                            {.limits = job.limits,
                             .durability = net::Durability::keep,
                             .placement = net::Placement::beside_others,
                             .observer =
                                 [&progress](const net::BodySoFar& body) {
                                   progress.arrived(body.bytes_written, body.whole.length);
                                 },
                             .check = player::check_mp3_file,
                             .keep_going = [&cancel] { return !cancel.load(); },
                             .finishing = finishing});
}

// The track's lyrics as LRC text: those known, else those the cache keeps
// for it, else the service's; empty when none can be had.
std::string lrc_of(const SaveItem& item, const SaveJob& job) {
  if (!item.lrc.empty()) return item.lrc;
  try {
    std::optional<std::string> lrc =
        read_kept_lyrics(kept_lyrics_file(job.playback_cache, item.rid), lrc_max_bytes());
    if (!lrc) lrc = fetch_lyrics(job.client, item.rid);
    return *lrc;
  } catch (const std::exception&) {
    return "";  // lyrics that cannot be had are none: the MP3 is what was asked for
  }
}

// The lyrics as a tag's plain text: each line's words (and its translation
// below them) in the order they are sung, without the times.
std::string plain_lyrics(const std::string& lrc) {
  std::string text;
  for (const LyricLine& line : parse_lrc(lrc).lines) {
    text += line.text() + "\n";
    if (!line.translation().empty()) text += line.translation() + "\n";
  }
  return text;
}

struct SavedOne {
  net::Placed placed;
  bool without_cover = false;  // it had a cover to carry, which could not be had
};

// Saves one track, beside the listener's files and never over one: a name
// another file holds gives way to "<name> (2)"; a file of the same bytes, or
// one whose id tag is this track's, is this track saved before. Its tags are
// written into the partial file before it takes its name. Throws what its
// transfer, copy or tagging throws.
SavedOne save_one(const SaveItem& item, const SaveJob& job, const std::atomic<bool>& cancel,
                  ProgressThrottle& progress) {
  const int kbps = bitrate_to_ask(item.mp3_bitrates, job.bitrate);
  std::string url = item.url.empty() ? fetch_mp3_url(job.client, item.rid, kbps) : item.url;
  const std::filesystem::path file =
      player::templated_track_file(job.folder, job.name_template, {item.name, item.artist, item.album});
  // The template's folders; two saves making the same one at once both go on.
  std::filesystem::create_directories(file.parent_path());
  const SaveChoices& choices = job.choices;
  const std::string lrc = choices.lyrics_beside || choices.lyrics_inside ? lrc_of(item, job) : "";
  SavedOne saved;
  player::Mp3Tags tags{.title = item.name,
                       .artist = item.artist,
                       .album = item.album,
                       .track_id = item.rid.text,
                       .lyrics = choices.lyrics_inside && !lrc.empty() ? plain_lyrics(lrc) : "",
                       .cover = {},
                       .cover_type = {}};
  if (choices.cover_inside && !item.cover.empty()) {
    const std::string address = large_cover_address(item.cover);
    if (may_ask(address, job.client.settings())) {
      if (auto cover = fetch_cover(address, job.limits, job.sink)) {
        tags.cover = std::move(cover->first);
        tags.cover_type = std::move(cover->second);
      } else {
        saved.without_cover = true;
      }
    }
  }
  const net::Finishing finishing{
      .finish = [&tags](const std::filesystem::path& partial) { player::write_mp3_tags(partial, tags); },
      .same_track =
          [&item](const std::filesystem::path& existing) {
            return player::track_id_of(existing) == item.rid.text;
          }};
  // The cache's copy is the bytes the answer gave, and playback has already
  // recognised them; the check still runs on the copy, before it replaces
  // anything, as on a download.
  net::Placed& placed = saved.placed;
  if (const std::optional<std::filesystem::path> whole = player::whole_in_cache(url)) {
    placed = net::copy_to_file(*whole, file, net::Durability::keep, player::check_mp3_file,
                               net::Placement::beside_others, finishing);
  } else {
    try {
      placed = download(url, file, job, cancel, progress, finishing);
    } catch (const net::AddressRefused&) {
      // Addresses are signed for a while only: a fresh one may serve.
      url = fetch_mp3_url(job.client, item.rid, kbps);
      diagnostic_line(job.sink, {url, item.name, item.artist});
      placed = download(url, file, job, cancel, progress, finishing);
    }
  }
  if (placed.already_there) return {placed, false};
  // The MP3 saved, lyrics that cannot be written are one line on stderr:
  // the save itself has succeeded. They take the name the MP3 took, in the
  // form other players read.
  if (!choices.lyrics_beside || lrc.empty()) return saved;
  const std::string beside = lrc_for_listeners(lrc);
  try {
    std::filesystem::path lyrics_file = placed.path;
    keep_lyrics(lyrics_file.replace_extension(".lrc"), beside, net::Durability::keep);
  } catch (const std::exception& failure) {
    report_failure(job.sink, "cannot save the lyrics", failure.what());
  }
  return saved;
}

// The bitrate of the saved file's frames; none when it cannot be read
// again, which leaves the save as it is.
std::optional<int> arrived_bitrate(const std::filesystem::path& file) {
  try {
    return player::mp3_file_bitrate(file);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

SaveQueue::SaveQueue(std::vector<SaveItem> items)
    : items_(items.begin(), items.end()), added_(static_cast<int>(items.size())) {}

bool SaveQueue::add(std::vector<SaveItem> items) {
  std::lock_guard lock(mutex_);
  if (closed_) return false;
  for (SaveItem& item : items) items_.push_back(std::move(item));
  added_ += static_cast<int>(items.size());
  return true;
}

std::optional<std::pair<SaveItem, SaveProgress>> SaveQueue::take() {
  std::lock_guard lock(mutex_);
  if (items_.empty()) {
    closed_ = true;
    return std::nullopt;
  }
  SaveItem item = std::move(items_.front());
  items_.pop_front();
  ++taken_;
  return std::pair{std::move(item), SaveProgress{taken_, added_, 0, 0}};
}

SaveTally run_saves(const SaveJob& job, const std::atomic<bool>& cancel, const SaveProgressNews& told) {
  SaveTally tally;
  while (!cancel.load()) {
    std::optional<std::pair<SaveItem, SaveProgress>> next = job.items->take();
    if (!next) break;
    ProgressThrottle progress(told, next->second);
    try {
      std::filesystem::create_directories(job.folder);
      const SavedOne saved = save_one(next->first, job, cancel, progress);
      const net::Placed& placed = saved.placed;
      if (placed.already_there) {
        ++tally.already_saved;
      } else {
        ++tally.saved;
        if (saved.without_cover) ++tally.without_cover;
      }
      // What arrived, which the service may have served below what was asked.
      tally.last_bitrate = arrived_bitrate(placed.path);
    } catch (const net::TransferCancelled&) {
      break;  // its partial file is gone with the transfer
    } catch (const std::exception& failure) {
      ++tally.failed;
      report_failure(job.sink, "save failed", failure.what());
    }
  }
  tally.cancelled = cancel.load();
  return tally;
}

}  // namespace velmo
