/*
 * Carries one change at a time into the lists held in memory, without touching the file, and
 * converts tracks between the player's form and the library's. apply_to_mirror picks a branch by
 * the kind of change and returns the id for the caller to announce. A list may have been read, its
 * rows then being in room.read, or be known only by its ListInfo. Adding and removing edit the
 * rows of a read list and take the count from them; for an unread list they adjust the count
 * alone. No lock is taken here, so the room must belong to the calling thread.
 */
#include "app/library/library_mirror.h"

#include <algorithm>
#include <charconv>
#include <type_traits>

namespace velmo {

namespace {

using namespace velmo::library;

// Joins the lambdas given to std::visit into one visitor with all their call operators; a kind of
// change without a matching lambda does not compile.
template <class... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};

// Does nothing for an unread list, so a count adjusted by hand beforehand stands.
void set_count(LibraryRoom& room, ListId id) {
  ListInfo* info = list_info(room, id);
  const auto list = room.read.find(id);
  if (info != nullptr && list != room.read.end()) info->count = list->second->size();
}

// The list `id` as read so far, or none when it has not been.
TrackList* read_list(LibraryRoom& room, ListId id) {
  const auto found = room.read.find(id);
  return found == room.read.end() ? nullptr : found->second.get();
}

// Takes out every row of the track, not just the first. Going from the last row up, an erase
// shifts only rows already looked at.
void remove_track(TrackList& list, const std::string& track_id) {
  for (int row = static_cast<int>(list.size()) - 1; row >= 0; --row) {
    if (list.row(row).rid.text == track_id) list.erase(row);
  }
}

void add_entries(LibraryRoom& room, const AddEntries& change) {
  TrackList* list = read_list(room, change.list);
  if (list == nullptr) {
    if (ListInfo* info = list_info(room, change.list)) info->count += change.entries.size();
    return;
  }
  // No position means the end, and a position past the end is brought back to it. The index then
  // steps on, so three entries put at 2 land at 2, 3 and 4 in their own order.
  std::size_t at = std::min(change.at.value_or(list->size()), list->size());
  for (const Entry& entry : change.entries) {
    list->insert(at++, track_of(entry.track), RowEntry{entry.id, entry.added, false});
  }
  set_count(room, change.list);
}

void remove_entries(LibraryRoom& room, const RemoveEntries& change) {
  TrackList* list = read_list(room, change.list);
  if (list == nullptr) {
    // The count is unsigned: taking 3 from a count of 2 must give 0, not wrap round.
    if (ListInfo* info = list_info(room, change.list))
      info->count -= std::min(info->count, change.entries.size());
    return;
  }
  // Each row is looked up just before its erase, because the erase before it may have moved it. An
  // entry no longer there is passed over.
  for (const EntryId id : change.entries) {
    if (const std::optional<int> row = list->row_of_entry(id)) list->erase(*row);
  }
  set_count(room, change.list);
}

}  // namespace

namespace {

// The MP3 bit rates on offer as the library keeps them: "320,128".
std::string formats_text(const std::vector<int>& bitrates) {
  std::string text;
  for (const int bitrate : bitrates) text += (text.empty() ? "" : ",") + std::to_string(bitrate);
  return text;
}

// Reads the text of formats_text back. A piece that is not wholly a positive number is dropped, so
// "320,,x,128" gives 320 and 128.
std::vector<int> bitrates_of(const std::string& formats) {
  std::vector<int> bitrates;
  std::size_t at = 0;
  while (at < formats.size()) {
    // After the last comma find returns npos, which the minimum turns into the end of the text.
    const std::size_t end = std::min(formats.find(',', at), formats.size());
    int bitrate = 0;
    const auto [past, error] = std::from_chars(formats.data() + at, formats.data() + end, bitrate);
    if (error == std::errc() && past == formats.data() + end && bitrate > 0) bitrates.push_back(bitrate);
    at = end + 1;
  }
  return bitrates;
}

// Tracks, chosen tracks and the current one name their fields alike.
template <typename Shown>
TrackRecord record_from(const Shown& track) {
  // Filled by position: album fourth and cover sixth here, while track_of gives the cover fourth
  // and the album sixth.
  return {track.rid.text,
          track.name,
          track.artist,
          track.album,
          track.duration_seconds,
          track.pic120,
          formats_text(track.mp3_bitrates)};
}

}  // namespace

TrackRecord record_of(const Track& track) { return record_from(track); }
TrackRecord record_of(const ChosenTrack& track) { return record_from(track); }
TrackRecord record_of(const CurrentTrack& track) { return record_from(track); }

Track track_of(const TrackRecord& record) {
  // all_of is true for an empty range, so an empty id is ruled out first and is kept as text.
  const bool digits = !record.id.empty() && std::all_of(record.id.begin(), record.id.end(),
                                                        [](char c) { return c >= '0' && c <= '9'; });
  return {digits ? TrackId::number(record.id) : TrackId::from_text(record.id),
          record.title,
          record.artist,
          record.cover,
          record.duration_seconds,
          record.album,
          bitrates_of(record.formats)};
}

