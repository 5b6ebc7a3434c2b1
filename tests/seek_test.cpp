// Where the track is: its length before the first sound, the band below the
// list, and seeks from the bar, the keys and the handlers, heard at the new
// place. The tracks are several tones in a row, so the tone heard tells the
// place.
#include <dirent.h>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include "app/band/position.h"
#include "file_helpers.h"
#include "playback/player.h"
#include "playback/range_fetcher.h"
#include "playback/track_file_name.h"
#include "player_fixture.h"
#include "tone_detector.h"
#include "tone_sequence.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;
using std::chrono::microseconds;

// Eight tones in 32.4 s make 4.05 s each: 13 s lies in the fourth (659) and 21 s in the sixth
// (988). The first two tones come back as the last two, so 262 or 392 alone does not tell which
// end of the track is heard.
const std::vector<int> kTones = {262, 392, 523, 659, 784, 988, 262, 392};  // 32.4 s
// 128000 bits / 8 = 16000 bytes. It turns seconds into byte offsets and sets the server's pace:
// three times this rate brings three seconds of track each second.
constexpr std::size_t kBytesPerSecond = 16000;                             // 128 kbit/s

// The count includes "." and ".." and, for /proc/self/fd, the descriptor opendir itself holds.
// These are the same in each call, so compare two counts rather than reading one as a total. A
// folder that cannot be opened counts as 0.
std::size_t entries_in(const char* folder) {
  std::size_t count = 0;
  if (DIR* dir = opendir(folder)) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

class SeekTest : public PlayerTest {
 protected:
  // The members are built before this body runs, so `music` already has a host to point at. The
  // notice counts the seeks that were really carried out, which lets tests tell a refused seek
  // from a performed one.
  SeekTest() {
    point_client_at(music.host());
    state.notices.seeked.push_back([this] { ++seeks_announced; });
  }

  const standin::CatalogueTrack& track(int row) const { return catalogue.at(row); }
  void choose(int row) {
    search("测试");
    ASSERT_EQ(rows().size(), 2);
    double_click_row(row);
  }
  bool hears_tone(int tone, std::chrono::milliseconds timeout = 2s) {
    return wait_until([tone] { return heard_now() == tone; }, timeout);
  }
  void play_and_hear_start(int row) {
    choose(row);
    // The track before may still sound, even the same tone: the new one has
    // a length once it sounds, and once it has sounded for longer than
    // heard_now() listens (and the callback the file lags behind), the last
    // sound of the track before has gone from what it hears.
    ASSERT_TRUE(wait_until([] { return player::length().has_value(); }));
    ASSERT_TRUE(wait_until([] { return player::position() >= 200ms; }));
    ASSERT_TRUE(hears_tone(kTones[0])) << "heard " << heard_now();
  }
  static double position_seconds() { return std::chrono::duration<double>(player::position()).count(); }
  void seek_seconds(double seconds) {
    seek_to(state, std::chrono::duration_cast<microseconds>(std::chrono::duration<double>(seconds)));
  }
  // The Range headers of the requests for a track's MP3.
  std::vector<std::string> ranges_asked(const standin::CatalogueTrack& asked_for) const {
    std::vector<std::string> ranges;
    for (const auto& request : music.requests()) {
      if (request.path != "/mp3/" + std::to_string(asked_for.rid) + ".mp3") continue;
      const auto range = request.headers.find("Range");
      if (range != request.headers.end()) ranges.push_back(range->second);
    }
    return ranges;
  }
  // The requests for a track's MP3 that asked for all of it.
  std::size_t whole_downloads(const standin::CatalogueTrack& asked_for) const {
    std::size_t count = 0;
    for (const auto& request : music.requests()) {
      if (request.path == "/mp3/" + std::to_string(asked_for.rid) + ".mp3" &&
          request.headers.count("Range") == 0) {
        ++count;
      }
    }
    return count;
  }
  std::filesystem::path cache_file(int row) const {
    return state.folders.playback_cache / player::track_file_name(track(row).name, track(row).artist);
  }

  TempFolder tracks;
  // The second has an Info frame in front, whose table of places would put
  // a seek early.
  const std::vector<standin::CatalogueTrack> catalogue = {
      tone_sequence_track(tracks.path(), 501, kTones),
      tone_sequence_track_with_info(tracks.path(), 502, kTones)};
  standin::StandIn music{catalogue};
  int seeks_announced = 0;
};

// Time is cut down to whole seconds, so 999 ms still reads 0:00. 269 s is 4 * 60 + 29, thus 4:29.
// From an hour on the minutes take two digits: 3661 s gives 1:01:01. An unknown time shows dashes.
TEST(ClockTextTest, MinutesAndSecondsThenHours) {
  const struct {
    microseconds time;
    const char* text;
  } cases[] = {
      {0s, "0:00"},       {999ms, "0:00"},    {59s, "0:59"},
      {60s, "1:00"},      {269s, "4:29"},     {3599s, "59:59"},
      {3600s, "1:00:00"}, {3661s, "1:01:01"}, {36000s + 62s, "10:01:02"},
  };
  for (const auto& c : cases) EXPECT_EQ(clock_text(c.time), c.text) << c.time.count();
  EXPECT_EQ(clock_text(std::nullopt), "--:--");
}

TEST_F(SeekTest, BeforeATrackIsChosenTheBandShowsNothingToSeek) {
  EXPECT_EQ(state.position.elapsed_time->text(), "--:--");
  EXPECT_EQ(state.position.total_time->text(), "--:--");
  EXPECT_FALSE(state.position.position_bar->isEnabled());
  for (QWidget* control : std::initializer_list<QWidget*>{
           state.position.elapsed_time, state.position.position_bar, state.position.total_time}) {
    EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    EXPECT_GE(control->y(), 400) << control->objectName().toStdString();
    // QRect::bottom() is the last row inside the rectangle, so 400 to 424 is a band 25 pixels
    // high.
    EXPECT_LE(control->geometry().bottom(), 424) << control->objectName().toStdString();
  }
}

TEST_F(SeekTest, TheServicesLengthShowsBeforeTheFirstSound) {
  // The delay opens a gap between choosing the track and its first sound, in which the checks
  // below must run.
  music.set_mp3_delay(track(0).rid, 1500ms);
  choose(0);
  // Waits until the request is out and its worker is alive; checking sooner could pass before the
  // download had begun.
  ASSERT_TRUE(wait_until([this] { return !music.requests().empty() && player::live_workers() == 1; }));
  EXPECT_FALSE(player::length().has_value()) << "the track has not started to sound";
  EXPECT_EQ(state.position.total_time->text(), clock_text(std::chrono::seconds(track(0).duration_seconds)));
  EXPECT_EQ(state.position.elapsed_time->text(), "0:00");
  EXPECT_TRUE(state.position.position_bar->isEnabled());
  // The default 2 s would leave just half a second after the 1.5 s delay.
  EXPECT_TRUE(hears_tone(kTones[0], 4s));
}

TEST_F(SeekTest, ANewChoiceShowsNoughtWhileTheTrackBeforePlaysOn) {
  play_and_hear_start(1);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  seek_seconds(20.0);
  music.set_mp3_delay(track(0).rid, 1500ms);
  double_click_row(0);
  ASSERT_TRUE(wait_until([this] { return whole_downloads(track(0)) == 1; }));
  EXPECT_TRUE(hears_tone(tone_at(kTones, 20.2), 500ms)) << "the track before plays on, heard " << heard_now();
  EXPECT_EQ(player::position(), 0us) << "its place is not the new track's";
  EXPECT_EQ(state.position.elapsed_time->text(), "0:00");
  EXPECT_TRUE(hears_tone(kTones[0], 4s)) << "heard " << heard_now();
}

TEST_F(SeekTest, TheDecodedLengthWinsAndAServiceLengthFarOffIsSaidOnce) {
  point_client_at(service.host());  // the catalogue's four-second tones, listed with their songs' lengths
  search("周杰伦");
  const auto& listed = standin::default_catalogue()[0];
  output.clear();
  double_click_row(0);
  EXPECT_EQ(state.position.total_time->text(), clock_text(std::chrono::seconds(listed.duration_seconds)));
  // The band starts with the listed length and must change to 0:04 once the audio itself has been
  // measured.
  EXPECT_TRUE(wait_until([this] { return state.position.total_time->text() == "0:04"; }, 3s))
      << state.position.total_time->text().toStdString();
  ASSERT_TRUE(wait_until([] { return player::sound_state() == player::SoundState::stopped; }, 6s));
  // The line gives the address, the decoded seconds and the listed seconds, in that order.
  const std::string line =
      "length " + state.current->url + " 4 " + std::to_string(listed.duration_seconds) + "\n";
  EXPECT_TRUE(wait_until([&] { return output.diagnostics().find(line) != std::string::npos; }, 1s))
      << output.diagnostics();
  const std::string diagnostics = output.diagnostics();
  // The first and last place of "length " coincide only if it occurs once; the wait above has
  // shown that it does occur.
  EXPECT_EQ(diagnostics.find("length "), diagnostics.rfind("length ")) << "once: " << diagnostics;
}

TEST_F(SeekTest, ASeekWithinWhatHasArrivedIsHeardAtTheNewPlace) {
  play_and_hear_start(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; })) << "the whole track is in";
  // These land in the tones 659, 392, 988 and 262, so an old sound that goes on cannot pass for
  // the new one.
  const double seeks[] = {13.0, 5.0, 21.0, 1.0};  // each to a tone other than the last
  for (const double to : seeks) {
    SCOPED_TRACE(to);
    seek_seconds(to);
    EXPECT_NEAR(position_seconds(), to, 0.05) << "the position is the new place at once";
    // The tone is taken 0.2 s past the target because the track has moved on by the time it is
    // detected. For 13.0 that is 13.2 / 4.05, the fourth tone, 659.
    EXPECT_TRUE(hears_tone(tone_at(kTones, to + 0.2), 500ms)) << "heard " << heard_now();
    // The margin is wider than before the wait, as up to half a second of play has gone by.
    EXPECT_NEAR(position_seconds(), to, 0.8);
  }
  EXPECT_EQ(seeks_announced, 4);
  // The last seek went to 1.0 s and less than a second has played since, so the cut-down time is
  // still 0:01.
  EXPECT_EQ(state.position.elapsed_time->text(), "0:01");
}

