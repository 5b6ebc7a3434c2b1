/*
 * Clicks the download button against a local test service, then checks the file on disk, the boxes
 * shown and the failure lines written. The tests of failing transfers first play and save a track
 * normally, clear the recorded boxes, make the service misbehave and click again, so that there is
 * an earlier file to lose. SaveTest supplies the expected path, the expected box and the byte
 * comparison they share.
 */
#include <QPushButton>

#include "app/save/save.h"
#include "playback/player.h"
#include "playback_fixture.h"

namespace velmo::testing_support {
namespace {

class SaveTest : public PlaybackTest {
 protected:
  // Builds the name with the player's own track_file_name, so the tests follow any change to the
  // naming rule.
  std::filesystem::path saved_file(int row) const {
    return state.folders.downloads / player::track_file_name(catalogue()[row].name, catalogue()[row].artist);
  }
  ShownBox confirmation() const {
    return {"温馨提示：",
            "下载成功！保存在" + QString::fromStdString(state.folders.downloads.string()) + "目录下"};
  }
  // Compares content and not mere existence, so a cut or mixed file counts as not saved.
  bool saved_whole(int row) const {
    return read_file(saved_file(row)) == service.mp3_bytes(catalogue()[row].rid);
  }
};

TEST_F(SaveTest, SavesTheServedBytesFetchedAgainAndConfirms) {
  play_and_hear(4);
  // Playing has its own download; letting it finish first means the one further request counted
  // below belongs to the save.
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  const std::size_t downloads_before = mp3_requests(service).size();

  click(state.widgets.bottonDownload);
  EXPECT_TRUE(saved_whole(4));
  EXPECT_EQ(track_files_in(state.folders.downloads).size(), 1u);
  EXPECT_EQ(mp3_requests(service).size(), downloads_before + 1) << "not copied from the cache";
  EXPECT_EQ(boxes, std::vector<ShownBox>{confirmation()});
}

TEST_F(SaveTest, SavingTwiceWhilePausedReplacesTheFileAndConfirmsTwice) {
  play_and_hear(4);
  click(state.widgets.bottonPlay);
  ASSERT_EQ(pause_resume(state), "▶");
  std::ofstream(saved_file(4)) << "an older copy";

  click(state.widgets.bottonDownload);
  EXPECT_TRUE(saved_whole(4));
  click(state.widgets.bottonDownload);
  EXPECT_TRUE(saved_whole(4));
  EXPECT_EQ(track_files_in(state.folders.downloads).size(), 1u);
  EXPECT_EQ(boxes, std::vector<ShownBox>({confirmation(), confirmation()}));
}

TEST_F(SaveTest, EndlessOrDrippingTransfersStopAtTheirLimits) {
  play_and_hear(4);
  click(state.widgets.bottonDownload);
  ASSERT_TRUE(saved_whole(4));
  boxes.clear();
  // Small limits stand in for the real 200 MiB and 10 minutes.
  state.client.save_limits.max_body_bytes = 1024 * 1024;
  // Size and time need separate limits: a body that drips in slowly can stay under 1 MiB for a
  // very long time. Both are lowered after the first save, which runs under the normal ones.
  state.client.save_limits.total_timeout = 2s;
  for (auto misbehaviour : {standin::Misbehaviour::mp3_endless, standin::Misbehaviour::mp3_drip}) {
    service.set_misbehaviour(misbehaviour);
    // Drops the lines of the round before, so exactly one failure line must come from this click.
    output.clear();
    click(state.widgets.bottonDownload);
    const auto failures = output.failure_lines();
    ASSERT_EQ(failures.size(), 1u) << output.failures();
    // rfind with position 0 can match at the very start alone, which makes this a prefix test.
    EXPECT_EQ(failures[0].rfind("velmo-player: save failed: ", 0), 0u) << failures[0];
    EXPECT_TRUE(boxes.empty()) << "no success reported for junk";
    EXPECT_TRUE(saved_whole(4)) << "the earlier file is kept";
    EXPECT_EQ(track_files_in(state.folders.downloads).size(), 1u) << "no partial file";
  }
}

TEST_F(SaveTest, FailedSaveKeepsTheEarlierFileAndShowsNoBox) {
  play_and_hear(4);
  click(state.widgets.bottonDownload);
  ASSERT_TRUE(saved_whole(4));
  boxes.clear();

  for (auto misbehaviour : {standin::Misbehaviour::mp3_not_found, standin::Misbehaviour::mp3_cut_short}) {
    service.set_misbehaviour(misbehaviour);
    output.clear();
    click(state.widgets.bottonDownload);
    const auto failures = output.failure_lines();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("velmo-player: save failed: ", 0), 0u) << failures[0];
    EXPECT_TRUE(saved_whole(4));
    EXPECT_EQ(track_files_in(state.folders.downloads).size(), 1u) << "no partial file";
  }
  // The boxes were cleared before the loop and not within it, so this covers both failures.
  EXPECT_TRUE(boxes.empty());
}

// Here the reason lies in the body itself, so the failure line must name it as well as carry the
// usual prefix.
TEST_F(SaveTest, ABodyThatIsNoMp3KeepsTheEarlierFileAndShowsNoBox) {
  play_and_hear(4);
  click(state.widgets.bottonDownload);
  ASSERT_TRUE(saved_whole(4));
  boxes.clear();

  const struct {
    standin::Misbehaviour misbehaviour;
    const char* why;
  } cases[] = {
      {standin::Misbehaviour::mp3_html_page, "no MP3 frame in it"},
      {standin::Misbehaviour::mp3_empty, "the body is empty"},
      {standin::Misbehaviour::mp3_wav, "no MP3 frame in it"},
  };
  for (const auto& c : cases) {
    service.set_misbehaviour(c.misbehaviour);
    output.clear();
    click(state.widgets.bottonDownload);
    const auto failures = output.failure_lines();
    ASSERT_EQ(failures.size(), 1u) << c.why << "\n" << output.failures();
    EXPECT_EQ(failures[0].rfind("velmo-player: save failed: ", 0), 0u) << failures[0];
    EXPECT_NE(failures[0].find(c.why), std::string::npos) << failures[0];
    EXPECT_TRUE(boxes.empty()) << c.why << ": no success reported for what cannot be played";
    EXPECT_TRUE(saved_whole(4)) << c.why << ": the earlier file is kept";
    EXPECT_EQ(track_files_in(state.folders.downloads).size(), 1u) << c.why << ": no partial file";
  }
}

// With an empty entry the click stops before the downloads folder is made, and the playing track
// is left sounding.
TEST_F(SaveTest, EmptyEntrySavesNothingEvenWhileATrackPlays) {
  play_and_hear(4);
  type_in_entry("");
  click(state.widgets.bottonDownload);
  EXPECT_EQ(now_song(state), "未选中歌曲");
  EXPECT_FALSE(std::filesystem::exists(state.folders.downloads));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(heard_now(), tone_of(4));
}

// With no track chosen the folder is still made, but no request goes out and no box appears.
TEST_F(SaveTest, WithoutATrackOnlyTheFolderIsMade) {
  service.clear_requests();
  click(state.widgets.bottonDownload);
  EXPECT_TRUE(std::filesystem::is_directory(state.folders.downloads));
  EXPECT_TRUE(files_in(state.folders.downloads).empty());
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(boxes.empty());
}

// Uses the real message box instead of the recorded ones, so the title and text are those the user
// would see.
TEST_F(SaveTest, RealConfirmationBoxNamesTheFolder) {
  play_and_hear(4);
  EXPECT_EQ(click_and_accept_real_box(state.widgets.bottonDownload), confirmation());
}

}  // namespace
}  // namespace velmo::testing_support
