// ♥, 我的收藏: the current track's toggle in the band and its key, 收藏 and
// 取消收藏 for the search's rows, and the rating the desktop's media
// controls show.
#pragma once

#include <QRect>
#include <vector>

#include "app/core/app_state.h"

namespace velmo {

inline const QString kFavouriteName = "收藏";
inline const QString kUnfavouriteName = "取消收藏";

// Builds the ♥ into the left half of `area`, with its key (Ctrl+D).
std::vector<QWidget*> build_favourite(AppState& state, QWidget* window, const QRect& area);

bool is_favourite(const AppState& state, const TrackId& track);
// Whether the current track is a favourite; false with none.
bool current_is_favourite(const AppState& state);

// ♥ and Ctrl+D: the current track in or out of the favourites.
void toggle_favourite(AppState& state);

// The row menu's: the search's selected rows in or out of the favourites.
void favourite_rows(AppState& state);
void unfavourite_rows(AppState& state);

// Tracks in (`favourite`) or out of the favourites.
void set_favourites(AppState& state, const std::vector<Track>& tracks, bool favourite);

// The ♥ shows whether the current track is a favourite.
void follow_favourite(AppState& state);

}  // namespace velmo
