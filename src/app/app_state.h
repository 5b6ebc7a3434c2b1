// The application's state for the whole run: the result list, the current
// track, the entry snapshot and the widgets. Only the GUI thread touches it.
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

#include "app/diagnostics.h"
#include "app/folders.h"
#include "app/listener_settings.h"
#include "app/play_order_state.h"
#include "playback/player.h"
#include "service/lrc.h"
#include "service/result_list.h"
#include "service/service_client.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;
class QWidget;

namespace velmo {

// The texts of bottonPlay.
inline const QString kPlaying = "||";  // pressing pauses
inline const QString kPaused = "▶";    // pressing resumes

// The now-playing label's text when a step or a save finds the entry empty.
inline const QString kNoSongChosen = "未选中歌曲";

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
  // The band below the list: where the track is (app/position.h).
  QLabel* elapsed_time = nullptr;
  QSlider* position_bar = nullptr;  // milliseconds into the track
  QLabel* total_time = nullptr;
  QTimer* position_timer = nullptr;   // runs only while something plays
  QPushButton* play_order = nullptr;  // shows the play order (app/play_order.h)
  // How loud (app/volume.h).
  QPushButton* mute_button = nullptr;    // checked while muted
  QSlider* volume_bar = nullptr;         // percent
  QPushButton* lyrics_toggle = nullptr;  // opens and closes lyrics_window
  // Single-shot: the listener's settings are written when it fires
  // (app/settings_keeper.h).
  QTimer* settings_timer = nullptr;
  // The lyrics window (app/lyrics_window.h): a window of its own, with a
  // page for each of its modes.
  QWidget* lyrics_window = nullptr;
  QStackedWidget* lyrics_pages = nullptr;
  QListWidget* lyrics_list = nullptr;    // the window's page: every line
  QLabel* lyrics_line = nullptr;         // the desktop page: the current line
  QLabel* lyrics_translation = nullptr;  // and its translation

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
};

// What asking for a track's lyrics brought (app/lyrics.h).
struct LyricsOutcome {
  std::string lrc;                     // empty: the service has none
  bool kept = false;                   // read from the playback cache, not asked for
  std::optional<std::string> failure;  // why none could be had
};

// The current track's lyrics and those on their way. Only the GUI thread
// touches it, but for `asked`, which lyrics tasks read.
struct TrackLyrics {
  // The choices whose lyrics have been asked for, counted; a task whose
  // choice is no longer the last one skips it.
  std::shared_ptr<std::atomic<std::uint64_t>> asked = std::make_shared<std::atomic<std::uint64_t>>(0);
  bool known = false;  // the current track's lyrics have arrived, or failed
  std::string lrc;     // the current track's LRC text; empty when none is known
  std::vector<LyricLine> lines;
  int shown_line = -2;      // the line shown as the current one; -1: none yet, -2: show afresh
  bool on_desktop = false;  // the lyrics window is the desktop bar
};

using InformationBox = std::function<void(const QString& title, const QString& message)>;

struct AppState {
  AppState(ServiceClient service_client, Folders player_folders);
  AppState(const AppState&) = delete;  // `self` names this one
  AppState& operator=(const AppState&) = delete;

  ServiceClient client;
  Folders folders;
  ResultList results;
  std::optional<int> number;              // the row last chosen
  std::optional<CurrentTrack> current;    // unset until a look-up succeeds
  std::optional<std::string> user_input;  // the entry as last copied, UTF-8
  TrackLyrics lyrics;
  // The sound of the current track was stopped (by the listener, or by its
  // failure): ▶ plays it again from its beginning instead of resuming.
  bool stopped = false;
  // Tracks started so far, so that a worker's report can tell whether its
  // track is still the current one.
  std::uint64_t tracks_started = 0;
  PlayOrderState play_order;
  // Lets what a worker reports reach this state on the GUI thread, for as
  // long as it lives.
  std::shared_ptr<AppState*> self = std::make_shared<AppState*>(this);
  Widgets widgets;
  // What the listener set that outlives the run: read at start-up, kept
  // in `settings_path` (app/settings_keeper.h); empty: kept nowhere, as in
  // a window built for a test.
  ListenerSettings listener;
  std::filesystem::path settings_path;
  // Shows a modal information box; tests put an observer in its place.
  // Handlers call it through inform().
  InformationBox show_info;
  // Where diagnostic lines and failure reports go; tests record them.
  DiagnosticsSink diagnostics = standard_streams();
  // A handler is waiting for an answer (app/wait.h) or for the user to close
  // a box (inform); any other handler called meanwhile does nothing.
  bool busy = false;
  // Called after each handler, so that what shows the player outside its
  // window (the desktop's media controls) follows; empty when nothing does.
  std::function<void()> on_change;
  // Called after each seek, whoever asked for it, and when the track's
  // length as shown changes; empty when no one listens.
  std::function<void()> on_seeked;
  std::function<void()> on_length_change;
  // Called when the sound has changed by itself (a track started or ended),
  // once the window and the play order have followed; empty when no one
  // listens.
  std::function<void()> on_sound_change;
  // Called when the current track's lyrics have come, which no command
  // brings; empty when no one listens.
  std::function<void()> on_lyrics_change;
};

// A copy of the service client for a helper thread: what the service layer
// has to tell becomes a diagnostic line on the state's sink.
ServiceClient client_for_request(const AppState& state);

// Shows an information box and waits until it is closed, busy meanwhile: a
// command that comes over the bus then does nothing, so boxes never pile up
// one inside another's event loop.
void inform(AppState& state, const QString& title, const QString& message);

// Copies the entry's text, unchanged and untrimmed, into user_input.
void get_input(AppState& state);

// The two text variables: reading and setting them goes through the widget.
// Whether the toggle pauses or resumes lives in bottonPlay's text alone, not
// in a flag beside it: the player's designed behaviour, so the text flips even
// with no track (TransportTest.WithTextButNoTrackChosen). Only what ▶ does
// once the sound has been stopped (AppState::stopped) is decided beside it.
QString pause_resume(const AppState& state);
void set_pause_resume(AppState& state, const QString& text);
QString now_song(const AppState& state);
void set_now_song(AppState& state, const QString& text);

}  // namespace velmo
