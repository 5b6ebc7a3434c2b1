
#include <sys/types.h>
#include <unistd.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <atomic>
#include <iterator>

#include "app/choice/playback_handlers.h"
#include "app/lyrics/lyrics_files.h"
#include "expected_requests.h"
#include "net/connections.h"
#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

// The ids of this process's threads named `name`.
std::set<pid_t> threads_named(const std::string& wanted) {
  // Each entry of /proc/self/task is a thread's id, and its comm file holds the thread's name.
  std::set<pid_t> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    // A thread may end between the listing and this read; the name then stays empty and matches
    // nothing.
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == wanted) found.insert(std::stoi(task.path().filename().string()));
  }
  return found;
}

// Threads that wait for a track's job, and threads working on one.
std::set<pid_t> spare_threads() { return threads_named("bf-spare"); }
// Names are compared whole, so "bf" does not take in the threads named "bf-spare".
std::set<pid_t> bf_threads() { return threads_named("bf"); }

// The client port of the first request recorded with `method`, or 0.
int port_of_first(const standin::StandIn& service, const std::string& method) {
  // The client port tells connections apart: requests with the same port came on the same one. 0
  // is no port a client has, so it can stand for none yet.
  for (const auto& request : service.requests()) {
    if (request.method == method) return request.client_port;
  }
  return 0;
}

TEST_F(PlaybackTest, DoubleClickLooksUpDownloadsAndPlaysTheRow) {
  service.clear_requests();
  output.clear();
  double_click_row(3);
  // Read before any wait, so the line must have been written by the time the double click returns.
  const std::string out = output.diagnostics();

  const auto& track = catalogue()[3];
  const std::string url = service.mp3_url(track.rid);
  // Connections made ahead of need send requests of their own, which would upset the positions
  // checked here.
  const auto requests = requests_but_warm_ups(service);
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/url");
  EXPECT_EQ(requests[0].query, look_up_query(track.rid));
  EXPECT_EQ(state.number, 3);
  EXPECT_EQ(now_song(state).toStdString(), track.name + "-" + track.artist);
  EXPECT_EQ(pause_resume(state), "||");
  EXPECT_EQ(out, url + " " + track.name + " " + track.artist + "\n");
  ASSERT_TRUE(state.current.has_value());
  EXPECT_EQ(state.current->url, url);

  EXPECT_TRUE(hears(3)) << "heard " << heard_now();
  // Compared inside EXPECT_TRUE, so a mismatch does not print the bytes of a whole MP3 as
  // EXPECT_EQ would.
  EXPECT_TRUE(read_file(cache_file(3)) == service.mp3_bytes(track.rid))
      << "the cache file has the served bytes";
  EXPECT_EQ(cached_track_files().size(), 1u) << "no temporary file is left";
  EXPECT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // The button still shows a playing track after its worker has ended.
  EXPECT_EQ(pause_resume(state), "||");
}

TEST_F(PlaybackTest, OnlyALeftDoubleClickOnASelectedRowPlays) {
  service.clear_requests();
  double_click_row(2, Qt::RightButton);
  state.widgets.text->clearSelection();
  // With the selection cleared there is no row to take, so the handler must return without a
  // look-up and leave `number` empty.
  click_1(state);
  EXPECT_TRUE(service.requests().empty());
  EXPECT_FALSE(state.number.has_value());
  EXPECT_EQ(pause_resume(state), "▶");
  EXPECT_EQ(now_song(state), "");
}

TEST_F(PlaybackTest, WorkerIsAThreadNamedBf) {
  delay_mp3(0, 2s);
  double_click_row(0);
  EXPECT_EQ(player::live_workers(), 1);
  // The job may wait a moment for the spare being made, which takes it as
  // it starts and works as "bf" from then on.
  EXPECT_TRUE(wait_until([] { return !bf_threads().empty(); }, 1s)) << "no thread named bf";
}

