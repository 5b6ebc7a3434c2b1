// The play order: its control, what follows a track at its end in each
// order, the shuffle's rounds and history, and failures while going on.
// Four tracks of about a second, each its own tone, keep the ends near.
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <set>

#include <algorithm>
#include "app/band/play_order.h"
#include "app/core/app_state.h"
#include "app/core/handler_guard.h"
#include "app/core/settings_file.h"
#include "app/transport/transport.h"
#include "playback/player.h"

#include "player_fixture.h"
#include "tone_sequence.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

// Indexed by row. The tones all differ, so the one heard tells which row plays.
const std::vector<int> kTones = {262, 523, 784, 988};
constexpr std::size_t kFrames = 40;  // about 1.04 s

// Runs the player against a service of its own with four short tracks. Row r has the id 801 + r
// and the tone kTones[r]; the helpers use this to turn recorded requests and heard sound back into
// rows.
class PlayOrderTest : public PlayerTest {
 protected:
  PlayOrderTest() {
    // The address has to change before the search, or the listed rows would not be those of the
    // short tracks.
    point_client_at(music.host());
    search("测试");
  }

  // Static, since it runs while the fixture's members are still being initialised. It writes the
  // tracks into the folder and numbers them from 801 in row order.
  static std::vector<standin::CatalogueTrack> short_tracks(const std::filesystem::path& folder) {
    std::vector<standin::CatalogueTrack> tracks;
    for (std::size_t row = 0; row < kTones.size(); ++row) {
      tracks.push_back(short_tone_track(folder, 801 + static_cast<std::int64_t>(row), kTones[row], kFrames));
    }
    return tracks;
  }