TEST_F(SeekTest, TheBandWakesJustAfterTheNextSecondOfTheSoundTurns) {
  play_and_hear_start(0);
  // Until then the length may change, and the band looks twice a second: the
  // stream learns it at the audio callback after the download's end.
  ASSERT_TRUE(wait_until([] { return player::length() && player::length()->whole; }));
  const QTimer* band = state.position.timer;
  const struct {
    double to;
    int wait_ms;  // the rest of the second, and the output's step past its turn
    const char* then_shown;
  } seeks[] = {{12.3, 725, "0:13"}, {5.9, 125, "0:06"}, {21.0, 1025, "0:22"}};
  for (const auto& s : seeks) {
    SCOPED_TRACE(s.to);
    seek_seconds(s.to);
    EXPECT_TRUE(band->isActive());
    EXPECT_NEAR(band->interval(), s.wait_ms, 30) << "set afresh by the seek";
    EXPECT_TRUE(wait_until([&] { return state.position.elapsed_time->text() == s.then_shown; }, 2s))
        << state.position.elapsed_time->text().toStdString();
  }
}

TEST_F(SeekTest, ASeekDuringAPauseMovesThePlaceAndStaysPaused) {
  play_and_hear_start(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  click(state.widgets.bottonPlay);
  ASSERT_EQ(player::sound_state(), player::SoundState::paused);
  // Two seeks in one pause: the second must replace the first, and neither may start the sound.
  for (const double to : {17.0, 9.0}) {
    seek_seconds(to);
    EXPECT_EQ(player::sound_state(), player::SoundState::paused);
    // Time stands still during a pause, so the margin can be a millisecond.
    EXPECT_NEAR(position_seconds(), to, 0.001);
  }
  // Gives sound wrongly started by the seeks time to reach the detector.
  QTest::qWait(300);
  EXPECT_EQ(heard_now(), 0) << "still silent";
  EXPECT_NEAR(position_seconds(), 9.0, 0.001) << "and the place stays";
  EXPECT_EQ(state.position.elapsed_time->text(), "0:09");
  click(state.widgets.bottonPlay);
  EXPECT_TRUE(hears_tone(tone_at(kTones, 9.2), 500ms)) << "heard " << heard_now();
}

TEST_F(SeekTest, ASeekToTheEndEndsTheTrackAsPlayingToTheEndDoes) {
  play_and_hear_start(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // Waits for a length under 33 s to be known. The first test is needed because an empty optional
  // compares less than any value and would pass the second alone.
  ASSERT_TRUE(wait_until([this] { return track_length(state) && track_length(state) < 33s; }));
  seek_to(state, *track_length(state) + 10s);  // past the end: the end
  EXPECT_TRUE(wait_until([] { return player::sound_state() == player::SoundState::stopped; }, 1s));
  EXPECT_TRUE(wait_until([] { return heard_now() == 0; }, 1s));
  EXPECT_EQ(pause_resume(state), kPlaying) << "the button stays, as at a track's end";
  // Taken after the seek to the end, which may itself be announced, so only a seek in the ended
  // track could raise it.
  const int before = seeks_announced;
  seek_seconds(3.0);
  EXPECT_EQ(seeks_announced, before) << "an ended track is not sought in";
}

TEST_F(SeekTest, TheArrowKeysSeekFromTheListAndTheButtonsButNotFromTheEntry) {
  play_and_hear_start(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // Starts far enough in for 5 s steps both ways: the keys lead from about 12 to 17, back to 12
  // and on to 7.
  seek_seconds(12.0);
  const struct {
    QWidget* focus;
    Qt::Key key;
    int seeks;
    double by;
  } presses[] = {
      {state.widgets.text, Qt::Key_Right, 1, 5.0},
      {state.widgets.text, Qt::Key_Left, 1, -5.0},
      {state.widgets.bottonPlay, Qt::Key_Left, 1, -5.0},
      {state.widgets.entry, Qt::Key_Right, 0, 0.0},
  };
  for (const auto& p : presses) {
    SCOPED_TRACE(p.focus->objectName().toStdString());
    p.focus->setFocus();
    // Focus may arrive later than setFocus() returns, and the key's effect depends on which widget
    // has it.
    ASSERT_TRUE(wait_until([&] { return p.focus->hasFocus(); }, 1s));
    const int before = seeks_announced;
    const double from = position_seconds();
    QTest::keyClick(p.focus, p.key);
    EXPECT_EQ(seeks_announced - before, p.seeks);
    // The track plays on between the two readings, hence 0.3 s of margin. In the entry an arrow
    // belongs to the text, so the place just drifts by that much.
    EXPECT_NEAR(position_seconds() - from, p.by, 0.3);
  }
}

TEST_F(SeekTest, ClickingTheBarSeeksToThePlaceClicked) {
  play_and_hear_start(0);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  QSlider* bar = state.position.position_bar;
  ASSERT_TRUE(bar->isEnabled());
  const QPoint three_quarters(bar->width() * 3 / 4, bar->height() / 2);
  QCursor::setPos(bar->mapToGlobal(three_quarters));  // where a real click leaves the pointer
  QTest::mouseClick(bar, Qt::LeftButton, {}, three_quarters);
  EXPECT_EQ(seeks_announced, 1);
  const double length = std::chrono::duration<double>(*track_length(state)).count();
  // Three quarters of 32.4 s is 24.3 s. The margin of 8 %, about 2.6 s, allows for the handle's
  // width and the bar's edges.
  EXPECT_NEAR(position_seconds(), length * 0.75, length * 0.08);
}

TEST_F(SeekTest, ASeekPastWhatHasArrivedAsksForTheRestFromThereAndTheCacheFileEndsWhole) {
  music.set_mp3_pace(track(0).rid, kBytesPerSecond * 3);  // the 32 s track takes 11 s
  play_and_hear_start(0);
  seek_seconds(21.0);  // some 3 s of the track have arrived
  const auto sought = std::chrono::steady_clock::now();
  EXPECT_TRUE(hears_tone(tone_at(kTones, 21.2), 1500ms)) << "heard " << heard_now();
  const auto heard_after = std::chrono::steady_clock::now() - sought;
  const std::vector<std::string> asked = ranges_asked(track(0));
  ASSERT_EQ(asked.size(), 1u);
  // substr(6) drops "bytes=", and stoul stops at the dash after the first number. 21 s is byte
  // 336000; the 5 % allowance lets the range begin a little earlier, from 319200 on.
  EXPECT_GT(std::stoul(asked[0].substr(6)), 21 * kBytesPerSecond * 95 / 100) << asked[0];
  // The range serves the ear while the first download continues, and that download is what must
  // leave the cache file whole.
  EXPECT_TRUE(player::live_workers() == 1) << "the download goes on";
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }, 20s));
  EXPECT_TRUE(read_file(cache_file(0)) == music.mp3_bytes(track(0).rid))
      << "the cache file has the served bytes";
  // The range must not leave a second track file in the cache.
  EXPECT_EQ(cached_track_files().size(), 1u);
  EXPECT_LT(heard_after, 1500ms);
}

