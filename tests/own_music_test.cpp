// The listener's own music in the window, against the stand-in and the
// sound: the play queue before the playing list, the ♥ kept across a
// restart, an own list played in its order, a row no longer offered
// skipped, the recently played and the search history.
#include <SQLiteCpp/SQLiteCpp.h>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>

#include "app/band/play_order.h"
#include "app/core/handler_guard.h"
#include "app/library/favourite.h"
#include "app/library/library_mirror.h"
#include "app/library/library_room.h"
#include "app/library/play_queue.h"
#include "app/transport/transport.h"
#include "playback/player.h"
#include "player_fixture.h"
#include "tone_sequence.h"

#ifdef VELMO_WITH_MPRIS
#include "app/mpris/mpris_properties.h"
#endif

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

// Indexed by row: a different tone for each of rows 0 to 3 lets the tests tell by ear which track
// sounds. Row 4 sounds at 392 and is not in this table, so `hears_row(4)` would throw from `at`.
const std::vector<int> kTones = {262, 523, 784, 988};
constexpr std::size_t kFrames = 40;  // about 1.04 s
// Ids run on from here without a gap, so a row is its id less 801; `fetched` and `id_of` both rely
// on it.
constexpr std::int64_t kFirstRid = 801;
// A track the catalogue does not have: its look-up fails.
constexpr std::int64_t kWithdrawnRid = 799;

class OwnMusicTest : public PlayerTest {
 protected:
  OwnMusicTest() {
    point_client_at(music.host());
    open_library();
    search("测试");
  }

  static std::vector<standin::CatalogueTrack> short_tracks(const std::filesystem::path& folder) {
    std::vector<standin::CatalogueTrack> tracks;
    for (std::size_t row = 0; row < kTones.size(); ++row) {
      tracks.push_back(
          short_tone_track(folder, kFirstRid + static_cast<std::int64_t>(row), kTones[row], kFrames));
    }
    // Long enough to count as played: two tones, some 7 s.
    tracks.push_back(tone_sequence_track(folder, kFirstRid + 4, {392, 392}));
    return tracks;
  }

  // The rows whose MP3 was fetched, by the search's row numbers.
  std::vector<int> fetched() const {
    std::vector<int> rows;
    for (const auto& request : music.requests()) {
      // The id follows the five characters of "/mp3/", and `stoi` stops at the first character
      // that is not a digit: 803 gives row 2. Rows come in the order of the requests, so the tests
      // can check what played after what.
      if (request.path.starts_with("/mp3/")) rows.push_back(std::stoi(request.path.substr(5)) - kFirstRid);
    }
    return rows;
  }
  // The short tracks sound for only about a second, so this has to be asked soon after the track
  // is started or expected.
  bool hears_row(int row, std::chrono::milliseconds timeout = 5s) {
    return wait_until([row] { return heard_now() == kTones.at(static_cast<std::size_t>(row)); }, timeout);
  }
  void select_row(int row) { state.widgets.text->setCurrentRow(row, QItemSelectionModel::ClearAndSelect); }
  // Handlers that act on the selected rows, such as `add_to_queue`, need `select_row` called
  // first.
  void run(void (*handler)(AppState&)) {
    enter(state, [&] { handler(state); });
  }
  // The ids of the queue's tracks, in order.
  std::vector<std::string> queued() const {
    std::vector<std::string> ids;
    for (int row = 0; row < static_cast<int>(state.library.queue->size()); ++row)
      ids.push_back(state.library.queue->row(row).rid.text);
    return ids;
  }
  static std::string id_of(int row) { return std::to_string(kFirstRid + row); }
  // Returns only when no worker is left, so that the checks after it do not race with a track
  // still playing.
  void stop_playing() {
    enter(state, [this] { stop(state); });
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  }
  // An own list of the search's `rows`, and rows of tracks withdrawn where
  // `rows` says -1.
  std::shared_ptr<TrackList> own_list(const std::vector<int>& rows) {
    const library::ListId id = library::new_list_id();
    // The list is created before the entries are added, since the second change refers to it by
    // its id.
    keep_change(state, library::CreateList{id, "测试列表"});
    library::AddEntries change{id, {}, std::nullopt};
    for (const int row : rows) {
      // For -1 the track is made up here with an id the catalogue lacks, so it enters the list
      // like the others and fails only when it is to be played.
      Track track = row >= 0
                        ? state.results->row(row)
                        : Track{TrackId::number(std::to_string(kWithdrawnRid)), "下架", "测试", "", 1, ""};
      change.entries.push_back(new_entry(record_of(track)));
    }
    keep_change(state, std::move(change));
    return library_list(state, id);
  }