void append_entry(TrackList& list, const Entry& entry) {
  list.append(track_of(entry.track), RowEntry{entry.id, entry.added, false});
}

Entry new_entry(const TrackRecord& track) { return {new_entry_id(), track, Clock::now()}; }

// The pointer goes into the room.lists vector, so it holds only until a list is added or removed
// there or the lists are read again.
ListInfo* list_info(LibraryRoom& room, ListId id) {
  const auto found =
      std::find_if(room.lists.begin(), room.lists.end(), [id](const ListInfo& l) { return l.id == id; });
  return found == room.lists.end() ? nullptr : &*found;
}

ListId apply_to_mirror(LibraryRoom& room, const Change& change) {
  return std::visit(
      Overloaded{
          [&](const SetFavourite& c) -> ListId {
            TrackList* list = read_list(room, kFavourites);
            if (c.favourite) {
              // A track already in the set changes nothing: no second row and no second count.
              if (!room.favourites.insert(c.track.id).second) return 0;
              if (list != nullptr) {
                list->insert(0, track_of(c.track), RowEntry{new_entry_id(), Clock::now(), false});
              } else if (ListInfo* info = list_info(room, kFavourites)) {
                ++info->count;
              }
            } else {
              if (room.favourites.erase(c.track.id) == 0) return 0;
              if (list != nullptr) {
                remove_track(*list, c.track.id);
              } else if (ListInfo* info = list_info(room, kFavourites)) {
                info->count -= std::min<std::size_t>(info->count, 1);
              }
            }
            // Takes the count from the rows if the list was read; otherwise the step of one made
            // above remains.
            set_count(room, kFavourites);
            return kFavourites;
          },
          [&](const CreateList& c) -> ListId {
            room.lists.push_back({c.id, ListKind::own, c.name, 0});
            // A new list is empty, hence already fully read, and later changes go straight to its
            // rows.
            room.read[c.id] = std::make_shared<TrackList>(LibrarySource{c.id});
            return 0;
          },
          [&](const RenameList& c) -> ListId {
            if (ListInfo* info = list_info(room, c.id)) info->name = c.name;
            return 0;
          },
          [&](const DeleteList& c) -> ListId {
            std::erase_if(room.lists,
                          [&](const ListInfo& l) { return l.id == c.id && l.kind == ListKind::own; });
            // The player or the window may still hold this object, so it is emptied before the
            // room lets go of it.
            if (TrackList* list = read_list(room, c.id)) list->replace(LibrarySource{c.id});
            room.read.erase(c.id);
            return 0;
          },
          [&](const AddEntries& c) -> ListId {
            add_entries(room, c);
            return c.list;
          },
          [&](const RemoveEntries& c) -> ListId {
            remove_entries(room, c);
            return c.list;
          },
          [&](const MoveEntry& c) -> ListId {
            TrackList* list = read_list(room, c.list);
            if (list == nullptr) return c.list;
            if (const std::optional<int> row = list->row_of_entry(c.entry))
              list->move(*row, static_cast<int>(c.to));
            return c.list;
          },
          [&](const ClearList& c) -> ListId {
            if (TrackList* list = read_list(room, c.list)) {
              while (!list->empty()) list->erase(static_cast<int>(list->size()) - 1);
            }
            if (ListInfo* info = list_info(room, c.list)) info->count = 0;
            if (c.list == kFavourites) room.favourites.clear();
            return c.list;
          },
          [&](const RecordPlay& c) -> ListId {
            TrackList* list = read_list(room, kHistory);
            if (list == nullptr) return kHistory;  // read afresh when first shown
            // An earlier play of the track goes first, so that it stands once, at the top, with
            // its latest time.
            remove_track(*list, c.track.id);
            list->insert(0, track_of(c.track), RowEntry{new_entry_id(), c.at, false});
            while (list->size() > kHistoryKept) list->erase(static_cast<int>(list->size()) - 1);
            set_count(room, kHistory);
            return kHistory;
          },
          [&](const RecordSearch& c) -> ListId {
            // A repeated keyword moves to the front: with a, b, c kept, searching c gives c, a, b.
            std::erase(room.searches, c.keyword);
            room.searches.insert(room.searches.begin(), c.keyword);
            // The newest stand first, so cutting the tail drops the oldest.
            if (room.searches.size() > kSearchesKept) room.searches.resize(kSearchesKept);
            return 0;
          },
          [&](const RemoveSearch& c) -> ListId {
            std::erase(room.searches, c.keyword);
            return 0;
          },
          [&](const ClearSearches&) -> ListId {
            room.searches.clear();
            return 0;
          },
      },
      change);
}

}  // namespace velmo