TEST_F(SeekTest, AFarSeekAsksForTheRangeFromThePlacesFrame) {
  const struct {
    const char* what;
    int row;
    std::size_t first_frame;
  } cases[] = {{"frames alone", 0, 0}, {"an Info frame and its table first", 1, kToneInfoFrameBytes}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    music.set_mp3_pace(track(c.row).rid, kBytesPerSecond * 3);  // the 32 s track takes 11 s
    music.clear_requests();
    play_and_hear_start(c.row);
    seek_seconds(21.0);  // some 3 s of the track have arrived
    EXPECT_TRUE(hears_tone(tone_at(kTones, 21.2), 1500ms)) << "heard " << heard_now();
    const std::vector<std::string> asked = ranges_asked(track(c.row));
    ASSERT_GE(asked.size(), 1u);
    const std::size_t from = std::stoul(asked[0].substr(6));
    const std::vector<std::size_t> frames = frame_starts(music.mp3_bytes(track(c.row).rid), c.first_frame);
    const auto place_frame = static_cast<std::size_t>(21.0 * 44100 / 1152);
    ASSERT_LT(place_frame, frames.size());
    EXPECT_LE(from, frames[place_frame]) << asked[0] << ": the place's frame is asked for";
    // The decoder reads a few frames before the place for its bit
    // reservoir; the range starts a few bytes before the first of them.
    EXPECT_LE(frames[place_frame] - from, 5 * 418 + 16) << asked[0] << ": no more before it";
    player::stop();
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  }
}