  // Takes the row from a query's id, with or without the prefix: both "rid=803" and
  // "rid=MUSIC_803" give 2. atoi stops at the first character that is no digit, so parameters
  // after the id do no harm. A query without an id gives -1, which is no row.
  int row_of(const std::string& query) const {
    std::size_t at = query.find("rid=");
    if (at == std::string::npos) return -1;
    at += 4;
    if (query.compare(at, 6, "MUSIC_") == 0) at += 6;
    return std::atoi(query.c_str() + at) - 801;
  }
  // The rows asked for at `path`, in the order asked.
  std::vector<int> rows_asked_at(const std::string& path) const {
    std::vector<int> rows;
    for (const auto& request : music.requests()) {
      if (request.path == path) rows.push_back(row_of(request.query));
    }
    return rows;
  }
  // The rows whose address was looked up: the web look-up answers first.
  std::vector<int> looked_up() const { return rows_asked_at("/url"); }
  // The rows whose MP3 was fetched.
  std::vector<int> fetched() const {
    std::vector<int> rows;
    for (const auto& request : music.requests()) {
      // Skips the five characters of "/mp3/"; stoi then stops at the dot, so "/mp3/803.mp3" gives
      // 803 and row 2.
      if (request.path.starts_with("/mp3/")) rows.push_back(std::stoi(request.path.substr(5)) - 801);
    }
    return rows;
  }
  // The rows of every look-up, however many interfaces each one asked.
  std::vector<int> look_ups_of_any_interface() const {
    std::vector<int> rows;
    for (const auto& request : music.requests()) {
      if (request.path != "/url" && request.path != "/anti.s") continue;
      const int row = row_of(request.query);
      // Neighbouring requests for one row count as one look-up: /url for 802, /anti.s for 802 and
      // /url for 803 give {1, 2}. Two separate look-ups of the same row in succession would also
      // merge, so this suits only orders that change the row.
      if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    return rows;
  }
  bool hears_row(int row, std::chrono::milliseconds timeout = 5s) {
    return wait_until([row] { return heard_now() == kTones.at(static_cast<std::size_t>(row)); }, timeout);
  }
  // Tells whether the list is the same after `time`. qWait keeps the event loop running meanwhile,
  // so a track that was going to follow has its chance to start.
  bool stays(const std::function<std::vector<int>()>& rows, std::chrono::milliseconds time) {
    const std::vector<int> before = rows();
    QTest::qWait(static_cast<int>(time.count()));
    return rows() == before;
  }
  // Waits for the workers too, so that no download of one case is recorded in the next. A failed
  // ASSERT leaves only this helper; the calling test goes on.
  void stop_playing() {
    enter(state, [this] { stop(state); });
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  }

  // Declared before the service, which is initialised from the files in it; in the reverse order
  // of destruction the folder also outlives the service.
  TempFolder tracks;
  standin::StandIn music{short_tracks(tracks.path())};
};

TEST_F(PlayOrderTest, TheControlCyclesThroughTheOrdersAndNamesTheOneItShows) {
  QPushButton* control = state.play_order.control;
  EXPECT_EQ(control->geometry(), QRect(276, 403, 56, 20));
  // Five orders and then the first again, which shows that the control wraps round. The click at
  // the end of each pass moves on to the next entry.
  const char* const cycle[] = {"单曲播放", "顺序播放", "列表循环", "单曲循环", "随机播放", "单曲播放"};
  for (const char* text : cycle) {
    SCOPED_TRACE(text);
    EXPECT_EQ(control->text(), text);
    EXPECT_EQ(control->accessibleName(), QString("播放顺序：") + text);
    EXPECT_EQ(control->toolTip(), control->accessibleName());
    EXPECT_EQ(play_order_text(state.play_order.order), text);
    click(control);
  }
}

TEST(PlayOrderNames, EachOrderIsKeptByItsNameAndAnEarlierFilesLabelStillReads) {
  // The kept name is not always the enumerator's: loop_list is kept as "repeat_list" and
  // repeat_track as "repeat_one". Renaming an enumerator must leave these strings alone, or
  // settings already written would no longer be read.
  const struct {
    PlayOrder order;
    const char* name;
  } orders[] = {{PlayOrder::once, "once"},
                {PlayOrder::in_turn, "in_turn"},
                {PlayOrder::loop_list, "repeat_list"},
                {PlayOrder::repeat_track, "repeat_one"},
                {PlayOrder::shuffle, "shuffle"}};
  for (const auto& o : orders) {
    EXPECT_EQ(play_order_name(o.order), o.name);
    EXPECT_EQ(play_order_kept_as(o.name), o.order) << o.name;
    // The label shown on the control is accepted as well, so a file that holds "列表循环" still gives
    // loop_list.
    EXPECT_EQ(play_order_kept_as(play_order_text(o.order)), o.order)
        << play_order_text(o.order).toStdString();
  }
  // Near misses count as unknown: a trailing space, another case or an enumerator-like word falls
  // back to playing once.
  for (const char* text : {"", "列表循环 ", "loop", "Playlist", "SHUFFLE"}) {
    EXPECT_EQ(play_order_kept_as(text), PlayOrder::once) << text;
  }
}

TEST_F(PlayOrderTest, WhatFollowsATrackAtItsEndInEachOrder) {
  const struct {
    PlayOrder order;
    int chosen;
    std::vector<int> fetched;  // the chosen row's MP3 first
    bool stops;                // after those
  } cases[] = {
      {PlayOrder::once, 1, {1}, true},
      {PlayOrder::in_turn, 2, {2, 3}, true},  // row 3 is the last
      {PlayOrder::loop_list, 2, {2, 3, 0, 1}, false},
      {PlayOrder::repeat_track, 1, {1}, false},  // played again from its cache file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(play_order_text(c.order).toStdString());
    set_play_order(state, c.order);
    music.clear_requests();
    double_click_row(c.chosen);
    ASSERT_TRUE(hears_row(c.chosen));
    ASSERT_TRUE(wait_until([&] { return fetched().size() >= c.fetched.size(); }, 10s))
        << ::testing::PrintToString(fetched());
    const std::vector<int> all = fetched();
    EXPECT_EQ(std::vector<int>(all.begin(), all.begin() + static_cast<long>(c.fetched.size())), c.fetched);
    EXPECT_TRUE(hears_row(c.fetched.back()));
    if (c.stops) {
      ASSERT_TRUE(wait_until([] { return player::sound_state() == player::SoundState::stopped; }));
      EXPECT_TRUE(stays([this] { return fetched(); }, 1500ms)) << "nothing more is fetched";
      EXPECT_EQ(fetched(), c.fetched);
      EXPECT_EQ(heard_now(), 0);
      EXPECT_EQ(pause_resume(state), "||") << "as at the end of a track played once";
      EXPECT_EQ(looked_up().size(), c.fetched.size());
    } else {
      EXPECT_EQ(pause_resume(state), "||");
      stop_playing();
    }
    if (c.order == PlayOrder::repeat_track) {
      EXPECT_EQ(looked_up(), std::vector<int>{1}) << "the same address plays again";
    }
  }
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(PlayOrderTest, TheHighlightFollowsTheTrackGoneOnTo) {
  set_play_order(state, PlayOrder::in_turn);
  double_click_row(0);
  ASSERT_TRUE(wait_until([this] { return state.number == 1; }, 5s));
  EXPECT_EQ(state.widgets.text->currentRow(), 1);
  EXPECT_EQ(selected_rows(state), std::vector<int>{1}) << "the row gone on to is the one highlighted";
  stop_playing();
}

TEST_F(PlayOrderTest, PlayAfterATrackHasEndedPlaysItAgainFromItsStart) {
  double_click_row(2);
  ASSERT_TRUE(hears_row(2));
  ASSERT_TRUE(wait_until([] { return player::track_ended(); }, 5s));
  EXPECT_EQ(pause_resume(state), "||") << "as the design keeps it at an end";
  click(state.widgets.bottonPlay);
  EXPECT_EQ(pause_resume(state), "▶");
  music.clear_requests();
  click(state.widgets.bottonPlay);
  EXPECT_EQ(pause_resume(state), "||");
  EXPECT_TRUE(hears_row(2)) << "the track sounds again";
  EXPECT_TRUE(looked_up().empty()) << "the same address plays again";
  stop_playing();
}

TEST_F(PlayOrderTest, ATrackGoneOnToPausesAndResumesAsAnyOther) {
  for (const PlayOrder order : {PlayOrder::repeat_track, PlayOrder::loop_list}) {
    SCOPED_TRACE(play_order_text(order).toStdString());
    set_play_order(state, order);
    double_click_row(3);
    const std::uint64_t chosen = state.tracks_started;
    ASSERT_TRUE(wait_until([&] { return state.tracks_started == chosen + 1; }, 5s)) << "it went on";
    click(state.widgets.bottonPlay);
    EXPECT_EQ(player::sound_state(), player::SoundState::paused);
    EXPECT_EQ(pause_resume(state), "▶");
    click(state.widgets.bottonPlay);
    EXPECT_EQ(player::sound_state(), player::SoundState::playing);
    stop_playing();
  }
}

TEST_F(PlayOrderTest, ANewSearchDropsTheReadiedRowAndGoingOnStartsTheNewRowsFromTheFirst) {
  set_play_order(state, PlayOrder::in_turn);
  double_click_row(2);
  ASSERT_TRUE(hears_row(2));
  ASSERT_TRUE(wait_until([this] { return state.choice.going_on.next.stage == Readying::Stage::queued; }));
  search("测试");  // the same rows, new: row 3 of the old list no longer follows
  ASSERT_TRUE(wait_until([this] { return state.tracks_started == 2; }, 5s));
  EXPECT_EQ(state.number, 0) << "the new list's first row";
  EXPECT_TRUE(hears_row(0));
  stop_playing();
}

TEST_F(PlayOrderTest, TheReadiedLookUpLeavesTheWindowFreeAndACommandWins) {
  set_play_order(state, PlayOrder::in_turn);
  // Every answer of the service waits: the readied row's look-up is still
  // on its way when the listener chooses another row.
  music.set_delay(1500ms);
  music.set_misbehaviour(standin::Misbehaviour::slow);
  double_click_row(0);
  ASSERT_TRUE(
      wait_until([this] { return state.choice.going_on.next.stage == Readying::Stage::looking_up; }, 10s));
  EXPECT_FALSE(state.busy) << "the window waits for nothing while the next row is looked up";
  music.clear_requests();
  double_click_row(2);
  ASSERT_TRUE(wait_until(
      [this] { return state.number == 2 && state.current->rid == state.results->kuwo_rid(2); }, 10s));
  music.set_misbehaviour(standin::Misbehaviour::none);
  EXPECT_TRUE(hears_row(2, 10s));
  // Row 2 was chosen over row 1's readying: row 3 follows it, row 1 never.
  ASSERT_TRUE(wait_until([this] { return state.number == 3; }, 10s));
  const std::vector<int> all = fetched();
  EXPECT_EQ(std::count(all.begin(), all.end(), 1), 0) << ::testing::PrintToString(all);
  stop_playing();
}

TEST_F(PlayOrderTest, ShuffleRoundsPlayEveryRowOnceAndPreviousGoesBackThroughWhatPlayed) {
  set_play_order(state, PlayOrder::shuffle);
  double_click_row(2);
  ASSERT_TRUE(wait_until([this] { return state.choice.played.memory.history.size() >= 6; }, 20s))
      << ::testing::PrintToString(looked_up());
  const std::vector<int> played = state.choice.played.memory.history;
  // Each row is looked up once, while the one before it plays.
  const std::vector<int> looked_up_so_far = looked_up();
  EXPECT_EQ(std::vector<int>(looked_up_so_far.begin(), looked_up_so_far.begin() + 6), played);
  ASSERT_EQ(state.number, played.back());
  EXPECT_EQ(played[0], 2);
  EXPECT_EQ(std::set<int>(played.begin(), played.begin() + 4), std::set<int>({0, 1, 2, 3}))
      << "a round plays every row once: " << ::testing::PrintToString(played);
  EXPECT_NE(played[4], played[3]) << "a new round does not begin with the row just played";
  EXPECT_NE(played[5], played[4]);

  // Each |◀ goes one further back through what played.
  const std::size_t last = played.size() - 1;
  for (std::size_t back = 1; back <= 3; ++back) {
    SCOPED_TRACE(back);
    const std::size_t asked_before = looked_up().size();
    click(state.widgets.bottonUp);
    EXPECT_EQ(state.number, played[last - back]);
    // A readying still in flight at the press may reach the service first;
    // it is dropped, and the row stepped to is the one heard.
    const std::vector<int> asked = looked_up();
    EXPECT_NE(std::find(asked.begin() + static_cast<std::ptrdiff_t>(asked_before), asked.end(),
                        played[last - back]),
              asked.end())
        << "the row stepped to is looked up";
  }
  EXPECT_TRUE(hears_row(played[last - 3]));
  stop_playing();
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(PlayOrderTest, ShuffledNextTakesARowNotYetPlayedInTheRound) {
  set_play_order(state, PlayOrder::shuffle);
  double_click_row(0);
  // The presses come within a track: none of them ends meanwhile.
  std::set<int> round = {0};
  for (int press = 0; press < 3; ++press) {
    click(state.widgets.bottonDown);
    round.insert(*state.number);
  }
  EXPECT_EQ(round, std::set<int>({0, 1, 2, 3}));
  EXPECT_EQ(state.tracks_started, 4u) << "none went on by itself";
  stop_playing();
}

TEST_F(PlayOrderTest, AFailureWhileGoingOnMovesOnOnceMoreThenStops) {
  const struct {
    const char* what;
    standin::Misbehaviour fault;
    std::function<std::vector<int>()> tried;
    std::size_t failure_lines;  // a worker reports its own failure
  } cases[] = {
      {"look-up", standin::Misbehaviour::missing_url, [this] { return look_ups_of_any_interface(); }, 1},
      {"download", standin::Misbehaviour::mp3_not_found, [this] { return fetched(); }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_play_order(state, PlayOrder::loop_list);  // a loop would spin for ever
    double_click_row(0);
    ASSERT_TRUE(hears_row(0));
    // Row 1 is readied, and has arrived, before the fault.
    ASSERT_TRUE(wait_until([this] { return state.choice.going_on.next.stage == Readying::Stage::queued; }));
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
    music.set_misbehaviour(c.fault);
    music.clear_requests();
    output.clear();
    ASSERT_TRUE(wait_until([&] { return c.tried().size() >= 2; }, 5s));
    EXPECT_TRUE(stays(c.tried, 2s)) << ::testing::PrintToString(c.tried());
    EXPECT_EQ(c.tried(), std::vector<int>({2, 3}));
    EXPECT_EQ(player::sound_state(), player::SoundState::stopped);
    EXPECT_EQ(output.failure_lines().size(), c.failure_lines) << output.failures();
    for (const std::string& line : output.failure_lines())
      EXPECT_TRUE(line.starts_with("velmo-player: ")) << line;
    music.set_misbehaviour(standin::Misbehaviour::none);
  }
}

// The raw output's left channel from the first sample that sounds to the
// last: how long that lasts, and the longest run of silence inside it.
struct HeardStretch {
  std::size_t frames = 0;
  std::size_t longest_silence = 0;
};
HeardStretch heard_stretch(const std::string& raw) {
  constexpr int kQuiet = 1000;  // a tone at half full scale is quieter only at its zero crossings
  const auto* samples = reinterpret_cast<const std::int16_t*>(raw.data());
  const std::size_t frames = raw.size() / 4;
  const auto sounds = [&](std::size_t frame) { return std::abs(samples[2 * frame]) >= kQuiet; };
  std::size_t first = 0;
  while (first < frames && !sounds(first)) ++first;
  std::size_t last = frames;
  while (last > first && !sounds(last - 1)) --last;
  HeardStretch heard{last - first, 0};
  std::size_t run = 0;
  for (std::size_t frame = first; frame < last; ++frame) {
    run = sounds(frame) ? 0 : run + 1;
    heard.longest_silence = std::max(heard.longest_silence, run);
  }
  return heard;
}

TEST_F(PlayOrderTest, ATrackCutInTwoPlaysAsOneWhenTheOrderGoesOn) {
  // One second of 659 Hz and the next second of it, each an MP3 of its own
  // whose LAME tag tells the encoder's delay and padding. The service says
  // they last four minutes, as it often tells a length far from the file's.
  const std::string tones = standin::tones_folder();
  standin::StandIn halves{{{901, "前一半", "测试", "测试", 240, tones + "/tone-659-first-second.mp3"},
                           {902, "后一半", "测试", "测试", 240, tones + "/tone-659-second-second.mp3"}}};
  point_client_at(halves.host());
  search("测试");
  set_play_order(state, PlayOrder::in_turn);
  // The output's last buffers reach the file two callbacks of 1024 frames on.
  const std::filesystem::path sound = std::getenv("SDL_DISKAUDIOFILE");
  const auto written = [&sound] {
    std::error_code none_yet;  // no output opened yet in this process
    const std::uintmax_t size = std::filesystem::file_size(sound, none_yet);
    return none_yet ? 0 : size;
  };
  const auto caught_up = [&] {
    const std::uintmax_t now = written();
    return wait_until([&] { return written() >= now + 2 * 1024 * 4; }, 2s);
  };
  // Run in one process with the others, a test may leave its track playing,
  // which would sound on until this one does: only this run's sound counts.
  player::stop();
  if (written() > 0) {
    // Two callbacks on, whatever it held of that track is in the file; should
    // the output write nothing more for the wait (a fixed wait: nothing more
    // comes), none is still to come either.
    const std::uintmax_t before = written();
    if (!caught_up()) {
      ASSERT_EQ(written(), before);
    }
  }
  const std::uintmax_t from = written() / 4 * 4;  // a whole frame of 16-bit stereo
  double_click_row(0);
  ASSERT_TRUE(wait_until([this] { return state.number == 1 && player::track_ended(); }, 10s));
  ASSERT_TRUE(caught_up());
  const HeardStretch heard = heard_stretch(read_file(sound).substr(from));
  EXPECT_LE(heard.longest_silence, 44u) << "no silence longer than 1 ms at the join";
  EXPECT_NEAR(static_cast<double>(heard.frames), 2 * 44100.0, 44.1 * 5) << "the two seconds, and no more";
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(PlayOrderTest, RepeatingATrackThatArrivedWholeSendsNoRequest) {
  set_play_order(state, PlayOrder::repeat_track);
  double_click_row(1);
  ASSERT_TRUE(hears_row(1));
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  const std::uint64_t started = state.tracks_started;
  music.clear_requests();
  ASSERT_TRUE(wait_until([&] { return state.tracks_started >= started + 2; }, 10s));
  EXPECT_TRUE(hears_row(1));
  EXPECT_TRUE(music.requests().empty())
      << music.requests().size() << " requests, first " << music.requests().front().path;
  EXPECT_EQ(cached_track_files().size(), 1u);
  stop_playing();
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(PlayOrderTest, ANewOrderIsKeptInTheSettings) {
  state.settings.file = home / "config/velmo/settings.ini";
  // Two clicks lead from once through in_turn to loop_list, whose kept name is the one awaited
  // below.
  click(state.play_order.control);
  click(state.play_order.control);
  // Written a moment after the last change, by its name.
  EXPECT_TRUE(wait_until([&] {
    return read_settings(state.settings.file, output.sink()).values["play_order"] == "repeat_list";
  }));
}

// Tracks of six frames (0.16 s): a looping order must not download them
// without end. Two that going on started and that ended within a second
// stop it, with one line.
class TracksThatEndAtOnceTest : public PlayerTest {
 protected:
  TracksThatEndAtOnceTest() {
    point_client_at(music.host());
    search("测试");
  }
  int mp3_requests() const {
    const auto requests = music.requests();
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
      return request.path.starts_with("/mp3/");
    }));
  }

  TempFolder tracks;
  // The folder has to be declared first here as well, since the tracks are written into it by this
  // initialiser.
  standin::StandIn music{
      {short_tone_track(tracks.path(), 901, 262, 6), short_tone_track(tracks.path(), 902, 523, 6)}};
};

TEST_F(TracksThatEndAtOnceTest, ALoopingOrderStopsAfterTwoInARowWithOneLine) {
  for (const PlayOrder order : {PlayOrder::repeat_track, PlayOrder::loop_list}) {
    SCOPED_TRACE(play_order_text(order).toStdString());
    set_play_order(state, order);
    music.clear_requests();
    output.clear();
    const std::uint64_t before = state.tracks_started;
    double_click_row(0);
    ASSERT_TRUE(wait_until([this] { return !output.failures().empty(); }, 5s))
        << mp3_requests() << " downloads";
    QTest::qWait(500);  // nothing more comes
    EXPECT_EQ(state.tracks_started - before, 3u) << "the track chosen, then two that ended at once";
    EXPECT_LE(mp3_requests(), 3) << "a track played again from its whole cache file downloads nothing";
    EXPECT_EQ(output.failure_lines(),
              std::vector<std::string>{"velmo-player: cannot go on to the next track: two tracks in a row "
                                       "ended within a second of their start"});
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  }
}

}  // namespace
}  // namespace velmo::testing_support