TEST_F(PlaybackTest, NoWorkerAliveNothingIsHaltedAtTheChoice) {
  play_and_hear(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  delay_mp3(1, 1500ms);
  double_click_row(1);
  // Once the request is recorded, the 1.5 s delay is running, so the check below falls in the time
  // when row 1 is chosen but has not arrived.
  ASSERT_TRUE(mp3_requested(1));
  EXPECT_EQ(heard_now(), tone_of(0)) << "the old track plays on while the new one downloads";
  EXPECT_TRUE(hears(1));
}

TEST_F(PlaybackTest, OneWorkerAliveTheOldTrackFallsSilentAndTheLastChoiceIsHeard) {
  play_and_hear(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // Row 1 is answered after 3 s and row 2 after 0.8 s, so the older choice ends its download some
  // two seconds after the newer one.
  delay_mp3(1, 3000ms);
  delay_mp3(2, 800ms);
  double_click_row(1);  // no worker alive: tone 0 plays on
  double_click_row(2);  // one worker alive: halted at once
  // The silence lasts only until row 2 arrives, which is why it is awaited straight after the
  // choice.
  EXPECT_TRUE(wait_until([] { return heard_now() == 0; }, 1s));
  EXPECT_TRUE(hears(2)) << "row 2's download ends first";
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  EXPECT_EQ(service.completed_mp3s().back(), catalogue()[1].rid) << "row 1's download ended last";
  // Row 1's late arrival must not take the sound over: the order of the choices counts, not that
  // of the downloads.
  EXPECT_EQ(heard_now(), tone_of(2)) << "the row chosen last is heard, whichever download ends last";
  EXPECT_EQ(now_song(state).toStdString(), catalogue()[2].name + "-" + catalogue()[2].artist)
      << "the label shows the row chosen last";
}

TEST_F(PlaybackTest, TwoWorkersAliveNothingIsHalted) {
  delay_mp3(1, 4000ms);
  delay_mp3(2, 4000ms);
  delay_mp3(0, 500ms);
  double_click_row(1);
  double_click_row(2);
  double_click_row(0);  // two workers alive: no halt; row 0 arrives first
  ASSERT_TRUE(hears(0));
  // Row 0's worker may still be taking in the rest of its file as it sounds;
  // rows 1 and 2 stay alive for seconds yet.
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 2; }, 3s)) << player::live_workers();
  delay_mp3(4, 4000ms);
  double_click_row(4);  // two alive again (rows 1 and 2): tone 0 plays on
  ASSERT_TRUE(mp3_requested(4));
  EXPECT_EQ(heard_now(), tone_of(0));
}

TEST_F(PlaybackTest, ASupersededDownloadStopsAtOnceAndLeavesNoFile) {
  const std::int64_t rid = catalogue()[1].rid;
  // The pace is in bytes per second, so a tenth of the size makes the body last ten seconds.
  service.set_mp3_pace(rid, service.mp3_bytes(rid).size() / 10);  // some ten seconds
  // Waits 5 s at most, less than the body takes, so passing also shows that a track sounds before
  // it is wholly downloaded.
  play_and_hear(1);
  double_click_row(2);
  EXPECT_TRUE(hears(2));
  // The limit is well below the rest of the ten seconds, so a worker that merely ran to its end
  // would be too late.
  EXPECT_TRUE(wait_until([] { return player::live_workers() == 0; }, 3s)) << "row 1's worker still downloads";
  EXPECT_EQ(cached_track_files(), std::set<std::string>{cache_file(2).filename().string()})
      << "row 2's file only: no partial file, nothing of row 1";
  const std::vector<std::int64_t> completed = service.completed_mp3s();
  EXPECT_EQ(std::count(completed.begin(), completed.end(), rid), 0) << "row 1's body was not sent whole";
  EXPECT_EQ(heard_now(), tone_of(2));
}

TEST_F(PlaybackTest, AChoiceRunsOnAWorkerThreadMadeBeforeIt) {
  const struct {
    const char* what;
    std::function<void()> before;
  } cases[] = {
      {"made once the rows are listed", [] {}},
      {"after a track",
       [this] {
         play_and_hear(0);
         ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
       }},
  };
  // The save thread is named as the workers are, and kept once made (asking
  // whether it is idle, as every test's end does, makes it): it is no worker.
  const std::set<pid_t> save_thread = bf_threads();
  const auto workers = [&save_thread] {
    std::set<pid_t> found;
    std::ranges::set_difference(bf_threads(), save_thread, std::inserter(found, found.end()));
    return found;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    ASSERT_TRUE(wait_until([] { return !spare_threads().empty(); })) << "no thread waits for the choice";
    EXPECT_TRUE(workers().empty()) << "no thread works on a track";
    const std::set<pid_t> waiting = spare_threads();
    // A body that is no MP3 fails on the worker, which tells its thread.
    service.set_misbehaviour(standin::Misbehaviour::mp3_not_mp3);
    std::atomic<pid_t> worker{0};
    std::string name_at_work;  // written before `worker`, read after it
    player::play({service.mp3_url(catalogue()[1].rid), "a", "b"}, state.folders.playback_cache,
                 [&worker, &name_at_work](std::string_view) {
                   std::getline(std::ifstream("/proc/thread-self/comm"), name_at_work);
                   worker = gettid();
                 });
    ASSERT_TRUE(wait_until([&worker] { return worker != 0; }));
    EXPECT_EQ(waiting.count(worker), 1u) << "the worker is thread " << worker.load();
    EXPECT_EQ(name_at_work, "bf");
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
    EXPECT_TRUE(wait_until([&workers] { return spare_threads().size() == 1 && workers().empty(); }))
        << spare_threads().size() << " threads wait for the next choice, " << workers().size()
        << " are named as working";
    service.set_misbehaviour(standin::Misbehaviour::none);
  }
}

