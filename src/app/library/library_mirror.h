// The listener's lists in memory, changed as the file will be: a change is
// shown at once, before the library's thread has written it.
#pragma once

#include <memory>

#include "app/core/app_state.h"
#include "app/library/library_state.h"
#include "app/lists/track_list.h"

namespace velmo {

// A row's track as the library keeps it, and back.
library::TrackRecord record_of(const Track& track);
library::TrackRecord record_of(const ChosenTrack& track);
library::TrackRecord record_of(const CurrentTrack& track);
Track track_of(const library::TrackRecord& record);

// `entry` as a list's row.
void append_entry(TrackList& list, const library::Entry& entry);

// A new library entry for `track`, added now.
library::Entry new_entry(const library::TrackRecord& track);

// Applies `change` to the lists in memory, the counts and the favourites;
// returns the list it changed, 0 for several or none.
library::ListId apply_to_mirror(LibraryRoom& room, const library::Change& change);

// The list `id`'s info, or none.
library::ListInfo* list_info(LibraryRoom& room, library::ListId id);

}  // namespace velmo