TEST_F(SeekTest, AFarSeekThatMeetsItsAddressExpiredLooksItUpOnceMore) {
  music.set_mp3_pace(track(0).rid, kBytesPerSecond * 3);  // the 32 s track takes 11 s
  play_and_hear_start(0);
  // The address the track plays from carries no signature: from now on it
  // has expired, though the download under way goes on.
  music.set_address_lifetime(10min);
  output.clear();
  seek_seconds(21.0);
  EXPECT_TRUE(hears_tone(tone_at(kTones, 21.2), 5s)) << "heard " << heard_now();
  const std::vector<std::string> asked = ranges_asked(track(0));
  ASSERT_EQ(asked.size(), 2u) << "at the old address, then at the new one";
  EXPECT_EQ(asked[0], asked[1]);
  const std::string line = "the address no longer serves the track (HTTP 403): looking it up again\n";
  const std::string out = output.diagnostics();
  EXPECT_NE(out.find(line), std::string::npos) << out;
  EXPECT_EQ(out.find(line), out.rfind(line)) << "once: " << out;
  EXPECT_TRUE(output.failures().empty()) << output.failures();
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }, 20s));
  EXPECT_TRUE(read_file(cache_file(0)) == music.mp3_bytes(track(0).rid))
      << "the cache file has the served bytes";
}