TEST_F(PlaybackTest, ALookUpDuringALongDownloadTakesASecondWarmConnection) {
  const std::int64_t rid = catalogue()[1].rid;
  // Ten seconds of download keep its connection busy through the whole second look-up.
  service.set_mp3_pace(rid, service.mp3_bytes(rid).size() / 10);
  service.clear_requests();
  double_click_row(1);
  // The download holds the connection the look-up came on; another is made
  // beside it while it runs. The tests' stand-in drops a connection idle for
  // a second: the next look-up follows at once.
  // Once it is back among the idle ones, its answer read.
  ASSERT_TRUE(wait_until(
      [this] {
        // The OPTIONS request is the one that opens the second connection. Its record alone is not
        // enough: until the answer is read the connection is not idle, and the next look-up could
        // not take it.
        return port_of_first(service, "OPTIONS") != 0 && net::idles_for("http://" + service.host() + "/");
      },
      3s));
  const int download = mp3_requests(service).at(0).client_port;
  std::set<int> open_before;
  // Collected before the record is cleared. A look-up from one of these ports went on a connection
  // that was already open; a port not among them means a new one.
  for (const auto& request : service.requests()) open_before.insert(request.client_port);
  service.clear_requests();
  double_click_row(2);
  const int look_up = requests_but_warm_ups(service).at(0).client_port;
  EXPECT_NE(look_up, download) << "the download's connection is busy";
  EXPECT_EQ(open_before.count(look_up), 1u) << "the look-up went on a new connection";
  EXPECT_TRUE(hears(2));
}

TEST_F(PlaybackTest, NextEarlyInADownloadTakesTheConnectionWarmedBesideIt) {
  const std::int64_t rid = catalogue()[1].rid;
  service.set_mp3_pace(rid, service.mp3_bytes(rid).size() / 10);  // ten seconds
  service.clear_requests();
  double_click_row(1);
  ASSERT_TRUE(hears(1));  // a fraction of a second into the download
  ASSERT_TRUE(service.completed_mp3s().empty()) << "the download still runs";
  click(state.widgets.bottonDown);  // ▶|
  EXPECT_TRUE(hears(2));
  const auto requests = service.requests();
  const int download = mp3_requests(service).at(0).client_port;
  const auto look_up = std::find_if(requests.begin(), requests.end(), [](const auto& request) {
    return request.path == "/url" && request.query == look_up_query(catalogue()[2].rid);
  });
  ASSERT_NE(look_up, requests.end());
  EXPECT_NE(look_up->client_port, download) << "the download's connection is busy";
  EXPECT_EQ(look_up->client_port, port_of_first(service, "OPTIONS"))
      << "the look-up took the connection warmed beside the download, not a new one";
}

