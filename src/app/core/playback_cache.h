// Which playback cache folder this process uses. Two players may run with
// the same home folder; each keeps its own cache folder, locked for as long
// as it runs, so that neither start-up removes what the other plays.
#pragma once

#include <filesystem>
#include <future>
#include <optional>
#include <string>

namespace velmo {

struct CacheClaim {
  std::filesystem::path folder;
  // Set when the usual place could not be written and a folder elsewhere is
  // used: why, for the one line that says so.
  std::optional<std::string> moved_because;
};

// Claims the first cache folder that no running player holds: `usual`, else
// "<usual>-2", "<usual>-3" and so on, and makes it when it is missing. A
// claim is held until the process ends: an flock on the folder itself (on a
// lock file "<folder>.lock" beside it where the file system locks no folder,
// as NFS), on Windows "<folder>.lock" beside it opened for no one else. When
// the folder cannot be written for want of permission (a read-only home
// folder), the same is tried under `fallback_root`/velmo-<uid>. The claimed
// folder is not yet emptied, and must not be removed: the claim is on it.
// Throws std::system_error.
CacheClaim claim_playback_cache(const std::filesystem::path& usual,
                                const std::filesystem::path& fallback_root);

// Leaves `folder` there and empty: creates it if it is missing, removes
// everything in it. Throws std::filesystem::filesystem_error.
void empty_playback_cache(const std::filesystem::path& folder);

// claim_playback_cache, then empty_playback_cache of the claimed folder, on
// a thread of its own started now, so that the window is built meanwhile: a
// cache the last run left full is not removed before it can show. The future
// holds the claim or rethrows what failed.
std::future<CacheClaim> claim_and_empty_playback_cache(std::filesystem::path usual,
                                                       std::filesystem::path fallback_root);

// Where a cache goes when the home folder cannot take it: $XDG_RUNTIME_DIR
// when it names an absolute folder, else the temporary folder.
std::filesystem::path cache_fallback_root();

}  // namespace velmo
