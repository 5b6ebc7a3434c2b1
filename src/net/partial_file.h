// The file a download is written into until it has arrived whole. It sits
// beside the file it will replace, so that the final rename stays within one
// file system, under a short name of its own: never built from the title
// (a long title would not leave room for more), and never one that another
// transfer uses.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string_view>

namespace velmo::net {

// Whether a downloaded file must survive a crash of the system: a saved
// track must, a file in the playback cache (emptied at every start) need not
// wait for the disk.
enum class Durability { cache, keep };

// What a finished file does to a file that holds its name already: the
// playback cache's copy is replaced; a saved file never replaces another.
enum class Placement { replace, beside_others };

// Where a finished file was put: `already_there` when a file holding the
// same bytes had its name, and it was kept instead.
struct Placed {
  std::filesystem::path path;
  bool already_there = false;
};

// Whether the file that holds a saved file's name is that same track saved
// before, though its bytes differ (its tags were written another time).
using SameTrack = std::function<bool(const std::filesystem::path& existing)>;

// The name that follows `destination` while another file holds it:
// "<stem> (n)<extension>", n from 2.
std::filesystem::path numbered_name(const std::filesystem::path& destination, int n);

class PartialFile {
 public:
  // Creates a new, empty file beside `destination`. Throws std::system_error.
  explicit PartialFile(const std::filesystem::path& destination);
  // Removes the file unless it was committed.
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  std::FILE* file() const { return file_; }
  const std::filesystem::path& path() const { return path_; }

  // Throws std::runtime_error unless path() still names this file: its
  // folder may have gone (removed, or moved aside) while it was written,
  // and then the error says so. For whoever reads the file by its path.
  void check_in_place() const;

  // Writes the file out, closes it and puts it in the place of the
  // destination, which always names a whole file. A folder standing there
  // is refused. Throws std::runtime_error, which says so when the folder
  // has gone.
  void commit(Durability durability);

  // As commit, but a file that holds the destination's name is never
  // replaced: a file of the same bytes, or one `same_track` names the same
  // track, is this one (the partial file goes, and that file is named
  // already there); another takes the next free numbered_name.
  Placed commit_beside_others(Durability durability, const SameTrack& same_track = {});

 private:
  void write_out(Durability durability);
  // Gives the written file the name `to` unless a file holds it. Throws
  // what commit throws for any other failure.
  bool take_name_if_free(const std::filesystem::path& to);

  std::filesystem::path destination_;
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  bool committed_ = false;
#ifndef _WIN32
  // The folder the file was made in, wherever it goes: a file left in a
  // folder moved aside is still removed through it. Windows refuses to move
  // a folder that holds an open file.
  int folder_ = -1;
#endif
};

// Whether `file_name` is one a PartialFile takes.
bool is_partial_file_name(std::string_view file_name);

// Removes the partial files an earlier run left in `folder` (killed
// part-way), and nothing else: a partial file stays locked while its
// transfer runs, and one that a running player writes is kept. A folder
// that does not exist is fine.
void remove_leftover_partial_files(const std::filesystem::path& folder);

// Removes the partial files of every transfer still under way, for a
// process that is about to end without finishing them.
void remove_unfinished_partial_files();

}  // namespace velmo::net
