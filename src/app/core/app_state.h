// The application's state for the whole run: the track lists, the current
// track, the entry snapshot, the window's controls and each room's slice.
// Only the GUI thread touches it.
//
// Some names here look misspelt or odd (bottonSearch, click_1, printList, the
// list box called text, number): they are the player's own names, kept on
// purpose so that the code reads like the design it was built from. Please
// do not "fix" them.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/band/play_order_state.h"
#include "app/band/position_state.h"
#include "app/band/volume_state.h"
#include "app/choice/choice_state.h"
#include "app/core/diagnostics.h"
#include "app/core/folders.h"
#include "app/core/notices.h"
#include "app/core/settings_keeper_state.h"
#include "app/library/library_state.h"
#include "app/lists/track_list.h"
#include "app/lyrics/lyrics_state.h"
#include "app/rows/rows_state.h"
#include "app/save/save_state.h"
#include "app/search/paging_state.h"
#include "app/settings/settings_state.h"
#include "playback/player.h"
#include "service/service_client.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace velmo {

// The texts of bottonPlay.
inline const QString kPlaying = "||";  // pressing pauses
inline const QString kPaused = "▶";    // pressing resumes

// The now-playing label's text when a step or a save finds the entry empty.
inline const QString kNoSongChosen = "未选中歌曲";

// The window's own controls above the band. The band's and the lyrics
// window's controls belong to their rooms (app/band, app/lyrics).
struct Widgets {
  std::unique_ptr<QWidget> root;
  QLabel* label = nullptr;
  QLineEdit* entry = nullptr;
  QPushButton* bottonSearch = nullptr;
  QPushButton* bottonPlay = nullptr;  // its text is the variable pause_resume
  QPushButton* bottonUp = nullptr;
  QPushButton* bottonDown = nullptr;
  QLabel* text_now_song = nullptr;  // its text is the variable now_song
  QPushButton* bottonDownload = nullptr;
  QListWidget* text = nullptr;  // the result rows

  Widgets();
  ~Widgets();
  Widgets(Widgets&&) noexcept;
  Widgets& operator=(Widgets&&) noexcept;
};

// The track last looked up: url, name and artist, with the id and picture
// the desktop's media controls show, set together by a successful look-up.
struct CurrentTrack : player::PlaybackTrack {
  TrackId rid;
  std::string pic120;
  std::optional<int> duration_seconds;  // as the service gave it
  bool length_checked = false;          // its decoded length was compared with the service's
  std::string album;
  std::vector<int> mp3_bitrates = {};  // on offer, best first (service/quality.h)
};

using InformationBox = std::function<void(const QString& title, const QString& message)>;

struct AppState {
  AppState(ServiceClient service_client, Folders player_folders);
  AppState(const AppState&) = delete;  // `self` names this one
  AppState& operator=(const AppState&) = delete;

  ServiceClient client;
  Folders folders;
  // The search's list, shown in the list box: a new search replaces its
  // rows, the list stays the same object.
  std::shared_ptr<TrackList> results = std::make_shared<TrackList>(SearchSource{});
  // The list of the current row, and the row last chosen there (the
  // design's `number`); TrackList::contents of that list when it was chosen.
  std::shared_ptr<TrackList> playing;
  std::optional<int> number;
  std::uint64_t number_contents = 0;
  std::optional<CurrentTrack> current;    // unset until a look-up succeeds
  std::optional<std::string> user_input;  // the entry as last copied, UTF-8
  // The sound of the current track was stopped (by the listener, or by its
  // failure): ▶ plays it again from its beginning instead of resuming.
  bool stopped = false;
  // Tracks started so far, so that a worker's report can tell whether its
  // track is still the current one.
  std::uint64_t tracks_started = 0;
  // Lets what other threads report reach this state on the GUI thread, for
  // as long as it lives (post_to_state).
  std::shared_ptr<AppState*> self = std::make_shared<AppState*>(this);
  Widgets widgets;
  // The band's word (app/band/band_notice.h).
  QLabel* band_notice = nullptr;
  // Who follows the player's state (app/core/notices.h).
  Notices notices;
  // What the listener set that outlives the run (app/core/settings_keeper.h).
  KeptSettings settings;
  // Shows a modal information box; tests put an observer in its place.
  // Handlers call it through inform().
  InformationBox show_info;
  // Where diagnostic lines and failure reports go; tests record them.
  DiagnosticsSink diagnostics = standard_streams();
  // A handler is waiting for an answer (app/core/wait.h) or for the user to
  // close a box (inform); any other handler called meanwhile does nothing.
  bool busy = false;

  // The rooms' own slices: each is read and changed only by its room.
  PagingRoom paging;
  RowsRoom rows;
  ChoiceRoom choice;
  PositionRoom position;
  PlayOrderRoom play_order;
  VolumeRoom volume;
  LyricsRoom lyrics;
  SaveRoom save;
  LibraryRoom library;
  SettingsRoom settings_window;
};

// The way back to the state from another thread: news posted through it
// runs on the GUI thread, and not at all once the state is gone.
using StateLink = std::weak_ptr<AppState*>;
StateLink link_to(const AppState& state);
void post_to_state(const StateLink& link, std::function<void(AppState&)> news);

// Row `row` of `list` is the current row (the design's `number`).
void set_current_row(AppState& state, std::shared_ptr<TrackList> list, int row);

// Whether the current row still names a row of its list's rows as they are.
bool current_row_of_these_rows(const AppState& state);

// A copy of the service client for a helper thread: what the service layer
// has to tell becomes a diagnostic line on the state's sink.
ServiceClient client_for_request(const AppState& state);

// Shows an information box and waits until it is closed, busy meanwhile: a
// command that comes over the bus then does nothing, so boxes never pile up
// one inside another's event loop.
void inform(AppState& state, const QString& title, const QString& message);

// Copies the entry's text, unchanged and untrimmed, into user_input.
void get_input(AppState& state);

// The rows selected in the list, in the list's order.
std::vector<int> selected_rows(const AppState& state);
// Their tracks.
std::vector<Track> selected_tracks(const AppState& state);

// The two text variables: reading and setting them goes through the widget.
// Whether the toggle pauses or resumes lives in bottonPlay's text alone, not
// in a flag beside it: the player's designed behaviour, so the text flips even
// with no track (TransportTest.WithTextButNoTrackChosen). Only what ▶ does
// once the sound has been stopped (AppState::stopped) is decided beside it.
QString pause_resume(const AppState& state);
void set_pause_resume(AppState& state, const QString& text);
QString now_song(const AppState& state);
// The label's text for `track`: "<title>-<artist>".
QString now_song_of(const CurrentTrack& track);
void set_now_song(AppState& state, const QString& text);

}  // namespace velmo