TEST_F(PlaybackTest, TheLastTracksContentHostIsWarmedBesideTheLookUp) {
  const struct {
    const char* what;
    std::chrono::seconds keep_alive;
    bool warmed;
  } cases[] = {
      {"the host keeps the connection: it is used again", 60s, false},
      {"the host has closed it: a new one beside the look-up, taken by the download", 1s, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    standin::StandIn content(0, catalogue(), c.keep_alive);
    const std::string first_url = content.mp3_url(catalogue()[1].rid);
    service.set_url_override(first_url);
    play_and_hear(1);
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
    ASSERT_TRUE(wait_until([&] { return net::idles_for(first_url) != c.warmed; }, 3s));
    std::set<int> ports_before;
    for (const auto& request : content.requests()) ports_before.insert(request.client_port);
    content.clear_requests();
    // The warm connection is still on its way when the download starts.
    content.set_options_delay(300ms);
    service.set_url_override(content.mp3_url(catalogue()[2].rid));
    double_click_row(2);
    ASSERT_TRUE(mp3_requested(2, &content));
    // Up to the download: a long one warms another connection beside itself later.
    auto requests = content.requests();
    requests.erase(std::find_if(requests.begin(), requests.end(),
                                [](const auto& request) { return request.method == "GET"; }) +
                       1,
                   requests.end());
    ASSERT_EQ(requests.size(), c.warmed ? 2u : 1u);
    const int download = requests.back().client_port;
    if (c.warmed) {
      EXPECT_EQ(requests.front().method, "OPTIONS");
      EXPECT_EQ(requests.front().client_port, download) << "the download took the warm connection";
      EXPECT_EQ(ports_before.count(download), 0u);
    } else {
      EXPECT_EQ(ports_before.count(download), 1u);
    }
    EXPECT_TRUE(hears(2));
    player::stop();
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  }
}

TEST_F(PlaybackTest, DoubleClickOnThePlayingRowDownloadsAgainAndRestarts) {
  play_and_hear(0);
  // At least 2.5 s of the first start and 2 s of the second make 4.5 s, past the 4 s that the tone
  // lasts. A track that had not started again would be silent by then.
  ASSERT_TRUE(wait_until([] { return player::position() >= 2500ms; }));
  double_click_row(0);
  EXPECT_TRUE(wait_until([this] { return mp3_requests(service).size() == 2; }));
  ASSERT_TRUE(wait_until([] { return player::position() < 1s; })) << "it starts again";
  // The tone lasts 4 s: still sounding after the first start would have ended.
  ASSERT_TRUE(wait_until([] { return player::position() >= 2s; }));
  EXPECT_EQ(heard_now(), tone_of(0));
}

TEST_F(PlaybackTest, FailedLookUpChangesNothingAndStartsNoWorker) {
  play_and_hear(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // A copy, because the state itself is what a failed look-up might change.
  const CurrentTrack before = *state.current;
  const QString label = now_song(state);

  const struct {
    const char* what;
    std::function<void()> cause;
    int row;
  } cases[] = {
      {"row outside the list", [] {}, 40},
      {"answer without url", [this] { service.set_misbehaviour(standin::Misbehaviour::missing_url); }, 1},
      {"not JSON", [this] { service.set_misbehaviour(standin::Misbehaviour::not_json); }, 1},
      {"unreachable", [this] { point_client_at("127.0.0.1:1"); }, 1},
  };
  // Each cause replaces the one before it. The unreachable address comes last, as nothing points
  // the client back to the service.
  for (const auto& c : cases) {
    c.cause();
    service.clear_requests();
    // Called directly, so the exception reaches the test; after a double click it would end up as
    // a failure line.
    EXPECT_THROW(play_num(state, c.row), std::runtime_error) << c.what;
    EXPECT_EQ(state.current->url, before.url) << c.what;
    EXPECT_EQ(state.current->name, before.name) << c.what;
    EXPECT_EQ(now_song(state), label) << c.what;
    EXPECT_EQ(player::live_workers(), 0) << c.what;
    EXPECT_TRUE(mp3_requests(service).empty()) << c.what;
  }
  EXPECT_EQ(heard_now(), tone_of(0));
}

TEST_F(PlaybackTest, RowWithoutAUsableIdIsListedButNotLookedUp) {
  // Set before the search, because the ids come with its answer. The row is still listed, but
  // choosing it must fail before any request is sent.
  service.set_misbehaviour(standin::Misbehaviour::rid_is_object);
  search("周杰伦");
  ASSERT_EQ(rows().size(), 30);
  service.clear_requests();
  output.clear();
  double_click_row(2);
  const auto failures = output.failure_lines();
  EXPECT_TRUE(service.requests().empty());
  EXPECT_FALSE(state.current.has_value());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("no usable id"), std::string::npos) << failures[0];
}

TEST_F(PlaybackTest, ClickedRowKeepsItsIndexWhenTheLookUpFails) {
  service.set_misbehaviour(standin::Misbehaviour::missing_url);
  output.clear();
  double_click_row(5);
  const std::string err = output.failures();
  // The index is set before the look-up and stays after its failure, while `current` is filled
  // only by a look-up that succeeds.
  EXPECT_EQ(state.number, 5);
  EXPECT_FALSE(state.current.has_value());
  EXPECT_EQ(pause_resume(state), "▶");
  EXPECT_EQ(err.rfind("velmo-player: playback failed: ", 0), 0u) << err;
}

// In these cases the look-up succeeds and the worker fails afterwards. The title therefore already
// shows the new row, and the failure has to be brought back to the window from another thread.
TEST_F(PlaybackTest, FailingWorkerLeavesTheWindowAndNoFile) {
  const struct {
    const char* what;
    std::function<void()> cause;
  } cases[] = {
      {"MP3 404", [this] { service.set_misbehaviour(standin::Misbehaviour::mp3_not_found); }},
      {"cut short", [this] { service.set_misbehaviour(standin::Misbehaviour::mp3_cut_short); }},
      {"not an MP3", [this] { service.set_misbehaviour(standin::Misbehaviour::mp3_not_mp3); }},
      {"file address", [this] { service.set_url_override("file:///etc/passwd"); }},
  };
  for (const auto& c : cases) {
    c.cause();
    output.clear();
    double_click_row(1);
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; })) << c.what;
    const std::vector<std::string> failures = output.failure_lines();
    ASSERT_EQ(failures.size(), 1u) << c.what;
    // This prefix belongs to failures on the worker; a failed look-up is reported as "playback
    // failed".
    EXPECT_EQ(failures[0].rfind("velmo-player: playback worker failed: ", 0), 0u)
        << c.what << ": " << failures[0];
    // Nothing plays, and the button and the desktop say so.
    EXPECT_TRUE(wait_until([this] { return pause_resume(state) == "▶"; }, 1s)) << c.what;
    EXPECT_EQ(player::sound_state(), player::SoundState::stopped) << c.what;
    EXPECT_EQ(now_song(state).toStdString(), catalogue()[1].name + "-" + catalogue()[1].artist) << c.what;
    EXPECT_TRUE(cached_track_files().empty()) << c.what;
    service.set_misbehaviour(standin::Misbehaviour::none);
  }
}