  TempFolder tracks;
  standin::StandIn music{short_tracks(tracks.path())};
};

TEST(LibraryRecordTest, ATrackKeepsWhatItIsShownAndSavedWithButNoAddress) {
  Track track{
      TrackId::number("228908"), "晴天", "周杰伦", "http://127.0.0.1/pic/1.jpg", 269, "叶惠美", {320, 128}};
  const library::TrackRecord record = record_of(track);
  EXPECT_EQ(record.formats, "320,128");
  const Track back = track_of(record);
  EXPECT_EQ(back.rid, track.rid);
  EXPECT_EQ(back.name, track.name);
  EXPECT_EQ(back.artist, track.artist);
  EXPECT_EQ(back.album, track.album);
  EXPECT_EQ(back.pic120, track.pic120);
  EXPECT_EQ(back.duration_seconds, track.duration_seconds);
  EXPECT_EQ(back.mp3_bitrates, track.mp3_bitrates);
  // Of the four parts, "x" is no number, the third is empty and -3 is negative, which leaves 128.
  EXPECT_EQ(track_of({"MUSIC_7", "t", "a", "", std::nullopt, "", "x,128,,-3"}).mp3_bitrates,
            std::vector<int>{128})
      << "what is no bit rate is dropped";
  EXPECT_EQ(track_of({"MUSIC_7", "t", "a", "", std::nullopt, "", ""}).rid, TrackId::from_text("MUSIC_7"));
}