TEST_F(SeekTest, AServerThatIgnoresRangesIsWaitedForAndNeverPlaysAWrongPlace) {
  // The server now answers a Range request with the whole body, so the place can come from the
  // running download alone. At 64000 bytes a second, byte 336000 takes about 5 s, which the 10 s
  // wait below allows for.
  music.set_mp3_ranges_ignored(true);
  music.set_mp3_pace(track(0).rid, kBytesPerSecond * 4);  // the 32 s track takes 8 s
  play_and_hear_start(0);
  seek_seconds(21.0);
  EXPECT_NEAR(position_seconds(), 21.0, 0.001);
  ASSERT_TRUE(wait_until([] { return heard_now() == 0; }, 1s)) << "the old place's last sound has gone out";
  EXPECT_NEAR(position_seconds(), 21.0, 0.001) << "the played part stops while it waits";
  bool wrong_place = false;
  EXPECT_TRUE(wait_until(
      [&] {
        const int heard = heard_now();
        // Checked at each poll and kept once set, so a wrong tone heard briefly still fails the
        // test. Silence is allowed while the place is awaited.
        wrong_place = wrong_place || (heard != 0 && heard != tone_at(kTones, 21.2));
        return heard == tone_at(kTones, 21.2);
      },
      10s))
      << "heard " << heard_now();
  EXPECT_FALSE(wrong_place) << "silent until the download has brought the place";
  EXPECT_EQ(ranges_asked(track(0)).size(), 1u) << "asked once, not again";
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }, 15s));
  EXPECT_TRUE(read_file(cache_file(0)) == music.mp3_bytes(track(0).rid))
      << "the cache file has the served bytes";
  EXPECT_EQ(cached_track_files().size(), 1u);
}