TEST_F(PlaybackTest, AFailedNewChoiceSilencesTheOldTrack) {
  play_and_hear(0);
  // With that worker still alive the choice itself would halt the old tone. With none alive it
  // plays on, so the silence below can only come from the failed download.
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; })) << "the old download is over";
  service.set_misbehaviour(standin::Misbehaviour::mp3_not_found);
  output.clear();
  double_click_row(1);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));

  EXPECT_TRUE(wait_until([] { return heard_now() == 0; }, 1s)) << "the old tone plays on under the new title";
  EXPECT_EQ(player::sound_state(), player::SoundState::stopped);
  EXPECT_TRUE(wait_until([this] { return pause_resume(state) == "▶"; }, 1s));
  EXPECT_EQ(now_song(state).toStdString(), catalogue()[1].name + "-" + catalogue()[1].artist);
  EXPECT_EQ(output.failure_lines().size(), 1u) << output.failures();
}

TEST_F(PlaybackTest, SlashAndBackslashInATitleStayInTheCacheFolder) {
  state.lyrics.enabled = true;
  search("ac/dc");
  ASSERT_EQ(rows().size(), 1);
  double_click_row(0);
  ASSERT_TRUE(wait_until([this] { return player::live_workers() == 0 && state.lyrics.kept == 1; }));
  const std::set<std::string> track_and_lyrics = {"以父之名 AC_DC_混音-周杰伦.mp3",
                                                  kept_lyrics_file({}, state.current->rid).string()};
  EXPECT_EQ(files_in(state.folders.playback_cache), track_and_lyrics)
      << "the lyrics beside the track, by its id";
  EXPECT_EQ(now_song(state), "以父之名 AC/DC\\混音-周杰伦");
}

TEST_F(PlaybackTest, NewSearchKeepsTheCurrentTrackAndTheSound) {
  play_and_hear(3);
  // Taken before the search, since tone_of goes by the listed rows and row 3 may be another track
  // afterwards.
  const int playing = tone_of(3);
  search("林俊杰");
  EXPECT_EQ(state.number, 3);
  EXPECT_EQ(now_song(state).toStdString(), catalogue()[3].name + "-" + catalogue()[3].artist);
  // Gives a halt caused by the search time to be heard.
  QTest::qWait(200);
  EXPECT_EQ(heard_now(), playing);
}

}  // namespace
}  // namespace velmo::testing_support