// Queued tracks play between the list's rows without moving the place in the list, so three steps
// from row 0 give rows 2 and 3 from the queue and then row 1 from the list.
TEST_F(OwnMusicTest, NextTakesTheQueuesHeadAndTheListGoesOnFromWhereItStood) {
  double_click_row(0);
  ASSERT_TRUE(hears_row(0));
  select_row(3);
  run(add_to_queue);
  select_row(2);
  // `add_to_queue` appends, while `play_next` puts the row at the head. That is why row 2, chosen
  // later, comes first.
  run(play_next);  // before row 3
  EXPECT_EQ(queued(), (std::vector<std::string>{id_of(2), id_of(3)}));
  EXPECT_TRUE(can_go_next(state));

  click(state.widgets.bottonDown);
  EXPECT_TRUE(hears_row(2));
  EXPECT_EQ(queued(), std::vector<std::string>{id_of(3)}) << "the head left the queue";
  EXPECT_EQ(state.number, 0) << "the list's place stays";
  click(state.widgets.bottonDown);
  EXPECT_TRUE(hears_row(3));
  click(state.widgets.bottonDown);
  // Had the queued tracks moved the list's place, the step after row 3 would have led to row 4.
  EXPECT_TRUE(hears_row(1)) << "the queue empty, the list goes on after the row it stood at";
  EXPECT_EQ(state.number, 1);
  stop_playing();
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(OwnMusicTest, TheEndOfATrackTakesTheQueuesHeadInEveryOrder) {
  // Left to themselves these orders would do different things when row 0 ends: stop, play row 0
  // again, or go on to row 1. The queue's head comes before each of them.
  for (const PlayOrder order : {PlayOrder::once, PlayOrder::repeat_track, PlayOrder::in_turn}) {
    SCOPED_TRACE(play_order_text(order).toStdString());
    set_play_order(state, order);
    double_click_row(0);
    ASSERT_TRUE(hears_row(0));
    select_row(2);
    // Row 2 has to be queued while row 0 still sounds, about a second, as it is the end of row 0
    // that takes the head.
    run(add_to_queue);
    // Cleared once row 0 is heard, so that its own fetch is not among those counted below.
    music.clear_requests();
    ASSERT_TRUE(hears_row(2, 5s)) << "the queue's head follows the end";
    EXPECT_TRUE(queued().empty());
    if (order == PlayOrder::once) {
      ASSERT_TRUE(wait_until([] { return player::sound_state() == player::SoundState::stopped; }));
      EXPECT_EQ(fetched(), std::vector<int>{2}) << "then the order holds: nothing more";
    }
    stop_playing();
  }
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(OwnMusicTest, ANewSearchAndARestartLeaveTheQueueAlone) {
  select_row(1);
  run(add_to_queue);
  select_row(3);
  run(add_to_queue);
  // The new search replaces the results the queued rows were picked from, yet the queue still has
  // their tracks. Reopening the library then shows that they are kept on disk too.
  search("测试");
  ASSERT_TRUE(wait_until([this] { return rows().size() == 5; }));
  EXPECT_EQ(queued(), (std::vector<std::string>{id_of(1), id_of(3)}));
  reopen_library();
  EXPECT_EQ(queued(), (std::vector<std::string>{id_of(1), id_of(3)}));
  click(state.widgets.bottonDown);  // before any choice, ▶| plays the queue's head
  EXPECT_TRUE(hears_row(1));
  stop_playing();
}

TEST_F(OwnMusicTest, WithTheQueueEmptyTheOrderGoesOnAsBefore) {
  set_play_order(state, PlayOrder::in_turn);
  // Cleared before the double click, so that the fetch of row 2 itself is the first one counted.
  music.clear_requests();
  double_click_row(2);
  ASSERT_TRUE(hears_row(2));
  // Row 4 lasts some 7 s, so the third fetch is seen while that track still plays and the list of
  // fetches is not yet growing further.
  ASSERT_TRUE(wait_until([this] { return fetched().size() >= 3; }, 10s));
  EXPECT_EQ(fetched(), (std::vector<int>{2, 3, 4}));
  stop_playing();
}

TEST_F(OwnMusicTest, TheHeartMarksTheCurrentTrackAndIsKeptAcrossARestart) {
  QPushButton* heart = state.library.heart;
  EXPECT_EQ(heart->accessibleName(), "收藏");
  EXPECT_FALSE(heart->isEnabled()) << "no track yet";
  double_click_row(1);
  ASSERT_TRUE(hears_row(1));
  EXPECT_FALSE(heart->isChecked());
  click(heart);
  EXPECT_TRUE(heart->isChecked());
  EXPECT_EQ(heart->text(), "♥");
#ifdef VELMO_WITH_MPRIS
  // The rating runs from 0.0 to 1.0 and the heart uses only its two ends: 1.0 when marked, 0.0
  // when not.
  EXPECT_EQ(track_metadata(state).value("xesam:userRating").toDouble(), 1.0);
#endif
  stop_playing();
  reopen_library();
  // The current track outlasts both the stop and the reopening, so its mark can be looked up again
  // in the library just read from disk.
  EXPECT_TRUE(current_is_favourite(state));
  std::shared_ptr<TrackList> favourites = library_list(state, library::kFavourites);
  ASSERT_EQ(favourites->size(), 1u);
  EXPECT_EQ(favourites->row(0).rid.text, id_of(1));
  EXPECT_EQ(favourites->row(0).album, "测试");

  QTest::keyClick(state.widgets.root.get(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_FALSE(heart->isChecked()) << "the key takes it out again";
  // The same `favourites` object, fetched before the key was pressed, is now empty: a list handed
  // out follows later changes.
  EXPECT_EQ(favourites->size(), 0u);
#ifdef VELMO_WITH_MPRIS
  EXPECT_EQ(track_metadata(state).value("xesam:userRating").toDouble(), 0.0);
#endif
}

TEST_F(OwnMusicTest, AnOwnListPlaysInItsOrderAndStepsOverATrackNoLongerOffered) {
  set_play_order(state, PlayOrder::in_turn);
  const std::shared_ptr<TrackList> list = own_list({3, -1, 1});
  ASSERT_EQ(list->size(), 3u);
  // Cleared here so that `fetched` holds only what this list causes. The withdrawn track's look-up
  // fails before there is an MP3 to ask for, so it leaves no entry there.
  music.clear_requests();
  enter(state, [&] { guarded(state, "playback failed", [&] { play_from_list(state, list, 0); }); });
  ASSERT_TRUE(hears_row(3));
  EXPECT_EQ(state.playing, list) << "the own list is the playing list";
  ASSERT_TRUE(wait_until([this] { return fetched().size() >= 2; }, 10s));
  EXPECT_EQ(fetched(), (std::vector<int>{3, 1})) << "the withdrawn track is passed over";
  EXPECT_TRUE(list->entry(1).unavailable) << "and marked";
  EXPECT_EQ(list->size(), 3u) << "it stays in the list";
  // In turn, the order stops after the list's last row, so the second round starts from silence
  // and cannot mistake the old sound for the new.
  ASSERT_TRUE(wait_until([] { return player::sound_state() == player::SoundState::stopped; }));

  // ▶| from the first row now steps over the marked one at once.
  enter(state, [&] { guarded(state, "playback failed", [&] { play_from_list(state, list, 0); }); });
  ASSERT_TRUE(hears_row(3));
  // Row 3 was fetched again for this second round; clearing now leaves only the fetch that the
  // click causes.
  music.clear_requests();
  click(state.widgets.bottonDown);
  EXPECT_TRUE(hears_row(1));
  EXPECT_EQ(fetched(), std::vector<int>{1});
  stop_playing();
}

TEST_F(OwnMusicTest, ATrackThatSoundedAFewSecondsIsRecentlyPlayedOnce) {
  double_click_row(0);  // ends within about a second: not played
  ASSERT_TRUE(hears_row(0));
  double_click_row(4);
  // The two numbers meet once the latest start has been counted as a play. The short row 0 never
  // gets that far, as it ends or is replaced first.
  ASSERT_TRUE(wait_until([this] { return state.library.play_counted == state.tracks_started; }, 10s));
  double_click_row(4);  // again: still one entry, at the top
  ASSERT_TRUE(wait_until([this] { return state.library.play_counted == state.tracks_started; }, 10s));
  stop_playing();
  reopen_library();
  const std::shared_ptr<TrackList> history = library_list(state, library::kHistory);
  // One entry after three starts: row 0 sounded too briefly, and the two plays of row 4 share an
  // entry.
  ASSERT_EQ(history->size(), 1u);
  EXPECT_EQ(history->row(0).rid.text, id_of(4));
}

TEST_F(OwnMusicTest, ASearchGoesToTheHistoryWhichTheEntryOffers) {
  search("测试 二");
  search("测试");  // to the top again, once
  // The fixture's own search of 测试 came first. Repeating it moves that keyword to the front, so
  // three searches leave two entries, the newest first.
  EXPECT_EQ(state.library.searches, (std::vector<std::string>{"测试", "测试 二"}));
  reopen_library();
  EXPECT_EQ(state.library.searches, (std::vector<std::string>{"测试", "测试 二"}));
  EXPECT_EQ(state.widgets.entry->completer(), nullptr) << "made once the listener types";
  type_in_entry("测");
  // Qt sends `textEdited` only for edits by the user, not for text set by the program, so the test
  // emits it itself.
  emit state.widgets.entry->textEdited("测");
  QCompleter* completer = state.widgets.entry->completer();
  ASSERT_NE(completer, nullptr);
  EXPECT_TRUE(completer->popup()->isVisible()) << "offered for the first keystroke too";
  const auto* model = qobject_cast<QStringListModel*>(completer->model());
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->stringList(), (QStringList{"测试", "测试 二"}));

  // A keyword taken from the popup is searched once, by a click or by
  // Return, which reaches the entry before the completer tells of it.
  const auto searches_asked = [this] {
    // Counts each request that is neither a track look-up nor an MP3, so a search sent twice would
    // show as 2.
    int asked = 0;
    for (const auto& request : music.requests())
      asked += request.path != "/url" && !request.path.starts_with("/mp3/");
    return asked;
  };
  for (const bool with_return : {false, true}) {
    SCOPED_TRACE(with_return ? "Return" : "click");
    type_in_entry("测");
    music.clear_requests();
    if (with_return) {
      state.widgets.entry->setText("测试 二");  // as the highlighted keyword sets it
      emit state.widgets.entry->returnPressed();
    }
    // With Return, the entry's `returnPressed` has already started the search when this second
    // signal arrives, and the keyword must still be asked for only once. With a click, this signal
    // is the only one.
    emit completer->activated("测试 二");
    ASSERT_TRUE(wait_until([&] { return state.results->search()->keyword == "测试 二"; }));
    EXPECT_EQ(searches_asked(), 1);
  }
}

TEST_F(OwnMusicTest, TwoPlayersKeepEachOthersChangesAndShowThemWhenTheyNextLook) {
  const std::filesystem::path file = state.folders.library_file;
  // A second library on the same file plays the part of another player running at the same time.
  const std::unique_ptr<library::Library> other =
      library::Library::open(file, file.parent_path() / "backups");
  other->change(library::SetFavourite{record_of(state.results->row(2)), true});
  // Writes the change out before this player looks, as the look can only find what has reached the
  // file.
  other->flush();
  select_row(1);
  run(favourite_rows);  // meanwhile, in this player
  look_for_changes_elsewhere(state);
  EXPECT_TRUE(is_favourite(state, state.results->row(2).rid)) << "the other's change shows";
  EXPECT_TRUE(is_favourite(state, state.results->row(1).rid)) << "and this one's stays";
  // The same in the other direction: this player's change has to be in the file before `other` is
  // asked about it.
  state.library.store->flush();
  EXPECT_TRUE(other->is_favourite(id_of(1)));
  EXPECT_TRUE(other->is_favourite(id_of(2)));
  EXPECT_EQ(library_list(state, library::kFavourites)->size(), 2u);
}

TEST_F(OwnMusicTest, ALibraryOfANewerPlayerIsShownAndNeverWritten) {
  select_row(1);
  run(favourite_rows);
  state.library.store->flush();
  // This player's library is closed before a separate connection changes the version. That
  // connection is a temporary, closed again at the end of its statement.
  state.library.store.reset();
  // What a newer player would leave: a schema this one does not know.
  SQLite::Database(state.folders.library_file.string(), SQLite::OPEN_READWRITE)
      .exec("PRAGMA user_version=999");
  // Read after the version was changed, because `user_version` is stored in the file itself; from
  // here on the bytes must not change at all.
  const std::string before = read_file(state.folders.library_file);
  open_library();
  EXPECT_EQ(state.band_notice->text(), kLibraryReadOnly);
  EXPECT_TRUE(state.band_notice->isVisible());
  EXPECT_TRUE(is_favourite(state, state.results->row(1).rid)) << "its lists still show";
  select_row(2);
  run(favourite_rows);
  EXPECT_FALSE(is_favourite(state, state.results->row(2).rid)) << "a change is refused at once";
  // Forces out whatever might still be waiting to be written, so that the comparison of the bytes
  // would catch a late write.
  state.library.store->flush();
  EXPECT_EQ(read_file(state.folders.library_file), before) << "never written";
  EXPECT_NE(output.failures().find("velmo-player: the library is read-only: "), std::string::npos)
      << output.failures();
}

}  // namespace
}  // namespace velmo::testing_support