TEST_F(SeekTest, ASeekStormLeavesNoTransferThreadOrDescriptorBehind) {
  // A first track, whole, so that what stays open for the next is counted.
  play_and_hear_start(1);
  // The counts below are a baseline, so the first track's download must have ended before they are
  // taken.
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  QTest::qWait(300);
  const std::size_t threads = entries_in("/proc/self/task");
  const std::size_t descriptors = entries_in("/proc/self/fd");

  music.set_mp3_pace(track(0).rid, kBytesPerSecond * 4);  // 8 s: the seeks outrun it
  double_click_row(0);
  ASSERT_TRUE(wait_until([] { return player::length().has_value(); }));
  ASSERT_TRUE(hears_tone(kTones[0]));
  for (int i = 0; i < 50; ++i) {
    // Gives 4, 11, 18, 25, 5, 12 and so on, jumping both ways. As 7 and 27 share no factor, the
    // first 27 rounds reach each whole second from 4 to 30, all inside the 32.4 s track.
    seek_seconds(4 + (i * 7) % 27);
    // Fifty waits of 40 ms make 2 s, in which the server sends about 8 s of track, so many targets
    // lie beyond it.
    QTest::qWait(40);
  }
  EXPECT_EQ(seeks_announced, 50);
  seek_seconds(13.0);  // a tone the last seeks did not land in
  EXPECT_TRUE(hears_tone(tone_at(kTones, 13.2), 3s)) << "heard " << heard_now();
  EXPECT_GE(ranges_asked(track(0)).size(), 2u) << "the storm went past what had arrived";
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }, 15s));
  EXPECT_TRUE(read_file(cache_file(0)) == music.mp3_bytes(track(0).rid));
  // A thread may take a moment to vanish after its work is done, so the count is polled. Fewer
  // threads than before is fine too.
  EXPECT_TRUE(wait_until([&] { return entries_in("/proc/self/task") <= threads; }, 3s))
      << entries_in("/proc/self/task") << " threads, " << threads << " before";
  // The connection pool may keep a few idle connections open for the next
  // transfer; nothing else stays.
  constexpr std::size_t kPooledConnections = 4;
  EXPECT_LE(entries_in("/proc/self/fd"), descriptors + kPooledConnections);
}

TEST_F(SeekTest, AFarSeekEndsTheDownloadAndEachNewPlaceIsAskedForOnceWhenNeeded) {
  music.set_mp3_pace(track(0).rid, kBytesPerSecond * 2);  // the 32 s track takes 16 s
  play_and_hear_start(0);
  seek_seconds(25.0);
  ASSERT_TRUE(hears_tone(tone_at(kTones, 25.2), 1500ms)) << "heard " << heard_now();
  QTest::qWait(1000);  // the range plays on: no new place is needed
  EXPECT_EQ(ranges_asked(track(0)).size(), 1u) << "asked for while nothing new was needed";
  seek_seconds(13.0);  // neither downloaded yet nor in the range
  EXPECT_TRUE(hears_tone(tone_at(kTones, 13.2), 1500ms)) << "heard " << heard_now();
  const std::vector<std::string> asked = ranges_asked(track(0));
  ASSERT_GE(asked.size(), 2u);
  EXPECT_NEAR(static_cast<double>(std::stoul(asked[1].substr(6))), 13.0 * kBytesPerSecond,
              0.5 * kBytesPerSecond)
      << asked[1];
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }, 30s));
  EXPECT_EQ(whole_downloads(track(0)), 1u) << "the rest came in ranges, not in a second download";
  EXPECT_TRUE(read_file(cache_file(0)) == music.mp3_bytes(track(0).rid))
      << "the cache file, put together from its ranges, has the served bytes";
}

