/*
 * Ties the heart button, Ctrl+D and the row commands to the library's favourites. Changes go out
 * through keep_change(), while follow_favourite() draws the heart from the favourites and the
 * current track. The drawing is repeated when a track is chosen and when the library tells of a
 * change, so a change made from the rows can reach the heart too. build_favourite() makes the
 * button and registers these callbacks.
 */
#include "app/library/favourite.h"

#include <QColor>
#include <QPalette>
#include <QPushButton>

#include "app/core/controls.h"
#include "app/core/handler_guard.h"
#include "app/core/notices.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"

namespace velmo {

namespace {

const QString kHearted = "♥";
const QString kNotHearted = "♡";

}  // namespace

std::vector<QWidget*> build_favourite(AppState& state, QWidget* window, const QRect& area) {
  LibraryRoom& room = state.library;
  room.heart = add_button(window, "favourite_button", kNotHearted, 11);
  room.heart->setGeometry(area.x(), area.y(), area.width() / 2, area.height());
  room.heart->setFlat(true);
  room.heart->setCheckable(true);  // a click toggles its check; the handler decides it
  room.heart->setAccessibleName(kFavouriteName);
  room.heart->setToolTip("收藏 (Ctrl+D)");
  on_click(state, room.heart, toggle_favourite);
  on_key(state, window, Qt::CTRL | Qt::Key_D, toggle_favourite);
  state.notices.chosen.push_back([](AppState& state, const ChosenTrack&) { follow_favourite(state); });
  room.changed.push_back([&state](library::ListId list) {
    // A change to some other list cannot alter the heart or the rating; an id of 0 passes as well
    // as the favourites.
    if (list != library::kFavourites && list != 0) return;
    follow_favourite(state);
    tell_changed(state);  // the rating the desktop shows
  });
  // Sets the first look from the state, as the button is made with the empty heart whatever the
  // current track is.
  follow_favourite(state);
  return {room.heart};
}

bool is_favourite(const AppState& state, const TrackId& track) {
  return state.library.favourites.contains(track.text);
}

bool current_is_favourite(const AppState& state) {
  // With no current track this is false, and the track is not read.
  return state.current && is_favourite(state, state.current->rid);
}

void follow_favourite(AppState& state) {
  QPushButton* heart = state.library.heart;
  // Null until build_favourite() has made the button.
  if (heart == nullptr) return;
  const bool hearted = current_is_favourite(state);
  heart->setEnabled(state.current.has_value() && state.library.store != nullptr);
  heart->setChecked(hearted);
  heart->setText(hearted ? kHearted : kNotHearted);
  // Red when it is a favourite. A palette, not a style sheet: a style sheet
  // costs the start-up some milliseconds.
  QPalette colours = heart->parentWidget()->palette();
  // The palette starts from the parent's, not the button's own, so the red of an earlier favourite
  // goes when the next track is none.
  if (hearted) colours.setColor(QPalette::ButtonText, QColor(0xd0, 0x20, 0x2a));
  heart->setPalette(colours);
  heart->setAccessibleDescription(hearted ? "已收藏" : "未收藏");
}

void toggle_favourite(AppState& state) {
  guarded(state, "cannot change the favourites", [&] {
    if (state.current) {
      // The new value is the opposite of what the library holds, not the button's check, which a
      // click has already flipped and Ctrl+D has not. Both ways therefore do the same.
      keep_change(state, library::SetFavourite{record_of(*state.current), !current_is_favourite(state)});
    }
    // Brings the check a click flipped back in line with the library.
    follow_favourite(state);
  });
}

void set_favourites(AppState& state, const std::vector<Track>& tracks, bool favourite) {
  for (const Track& track : tracks) {
    // Tracks already as wanted are passed over: hearting three rows of which one is a favourite
    // keeps two changes. Each change stands alone, so those made before a failure stay.
    if (is_favourite(state, track.rid) != favourite)
      keep_change(state, library::SetFavourite{record_of(track), favourite});
  }
}

// The selection is read inside the guard, so a failure there is reported as well, and nothing is
// read while another handler waits.
void favourite_rows(AppState& state) {
  guarded(state, "cannot change the favourites",
          [&] { set_favourites(state, selected_tracks(state), true); });
}

void unfavourite_rows(AppState& state) {
  guarded(state, "cannot change the favourites",
          [&] { set_favourites(state, selected_tracks(state), false); });
}

}  // namespace velmo