// A Range answer met in the field that is not the place asked for, of the
// file the download brings.
struct RangeFault {
  const char* name;
  standin::Misbehaviour fault;
  double seek_to;  // a place the download has not brought
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing case
// instead of the struct's raw bytes.
void PrintTo(const RangeFault& c, std::ostream* out) { *out << c.name; }

class RangeFaultTest : public SeekTest, public testing::WithParamInterface<RangeFault> {};

TEST_P(RangeFaultTest, OnlyThePlaceAskedForIsHeardAndTheCacheFileIsTheServedFile) {
  const RangeFault& c = GetParam();
  music.set_misbehaviour(c.fault);
  music.set_mp3_pace(track(0).rid, kBytesPerSecond * 3);  // the 32 s track takes 11 s
  play_and_hear_start(0);
  seek_seconds(c.seek_to);
  const int right = tone_at(kTones, c.seek_to + 0.2);
  // Once a moment has played from the new place (the old place's last sound
  // gone), every tone heard is the one at the place played, or a moment
  // before it; past the end, the last one's tail.
  std::set<int> wrong;
  const double end = kToneSequenceStepSeconds * static_cast<double>(kTones.size());
  const auto listen = [&] {
    const double at = position_seconds();
    const int heard = heard_now();
    if (heard != 0 && at >= c.seek_to + 0.3) {
      const auto tone_near = [&](double seconds) { return tone_at(kTones, std::min(seconds, end - 0.01)); };
      const bool fits = heard == tone_near(at) || heard == tone_near(at - 0.3);
      if (!fits) wrong.insert(heard);
    }
    return heard;
  };
  EXPECT_TRUE(wait_until([&] { return listen() == right; }, 15s)) << "heard " << heard_now();
  // Heard on to the track's end: nothing past it plays either.
  EXPECT_TRUE(wait_until(
      [&] {
        listen();
        return player::sound_state() == player::SoundState::stopped;
      },
      20s));
  EXPECT_TRUE(wrong.empty()) << "heard " << *wrong.begin() << " Hz where another tone plays";
  const std::vector<std::string> ranges = ranges_asked(track(0));
  EXPECT_GE(ranges.size(), 1u);
  EXPECT_LE(ranges.size(), static_cast<std::size_t>(player::RangeFetcher::kMostFailedRanges))
      << "a failed range is not asked for again and again";
  for (const auto& request : music.requests()) {
    if (request.headers.count("Range") == 0) continue;
    const auto if_range = request.headers.find("If-Range");
    ASSERT_NE(if_range, request.headers.end()) << "a range asks for the file the download brings";
    EXPECT_EQ(if_range->second, music.mp3_etag(track(0).rid));
  }
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }, 15s));
  // The download ended at the seek; once a range was refused it started over, once.
  EXPECT_LE(whole_downloads(track(0)), 2u);
  const std::string kept = read_file(cache_file(0));
  EXPECT_EQ(kept.size(), music.mp3_bytes(track(0).rid).size());
  EXPECT_TRUE(kept == music.mp3_bytes(track(0).rid)) << "the cache file has the served bytes";
  EXPECT_EQ(cached_track_files().size(), 1u);
  // A save copies the cache file once it is noted whole.
  ASSERT_TRUE(save_and_wait());
  EXPECT_TRUE(audio_of(read_file(state.folders.downloads /
                                 player::track_file_name(track(0).name, track(0).artist))) ==
              music.mp3_bytes(track(0).rid))
      << "the saved file is the served file, after its tag";
}

INSTANTIATE_TEST_SUITE_P(
    Field, RangeFaultTest,
    testing::Values(RangeFault{"redirect_carrying_a_content_range",
                               standin::Misbehaviour::range_redirect_with_content_range, 21.0},
                    RangeFault{"changed_file", standin::Misbehaviour::range_changed_file, 21.0},
                    RangeFault{"past_the_end", standin::Misbehaviour::range_past_end, 29.0},
                    RangeFault{"html_page", standin::Misbehaviour::range_html, 21.0},
                    RangeFault{"another_version_of_the_same_length",
                               standin::Misbehaviour::range_other_version, 21.0}),
    [](const testing::TestParamInfo<RangeFault>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmo::testing_support
