#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <memory>
#include <optional>
#include <thread>

#include "app/core/settings_keeper.h"
#include "app/rows/row_menu.h"
#include "app/save/save.h"
#include "app/save/save_cover.h"
#include "app/save/save_indicator.h"
#include "app/save/save_settings.h"
#include "expected_requests.h"
#include "net/partial_file.h"
#include "playback/mp3_tags.h"
#include "playback/player.h"
#include "playback_fixture.h"
#include "service/lrc.h"
#include "support/paths.h"

// Qt D-Bus hands messages to its bus thread under Qt's own futex-based locks,
// which ThreadSanitizer cannot follow (app/core/gui_thread.h): the launcher's
// test runs in the other builds.
#if defined(VELMO_WITH_MPRIS) && !defined(__SANITIZE_THREAD__)
#define VELMO_WATCH_LAUNCHER
#include <QDBusConnection>
#include <regex>

#include "app/save/launcher_entry.h"
#include "child_process.h"
#include "session_bus.h"
#endif

namespace velmo::testing_support {
namespace {

// The helpers that take a row use it as an index into the catalogue. They fit a row of the list
// only while the list shows those tracks in catalogue order, so a test that searches for something
// else must find its expected values another way.
class SaveTest : public PlaybackTest {
 protected:
  // Holds for the default name template. Tests that choose a template with folders build the path
  // themselves.
  std::filesystem::path saved_file(int row) const {
    return state.folders.downloads / player::track_file_name(catalogue()[row].name, catalogue()[row].artist);
  }
  std::string saved_name(int row) const { return saved_file(row).filename().string(); }
  // The box of one track saved, whose file's frames have `kbps`.
  ShownBox confirmation(int kbps = 128) const {
    // The bitrate is filled in before the folder is appended, so a percent sign in the folder's
    // path cannot be taken for a placeholder.
    return {"温馨提示：", QString("下载成功（%1k）！保存在").arg(kbps) +
                              QString::fromStdString(state.folders.downloads.string()) + "目录下"};
  }
  // The search that reads the levels on offer, and the look-ups that take `br`.
  void use_client_interfaces() {
    ServiceClient client(ServiceSettings{service.host(), "K8TWQ2MXVHA", "周杰伦", ServiceApi::client});
    // A new client would start with limits of its own, so those in force are carried over before
    // the old client is replaced.
    client.request_limits = state.client.request_limits;
    client.save_limits = state.client.save_limits;
    state.client = std::move(client);
  }
  // The level the last look-up asked for: its "br", empty when it sent none.
  std::string last_level_asked() const {
    // One copy is kept for the whole walk, since both reverse iterators must belong to the same
    // vector.
    const std::vector<standin::RecordedRequest> requests = service.requests();
    for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
      // Going back from the newest request, the first look-up met decides, even when it has no
      // level. Other requests, such as the MP3 download that follows a look-up, are passed over.
      if (request->path != "/anti.s" && request->path != "/url") continue;
      const std::size_t at = request->query.find("br=");
      if (at == std::string::npos) return "";
      // In "a=1&br=320kmp3&c=2", `at` is 4 and the next "&" is at 14, so 14 - 4 - 3 = 7 characters
      // are taken from position 7. When "br" comes last, the search gives npos and substr stops at
      // the end of the query.
      return request->query.substr(at + 3, request->query.find('&', at) - at - 3);
    }
    return "";
  }
  // The file holds the track's MP3 as served, after the tag the save wrote.
  bool saved_whole(int row) const {
    return audio_of(read_file(saved_file(row))) == service.mp3_bytes(catalogue()[row].rid);
  }
  player::Mp3Tags saved_tags(int row) const { return player::read_mp3_tags(read_file(saved_file(row))); }
  ShownBox confirmation_without_cover() const {
    ShownBox box = confirmation();
    box.message += "（未能加入封面）";
    return box;
  }
  // A click on the first row, Ctrl-clicks on the others, as a listener
  // picks several.
  void select_rows(const std::vector<int>& picked) {
    QListWidget* list = state.widgets.text;
    for (std::size_t i = 0; i < picked.size(); ++i) {
      // The item's rectangle is in the viewport's coordinates, so the click has to go to the
      // viewport and not to the list itself.
      const QPoint centre = list->visualItemRect(list->item(picked[i])).center();
      // The plain first click drops the earlier selection and the Ctrl-clicks add to it. Ctrl
      // toggles, so a row given twice would end up unselected. The order of `picked` matters too:
      // the last row clicked becomes the current one.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, i == 0 ? Qt::NoModifier : Qt::ControlModifier,
                        centre);
    }
  }
  // The menu's entries, as the list's context menu shows them now.
  QStringList menu_entries() {
    // The menu is built without a parent, so the pointer here must free it. It is built anew on
    // each call, which lets the entries follow the state of the moment.
    const std::unique_ptr<QMenu> menu(row_menu(state, nullptr));
    QStringList texts;
    // A separator has an empty text, so it appears as "" in the lists compared.
    for (const QAction* action : menu->actions()) texts << action->text();
    return texts;
  }
  void choose_from_menu(const QString& entry) {
    const std::unique_ptr<QMenu> menu(row_menu(state, nullptr));
    for (QAction* action : menu->actions()) {
      // Returns at once, so the loop does not go on over a menu whose action has just run.
      if (action->text() == entry) return action->trigger();
    }
    // Without this, a renamed entry would do nothing here and the test would fail later for a less
    // obvious reason.
    ADD_FAILURE() << "no menu entry " << entry.toStdString();
  }
  void pace(int row, std::size_t bytes_per_second) {
    // By the times the tests note, a track has some 64,000 bytes: 8000 a second takes eight
    // seconds, 16000 four and 32000 two. Pick a pace that leaves room for what the test does
    // meanwhile.
    service.set_mp3_pace(catalogue()[row].rid, bytes_per_second);
  }
  QProgressBar* indicator() const { return state.save.indicator; }
};

TEST(SaveCover, TheLargerSizeIsAskedForAndOnlyOfTheHostsThePlayerMayAsk) {
  const std::string kuwo = "https://img1.kuwo.cn/star/albumcover/";
  // The size is replaced only where it is a whole path segment: "/120/" becomes "/500/", while the
  // "120" of "120.jpg" is part of a file name and stays.
  EXPECT_EQ(large_cover_address(kuwo + "120/s3s94/93/211513640.jpg"), kuwo + "500/s3s94/93/211513640.jpg");
  EXPECT_EQ(large_cover_address("http://127.0.0.1:8/pic/120.jpg"), "http://127.0.0.1:8/pic/120.jpg")
      << "only a size segment of its own";
  const ServiceSettings public_hosts = default_settings();
  ServiceSettings by_hand = public_hosts;
  by_hand.host = "127.0.0.1:8";
  by_hand.public_hosts = false;
  const struct {
    std::string address;
    bool publicly, by_hand;
  } cases[] = {
      {kuwo + "500/a.jpg", true, false},
      {"http://127.0.0.1:8/pic/5.jpg", true, true},
      {"http://127.0.0.1:80/pic/5.jpg", true, false},
      {"file:///etc/passwd", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(may_ask(c.address, public_hosts), c.publicly) << c.address;
    EXPECT_EQ(may_ask(c.address, by_hand), c.by_hand) << c.address;
  }
}

TEST(SaveProgressText, TellsTheRowTheShareAndTheBytesInUnitsThatMove) {
  const struct {
    // In order: the row, the number of rows, the bytes so far and the bytes in total, where 0
    // stands for a length not announced.
    SaveProgress progress;
    const char* text;
  } cases[] = {
      {{1, 1, 1'800'000, 4'100'000}, "43% · 1.8/4.1 MB"},
      {{2, 5, 1'800'000, 4'100'000}, "2/5 · 43% · 1.8/4.1 MB"},
      {{1, 1, 39'000, 100'000}, "39% · 39/100 KB"},
      {{1, 1, 2'500'000, 0}, "… · 2.5 MB"},  // no length announced
      {{1, 1, 0, 0}, "… · 0 KB"},
  };
  // The share is cut, not rounded: 1.8 of 4.1 million is 43.9 % and shows as 43%. Units are
  // decimal, the total picks between KB and MB, and the row count appears only when there is more
  // than one row.
  for (const auto& c : cases) EXPECT_EQ(progress_text(c.progress).toStdString(), c.text);
}

TEST_F(SaveTest, AWholeTrackInTheCacheIsCopiedAndAnyOtherDownloaded) {
  const auto play_whole = [this](int row) {
    // Hearing the track is not enough, since it sounds before it has fully arrived. Only once no
    // worker is left is the cached file whole and fit to be copied.
    play_and_hear(row);
    ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  };
  const struct {
    const char* what;
    int row;
    std::function<void()> before;
    std::size_t mp3_requests;
  } cases[] = {
      {"the current track, arrived whole: copied", 4, [&] { play_whole(4); }, 0},
      {"a row played whole before another: copied", 5,
       [&] {
         // Row 12 is played after row 5, so row 5 is no longer the current track and the copy has
         // to come from the cache by the row's own track.
         play_whole(5);
         play_whole(12);
         select_rows({5});
       },
       0},
      {"never played: looked up and downloaded", 6, [this] { select_rows({6}); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.before();
    // Cleared after the preparation, so that the downloads made for playing are not counted as the
    // save's.
    service.clear_requests();
    boxes.clear();

    ASSERT_TRUE(save_and_wait());
    EXPECT_TRUE(saved_whole(c.row));
    EXPECT_EQ(mp3_requests(service).size(), c.mp3_requests);
    if (c.mp3_requests == 0) {
      // Stricter than the count above: a copy must not even look the track up.
      EXPECT_TRUE(track_requests(service).empty()) << "no request for the track";
    }
    EXPECT_EQ(boxes, std::vector<ShownBox>{confirmation()});
    EXPECT_TRUE(output.failures().empty()) << output.failures();
  }
}

TEST_F(SaveTest, ASaveNeverReplacesAnotherFileAndTheSameTrackAgainIsToldSavedAlready) {
  // Row 4 is made the current track and then paused, so the saves below take it without a row
  // being picked.
  play_and_hear(4);
  click(state.widgets.bottonPlay);
  ASSERT_EQ(pause_resume(state), "▶");
  std::filesystem::create_directories(state.folders.downloads);
  std::ofstream(saved_file(4)) << "the listener's own file";
  // The name a save falls back to when the plain one is taken: the same name with " (2)" before
  // the extension.
  const std::filesystem::path numbered = net::numbered_name(saved_file(4), 2);

  ASSERT_TRUE(save_and_wait());
  // The plain name holds a file that is not this track, so the first save must leave it alone and
  // write beside it.
  EXPECT_EQ(read_file(saved_file(4)), "the listener's own file") << "kept";
  EXPECT_EQ(audio_of(read_file(numbered)), service.mp3_bytes(catalogue()[4].rid));
  // The second save must recognise its track under the numbered name, although the plain name is
  // still held by a stranger. If it looked only at the plain name, it would write a third file.
  ASSERT_TRUE(save_and_wait());
  EXPECT_EQ(track_files_in(state.folders.downloads),
            (std::set<std::string>{saved_name(4), numbered.filename().string()}))
      << "no third copy";
  EXPECT_EQ(boxes,
            std::vector<ShownBox>(
                {confirmation(),
                 {"温馨提示：", "已经下载过了！保存在" +
                                    QString::fromStdString(state.folders.downloads.string()) + "目录下"}}));
}

TEST_F(SaveTest, ASavedFileCarriesItsTitleArtistAlbumCoverLyricsAndId) {
  const standin::CatalogueTrack& track = catalogue()[6];
  select_rows({6});
  ASSERT_TRUE(save_and_wait());
  const std::string bytes = read_file(saved_file(6));
  EXPECT_TRUE(bytes.starts_with(std::string("ID3\x04", 4))) << "ID3v2.4";
  const player::Mp3Tags tags = player::read_mp3_tags(bytes);
  EXPECT_EQ(tags.title, track.name);
  EXPECT_EQ(tags.artist, track.artist);
  EXPECT_EQ(tags.album, track.album);
  EXPECT_EQ(tags.track_id, std::to_string(track.rid));
  // Compared byte for byte, so a cover that was re-encoded or cut short on its way into the tag
  // would fail.
  EXPECT_EQ(tags.cover, standin::cover_bytes(track.rid));
  EXPECT_EQ(tags.cover_type, "image/jpeg");
  // The lyrics' words in the order sung, a translation under its line, the
  // service's references decoded, no times.
  EXPECT_NE(tags.lyrics.find("第一句 " + track.name + "\nThe first line\n第二句\n第三句 & 尾声\n"),
            std::string::npos)
      << tags.lyrics;
  EXPECT_EQ(tags.lyrics.find('['), std::string::npos) << tags.lyrics;
  // replace_extension changes the path in place, so it works on a copy of the MP3's path.
  std::filesystem::path lrc = saved_file(6);
  EXPECT_TRUE(std::filesystem::exists(lrc.replace_extension(".lrc"))) << "the lyrics beside it too";
  EXPECT_TRUE(saved_whole(6));
  EXPECT_EQ(boxes, std::vector<ShownBox>{confirmation()});
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(SaveTest, EachPartBesideTheMp3IsASettingOfItsOwn) {
  const struct {
    const char* key;
    bool lrc_beside, cover_inside, lyrics_inside;
  } cases[] = {
      {"save/lyrics_beside", false, true, true},
      {"save/cover_inside", true, false, true},
      {"save/lyrics_inside", true, true, false},
  };
  select_rows({6});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    // Removed so that the next save writes the file afresh with the settings of this case;
    // otherwise it would find the track there already.
    std::filesystem::remove_all(state.folders.downloads);
    // Switches off the one key under test and switches the other two on, which also undoes the
    // case before.
    for (const char* key : {"save/lyrics_beside", "save/cover_inside", "save/lyrics_inside"})
      keep_setting_value(state, key, QString(key) != c.key);
    ASSERT_TRUE(save_and_wait());
    const player::Mp3Tags tags = saved_tags(6);
    EXPECT_EQ(tags.track_id, std::to_string(catalogue()[6].rid)) << "always tagged";
    std::filesystem::path lrc = saved_file(6);
    EXPECT_EQ(std::filesystem::exists(lrc.replace_extension(".lrc")), c.lrc_beside);
    EXPECT_EQ(!tags.cover.empty(), c.cover_inside);
    EXPECT_EQ(!tags.lyrics.empty(), c.lyrics_inside);
  }
}

TEST_F(SaveTest, ACoverThatIsNoPictureLeavesTheFileWithoutOneAndTheBoxSaysSo) {
  select_rows({6});
  // These pass as a cover request that was answered, but with a page, something too large or
  // something that is no picture. The MP3 itself is served as usual.
  for (const auto misbehaviour : {standin::Misbehaviour::cover_html_page, standin::Misbehaviour::cover_huge,
                                  standin::Misbehaviour::cover_not_picture}) {
    SCOPED_TRACE(static_cast<int>(misbehaviour));
    std::filesystem::remove_all(state.folders.downloads);
    boxes.clear();
    output.clear();
    service.set_misbehaviour(misbehaviour);
    ASSERT_TRUE(save_and_wait());
    EXPECT_TRUE(saved_whole(6));
    const player::Mp3Tags tags = saved_tags(6);
    EXPECT_TRUE(tags.cover.empty());
    EXPECT_EQ(tags.track_id, std::to_string(catalogue()[6].rid)) << "tagged all the same";
    // A missing cover is told in the box only. The save still counts as done, so no failure line
    // may appear.
    EXPECT_EQ(boxes, std::vector<ShownBox>{confirmation_without_cover()});
    EXPECT_TRUE(output.failures().empty()) << output.failures();
  }
}

TEST_F(SaveTest, TheSameTrackIsKnownByItsIdTagAndAnotherUnderItsNameGivesWay) {
  const std::string rid = std::to_string(catalogue()[6].rid);
  select_rows({6});
  ASSERT_TRUE(save_and_wait());
  // The listener retitles the file: its bytes are others now, its id stays.
  player::Mp3Tags retitled = saved_tags(6);
  // A new title makes the file differ from what the save wrote, so neither a comparison of bytes
  // nor one of titles could recognise it. Only the id in the tag still matches.
  retitled.title = "我的最爱";
  player::write_mp3_tags(saved_file(6), retitled);
  const std::string retitled_bytes = read_file(saved_file(6));
  ASSERT_TRUE(save_and_wait());
  EXPECT_EQ(read_file(saved_file(6)), retitled_bytes) << "kept as the listener made it";
  EXPECT_EQ(track_files_in(state.folders.downloads), std::set<std::string>{saved_name(6)});
  // Another track's file under the same name.
  player::Mp3Tags other = retitled;
  // A different id under the same file name: the file now counts as another track, so the next
  // save must take a numbered name instead of reporting the track as saved.
  other.track_id = "1" + rid;
  player::write_mp3_tags(saved_file(6), other);
  ASSERT_TRUE(save_and_wait());
  const std::filesystem::path numbered = net::numbered_name(saved_file(6), 2);
  EXPECT_EQ(track_files_in(state.folders.downloads),
            (std::set<std::string>{saved_name(6), numbered.filename().string()}));
  EXPECT_EQ(player::track_id_of(numbered), rid);
  EXPECT_EQ(player::track_id_of(saved_file(6)), "1" + rid) << "the other track's file is kept";
  const ShownBox already{
      "温馨提示：",
      "已经下载过了！保存在" + QString::fromStdString(state.folders.downloads.string()) + "目录下"};
  EXPECT_EQ(boxes, std::vector<ShownBox>({confirmation(), already, confirmation()}));
}

TEST_F(SaveTest, TracksWhoseNamesFallTogetherAreAllSaved) {
  // The same song twice under two ids, and four titles that one name
  // stands for once the characters a file name may not hold are replaced.
  const char* const tones[] = {"tone-262.mp3", "tone-392.mp3", "tone-523.mp3",
                               "tone-659.mp3", "tone-784.mp3", "tone-988.mp3"};
  // The four last titles all become "a_b" as file names, so the six tracks share two names, and
  // both groups must be told apart by id. A different tone for each track makes a lost one show
  // up.
  const std::pair<const char*, const char*> titles[] = {{"重名", "同名歌手"}, {"重名", "同名歌手"},
                                                        {"a/b", "同名歌手"},  {"a_b", "同名歌手"},
                                                        {"a:b", "同名歌手"},  {"a?b", "同名歌手"}};
  std::vector<standin::CatalogueTrack> tracks;
  for (std::size_t i = 0; i < std::size(titles); ++i) {
    tracks.push_back(
        {901 + static_cast<std::int64_t>(i), titles[i].first, titles[i].second, "同名", 4, tones[i]});
  }
  // A service with a catalogue of its own replaces the fixture's for this test, so the helpers
  // that index the usual catalogue do not apply from here on.
  standin::StandIn alike(tracks);
  point_client_at(alike.host());
  search("同名歌手");
  ASSERT_EQ(rows().size(), 6);
  select_rows({0, 1, 2, 3, 4, 5});
  ASSERT_TRUE(save_and_wait());
  EXPECT_EQ(boxes, std::vector<ShownBox>({{"温馨提示：", "下载完成：6 首成功，0 首失败"}}));
  // Audio is compared as a set, whichever numbered name a track received. Had one file replaced
  // another, the set would hold fewer than the six bodies served.
  std::set<std::string> bodies;
  for (const std::string& name : track_files_in(state.folders.downloads))
    bodies.insert(audio_of(read_file(state.folders.downloads / name)));
  std::set<std::string> served;
  for (const auto& track : tracks) served.insert(alike.mp3_bytes(track.rid));
  EXPECT_EQ(bodies, served) << "every track in a file of its own";
}

TEST_F(SaveTest, ATemplateWithFoldersSavesTheTrackAndItsLyricsThereAndKnowsItSavedAlready) {
  // An empty answer means the template was accepted; a value means it was refused. The second call
  // must leave the first template in force, which the folder checked below proves.
  ASSERT_EQ(choose_name_template(state, "{artist}/{album}/{title}"), std::nullopt);
  EXPECT_NE(choose_name_template(state, "../{title}"), std::nullopt) << "refused, and nothing changes";
  select_rows({0});
  ASSERT_TRUE(save_and_wait());
  // The same row once more: the track must be found in its artist and album folder, not just at
  // the top of the downloads folder.
  ASSERT_TRUE(save_and_wait());
  const std::filesystem::path folder =
      state.folders.downloads / path_from_utf8(catalogue()[0].artist) / path_from_utf8(catalogue()[0].album);
  // Lists the lyrics as well as the MP3, so a second copy of either would show.
  EXPECT_EQ(files_in(folder), (std::set<std::string>{"晴天.mp3", "晴天.lrc"})) << "no second copy";
  EXPECT_EQ(audio_of(read_file(folder / path_from_utf8("晴天.mp3"))), service.mp3_bytes(catalogue()[0].rid));
  EXPECT_NE(read_file(folder / path_from_utf8("晴天.lrc")).find("晴天"), std::string::npos);
  EXPECT_EQ(boxes,
            std::vector<ShownBox>(
                {confirmation(),
                 {"温馨提示：", "已经下载过了！保存在" +
                                    QString::fromStdString(state.folders.downloads.string()) + "目录下"}}));
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(SaveTest, TwoSavesAtOnceToOneNameInAFolderKeepBothTracksWithTheirLyrics) {
  // 晴天 and 东风破 are both of 叶惠美: "{artist}/{album}" names both alike.
  const int rows[] = {0, 10};
  std::vector<SaveJob> jobs;
  for (const int row : rows) {
    const standin::CatalogueTrack& track = catalogue()[row];
    pace(row, 40000);  // both transfers under way together for a second
    SaveItem item{TrackId::number(std::to_string(track.rid)), track.name, track.artist, {}, {}, track.album};
    // Each job has a queue of its own, so the two runs know nothing of each other and meet only in
    // the folder. In the window, rows saved meanwhile would join the save already running.
    jobs.push_back({std::make_shared<SaveQueue>(std::vector<SaveItem>{item}), state.client,
                    state.folders.downloads, state.folders.playback_cache, state.client.save_limits,
                    state.diagnostics, "{artist}/{album}", kBestBitrate, SaveChoices{}});
  }
  const std::atomic<bool> cancel{false};
  SaveTally tallies[2];
  {
    // Each thread writes its own tally, and the jthreads join at the end of the block, so the
    // tallies and files are read only after both runs have ended.
    std::jthread first([&] { tallies[0] = run_saves(jobs[0], cancel, [](const SaveProgress&) {}); });
    std::jthread second([&] { tallies[1] = run_saves(jobs[1], cancel, [](const SaveProgress&) {}); });
  }
  EXPECT_EQ(tallies[0].saved + tallies[1].saved, 2);
  const std::filesystem::path folder = state.folders.downloads / path_from_utf8("周杰伦");
  // The template's last part is the file name, so "{artist}/{album}" gives one folder for the
  // artist with files named after the album.
  EXPECT_EQ(files_in(folder),
            (std::set<std::string>{"叶惠美.mp3", "叶惠美.lrc", "叶惠美 (2).mp3", "叶惠美 (2).lrc"}));
  for (const char* base : {"叶惠美", "叶惠美 (2)"}) {
    const std::string bytes = audio_of(read_file(folder / path_from_utf8(std::string(base) + ".mp3")));
    // Which track gets the plain name depends on which run is first, so the audio tells whose file
    // this is. The lyrics with the same base name must then belong to that track, or the pairs
    // were mixed up.
    const int row = bytes == service.mp3_bytes(catalogue()[0].rid) ? 0 : 10;
    EXPECT_EQ(bytes, service.mp3_bytes(catalogue()[row].rid)) << base;
    EXPECT_NE(read_file(folder / path_from_utf8(std::string(base) + ".lrc")).find(catalogue()[row].name),
              std::string::npos)
        << base << ": the lyrics beside are its track's";
  }
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(SaveTest, ASaveAsksForTheLevelChosenOrTheBestBelowAndTellsTheBitrateThatArrived) {
  // The levels on offer are needed here: without them a save could not step down from 192 to 128
  // for a track that offers only 320 and 128.
  use_client_interfaces();
  const struct {
    const char* keyword;  // finds one row
    int level;            // the save's setting
    const char* asked;
    int arrived;
  } cases[] =
      {
          {"江南", 320, "320kmp3", 320},       {"江南", 192, "128kmp3", 128},
          {"江南", 128, "128kmp3", 128},       {"光年之外", 320, "128kmp3", 128},
          {"可惜没如果", 320, "320kmp3", 128},  // it offers 320k but serves 128k
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keyword) + " at " + std::to_string(c.level));
    ASSERT_TRUE(choose_save_bitrate(state, c.level));
    search(c.keyword);
    ASSERT_EQ(rows().size(), 1);
    select_rows({0});
    // Several cases save the same track, so the earlier file has to go for the confirmation box to
    // appear again.
    std::filesystem::remove_all(state.folders.downloads);
    boxes.clear();
    ASSERT_TRUE(save_and_wait());
    EXPECT_EQ(last_level_asked(), c.asked);
    // The box tells the bitrate of the audio that arrived, not the level asked for. The last case
    // asks for 320 and must report 128.
    EXPECT_EQ(boxes, std::vector<ShownBox>{confirmation(c.arrived)});
  }
  // Playing asks what it always asked; the row tells what is on offer.
  search("林俊杰");
  EXPECT_EQ(state.widgets.text->item(0)->toolTip(), "可选音质：320k、128k");
  double_click_row(0);
  ASSERT_TRUE(wait_until([this] { return !mp3_requests(service).empty() && !last_level_asked().empty(); }));
  // The last case left the save setting at 320, so 128 here shows that playing does not follow it.
  EXPECT_EQ(last_level_asked(), "128kmp3");
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(SaveTest, EndlessOrDrippingTransfersStopAtTheirLimits) {
  select_rows({4});
  // Makes the earlier file that the failing saves below must leave untouched.
  ASSERT_TRUE(save_and_wait());
  ASSERT_TRUE(saved_whole(4));
  boxes.clear();
  // Small limits stand in for the real 200 MiB and 10 minutes.
  state.client.save_limits.max_body_bytes = 1024 * 1024;
  // The size limit ends the transfer that never stops, and the time limit the one that drips too
  // slowly ever to reach that size.
  state.client.save_limits.total_timeout = 2s;
  for (auto misbehaviour : {standin::Misbehaviour::mp3_endless, standin::Misbehaviour::mp3_drip}) {
    // Row 4 was never played, so it is not in the cache and a repeated save goes to the service,
    // where it meets the bad transfer although its file is already there.
    service.set_misbehaviour(misbehaviour);
    output.clear();
    ASSERT_TRUE(save_and_wait());
    const auto failures = output.failure_lines();
    // One line for a failed save, whatever its cause; more would mean it was reported twice.
    ASSERT_EQ(failures.size(), 1u) << output.failures();
    EXPECT_EQ(failures[0].rfind("velmo-player: save failed: ", 0), 0u) << failures[0];
    EXPECT_TRUE(boxes.empty()) << "no success reported for junk";
    EXPECT_TRUE(saved_whole(4)) << "the earlier file is kept";
    EXPECT_EQ(track_files_in(state.folders.downloads).size(), 1u) << "no partial file";
  }
}

TEST_F(SaveTest, FailedSaveKeepsTheEarlierFileAndShowsNoBox) {
  select_rows({4});
  ASSERT_TRUE(save_and_wait());
  ASSERT_TRUE(saved_whole(4));
  boxes.clear();

  // One answer has no track at all and the other breaks off part-way, so the second has written
  // something that must be removed again.
  for (auto misbehaviour : {standin::Misbehaviour::mp3_not_found, standin::Misbehaviour::mp3_cut_short}) {
    service.set_misbehaviour(misbehaviour);
    output.clear();
    ASSERT_TRUE(save_and_wait());
    const auto failures = output.failure_lines();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].rfind("velmo-player: save failed: ", 0), 0u) << failures[0];
    EXPECT_TRUE(saved_whole(4));
    EXPECT_EQ(track_files_in(state.folders.downloads).size(), 1u) << "no partial file";
  }
  // Boxes are not cleared inside the loop, so this one check covers both failures.
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SaveTest, ABodyThatIsNoMp3KeepsTheEarlierFileAndShowsNoBox) {
  select_rows({4});
  ASSERT_TRUE(save_and_wait());
  ASSERT_TRUE(saved_whole(4));
  boxes.clear();

  // These transfers end without an error, so only a look at the body can refuse them. A WAV is
  // sound too, but it has no MP3 frame and fails for the same reason as a web page.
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
    ASSERT_TRUE(save_and_wait());
    const auto failures = output.failure_lines();
    ASSERT_EQ(failures.size(), 1u) << c.why << "\n" << output.failures();
    EXPECT_EQ(failures[0].rfind("velmo-player: save failed: ", 0), 0u) << failures[0];
    EXPECT_NE(failures[0].find(c.why), std::string::npos) << failures[0];
    EXPECT_TRUE(boxes.empty()) << c.why << ": no success reported for what cannot be played";
    EXPECT_TRUE(saved_whole(4)) << c.why << ": the earlier file is kept";
    EXPECT_EQ(track_files_in(state.folders.downloads).size(), 1u) << c.why << ": no partial file";
  }
}

TEST_F(SaveTest, AnExpiredAddressIsLookedUpOnceMoreAndTheSaveGoesOn) {
  play_and_hear(4);
  ASSERT_TRUE(wait_until([] { return player::live_workers() == 0; }));
  // Not whole in the cache any more: the save must download it, from the
  // address the choice looked up, which carries no signature: it has expired.
  std::filesystem::remove(cache_file(4));
  const std::int64_t rid = catalogue()[4].rid;
  // Set after the track was played, so the address the player already holds is the one that no
  // longer works, while a fresh look-up gives one that does.
  service.set_address_lifetime(std::chrono::minutes(10));
  service.clear_requests();
  output.clear();

  ASSERT_TRUE(save_and_wait());
  EXPECT_TRUE(saved_whole(4));
  std::vector<std::string> asked;
  for (const auto& request : track_requests(service)) asked.push_back(request.path);
  const std::string mp3 = "/mp3/" + std::to_string(rid) + ".mp3";
  // The old address is tried and refused, one look-up follows, then the fresh address is fetched.
  // A second "/url" would mean that the retry is not limited to one.
  EXPECT_EQ(asked, std::vector<std::string>({mp3, "/url", mp3}));
  EXPECT_NE(output.diagnostics().find(service.mp3_url(rid) + "?issued="), std::string::npos)
      << "the fresh address, written: " << output.diagnostics();
  // The refusal of the old address was overcome, so it must not be reported as a failed save.
  EXPECT_TRUE(output.failures().empty()) << output.failures();
  EXPECT_EQ(boxes, std::vector<ShownBox>{confirmation()});
}

TEST_F(SaveTest, ABatchGoesOnPastAFailedRowAndEndsInOneBox) {
  // Cuts only this track's body, after 1000 bytes, so rows 1 and 3 arrive whole. A misbehaviour
  // set for the service as a whole would spoil them too.
  service.set_mp3_cut_after(catalogue()[2].rid, 1000);
  // Picked out of order on purpose: the requests at the end must show 1, 2, 3. The failing row is
  // thus in the middle, and row 3 proves that the batch went on after it.
  select_rows({3, 1, 2});
  ASSERT_TRUE(save_and_wait());
  EXPECT_TRUE(saved_whole(1));
  EXPECT_TRUE(saved_whole(3));
  EXPECT_EQ(track_files_in(state.folders.downloads), std::set<std::string>({saved_name(1), saved_name(3)}));
  const auto failures = output.failure_lines();
  ASSERT_EQ(failures.size(), 1u) << output.failures();
  EXPECT_EQ(failures[0].rfind("velmo-player: save failed: ", 0), 0u) << failures[0];
  EXPECT_EQ(boxes, std::vector<ShownBox>({{"温馨提示：", "下载完成：2 首成功，1 首失败"}}));
  // In the list's order, one at a time.
  std::vector<std::string> downloaded;
  for (const auto& request : mp3_requests(service)) downloaded.push_back(request.path);
  EXPECT_EQ(downloaded, std::vector<std::string>({"/mp3/" + std::to_string(catalogue()[1].rid) + ".mp3",
                                                  "/mp3/" + std::to_string(catalogue()[2].rid) + ".mp3",
                                                  "/mp3/" + std::to_string(catalogue()[3].rid) + ".mp3"}));
}

TEST_F(SaveTest, RowsSavedDuringASaveJoinItAndItsProgressCountsThem) {
  pace(2, 32000);  // some two seconds
  select_rows({1, 2});
  click(state.widgets.bottonDownload);
  ASSERT_TRUE(wait_until([this] {
    // Bytes of the second row have arrived, so the first is finished and the save is certain to be
    // still running when row 5 is added.
    return state.save.progress && state.save.progress->row == 2 && state.save.progress->bytes > 0;
  }));
  select_rows({5});
  click(state.widgets.bottonDownload);
  // Read straight after the click, without a wait: the total goes from 2 to 3 as the row joins,
  // not when its turn comes.
  EXPECT_TRUE(indicator()->text().startsWith("2/3 · ")) << indicator()->text().toStdString();
  ASSERT_TRUE(wait_until([this] { return !save_under_way(state); }, 20s));
  EXPECT_TRUE(saved_whole(1));
  EXPECT_TRUE(saved_whole(2));
  EXPECT_TRUE(saved_whole(5));
  // The count covers the rows of both clicks. A separate save for row 5 would have shown a box of
  // its own.
  EXPECT_EQ(boxes, std::vector<ShownBox>({{"温馨提示：", "下载完成：3 首成功，0 首失败"}}))
      << "one box for all";
  EXPECT_TRUE(output.failures().empty()) << output.failures();
}

TEST_F(SaveTest, ACancelDuringTheSecondRowLeavesNoPartFileAndKeepsTheFirst) {
  const struct {
    const char* way;
    std::function<void()> cancel;
  } ways[] = {
      {"Esc", [this] { QTest::keyClick(state.widgets.text, Qt::Key_Escape); }},
      {"menu", [this] { choose_from_menu("取消下载"); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    // On the second pass row 1 must be saved anew, so nothing of the first pass may remain.
    std::filesystem::remove_all(state.folders.downloads);
    boxes.clear();
    output.clear();
    pace(2, 8000);  // eight seconds: the cancel comes well before its end
    // Row 3 is still waiting when the cancel comes, so the test also shows that a cancel ends the
    // whole batch and not just the row in transfer.
    select_rows({1, 2, 3});
    click(state.widgets.bottonDownload);
    ASSERT_TRUE(wait_until([this] {
      return state.save.progress && state.save.progress->row == 2 && state.save.progress->bytes > 0;
    }));
    EXPECT_TRUE(indicator()->isVisible());
    EXPECT_TRUE(indicator()->text().startsWith("2/3 · ")) << indicator()->text().toStdString();
    EXPECT_TRUE(menu_entries().contains("取消下载"));
    way.cancel();
    ASSERT_TRUE(wait_until([this] { return !save_under_way(state); }));
    // Lists the whole folder and not just the tracks, so a partial file or the lyrics of row 2
    // would show up here.
    EXPECT_EQ(files_in(state.folders.downloads),
              (std::set<std::string>{saved_name(1),
                                     player::lyrics_file_name(catalogue()[1].name, catalogue()[1].artist)}))
        << "the first row and its lyrics";
    EXPECT_TRUE(saved_whole(1));
    EXPECT_TRUE(boxes.empty()) << "the listener asked for it";
    // A cancel is no failure: it leaves neither a box nor a failure line.
    EXPECT_TRUE(output.failures().empty()) << output.failures();
    EXPECT_FALSE(indicator()->isVisible());
    EXPECT_FALSE(menu_entries().contains("取消下载"));
  }
}

TEST_F(SaveTest, AFolderThatGoesDuringTheSaveIsNamedGoneAndKeepsNoPartFile) {
  // Lies inside the test's home, so the rename stays within one file system and takes the partial
  // file along.
  const std::filesystem::path aside = home / "moved aside";
  const struct {
    const char* what;
    std::function<void()> take_away;
  } ways[] = {
      {"moved aside", [&] { std::filesystem::rename(state.folders.downloads, aside); }},
      {"removed", [&] { std::filesystem::remove_all(state.folders.downloads); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    output.clear();
    pace(6, 16000);  // some four seconds: the folder goes well before the end
    select_rows({6});
    click(state.widgets.bottonDownload);
    // Waits for the first bytes, so the transfer has begun when its folder is taken away.
    ASSERT_TRUE(wait_until([this] { return state.save.progress && state.save.progress->bytes > 0; }));
    way.take_away();
    ASSERT_TRUE(wait_until([this] { return !save_under_way(state); }));
    const auto failures = output.failure_lines();
    ASSERT_EQ(failures.size(), 1u) << output.failures();
    // The message names the folder the save was meant for, not the place it was moved to.
    EXPECT_NE(failures[0].find("the folder " + state.folders.downloads.string() + " is gone"),
              std::string::npos)
        << failures[0];
    EXPECT_TRUE(boxes.empty());
    // After the move, the partial file lies under the folder's new name and must be removed there
    // all the same. After a removal, `aside` does not exist, and files_in has to report that as
    // empty.
    EXPECT_TRUE(files_in(aside).empty()) << "no partial file left where the folder went";
    std::filesystem::remove_all(aside);
  }
}

TEST_F(SaveTest, TheProgressFollowsTheTransferAndGoesAtItsEnd) {
  std::vector<std::optional<SaveProgress>> told;
  // Records what is told in order, so the whole course can be checked after the save, including
  // steps too short to catch by polling.
  state.save.progress_told.push_back([&told](const std::optional<SaveProgress>& at) { told.push_back(at); });
  pace(5, 40000);
  select_rows({5});
  click(state.widgets.bottonDownload);
  // Part-way, as the window shows it and as a screen reader reads it.
  ASSERT_TRUE(wait_until([this] { return indicator()->isVisible() && indicator()->value() > 0; }));
  EXPECT_LT(indicator()->value(), 100);
  EXPECT_EQ(indicator()->accessibleName(), "下载进度");
  // The description must carry the same percentage as the bar, so that a screen reader tells what
  // the window shows.
  EXPECT_TRUE(indicator()->accessibleDescription().contains(QString("%1%").arg(indicator()->value())))
      << indicator()->accessibleDescription().toStdString();
  ASSERT_TRUE(wait_until([this] { return !save_under_way(state); }));
  EXPECT_FALSE(indicator()->isVisible());
  EXPECT_TRUE(saved_whole(5));

  // At least two reports of progress and the empty one that marks the end.
  ASSERT_GE(told.size(), 3u);
  EXPECT_FALSE(told.back().has_value()) << "none once it has ended";
  // Takes off the end mark, so that the loop can demand a value of what is left: an empty report
  // in the middle would mean that the progress vanished during the save.
  told.pop_back();
  const std::size_t whole = service.mp3_bytes(catalogue()[5].rid).size();
  std::uint64_t bytes = 0;
  bool part_way = false;
  for (const auto& at : told) {
    ASSERT_TRUE(at.has_value());
    EXPECT_GE(at->bytes, bytes) << "it only moves on";
    bytes = at->bytes;
    // Strictly between nothing and the whole, so reports of 0 and of the full size alone do not
    // satisfy the check.
    part_way = part_way || (bytes > 0 && bytes < whole);
  }
  EXPECT_TRUE(part_way) << "told part-way, not only at the start and the end";
}

#ifdef VELMO_WATCH_LAUNCHER
TEST_F(SaveTest, TheLauncherShowsTheProgressOverTheSessionBus) {
  // A session bus of the test's own, so that neither the desktop's bus nor a launcher running
  // there is involved.
  SessionBus bus{home / "bus"};
  // Named after its bus: Qt keeps a named connection for the process.
  const QString address = QString::fromStdString(bus.address());
  QDBusConnection connection = QDBusConnection::connectToBus(address, address);
  ASSERT_TRUE(connection.isConnected());
  offer_launcher_progress(state, connection);
  std::filesystem::create_directories(home / "monitor");
  // A separate process watches the signals of this one connection, so the test sees what another
  // program on the bus would receive.
  ChildProcess monitor("gdbus", {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}, home / "monitor",
                       {"monitor", "--session", "--dest", connection.baseService().toStdString()});
  // gdbus prints the owner once it is watching. A save started earlier could send its first
  // updates before anyone listens.
  ASSERT_TRUE(wait_until([&] { return monitor.standard_output().find("is owned by") != std::string::npos; }))
      << monitor.standard_output();

  pace(5, 40000);
  select_rows({5});
  ASSERT_TRUE(save_and_wait());
  // Each Update as gdbus shows it: its progress, whether it shows.
  static const std::regex update(
      R"(com\.canonical\.Unity\.LauncherEntry\.Update \('application://velmo-player\.desktop', \{(.*)\}\))");
  static const std::regex progress(R"('progress': <([0-9.e-]+)>)");
  std::vector<std::string> seen;
  // The monitor's output arrives with a delay, so it is read again from the start on each poll
  // until the last update hides the progress. Without the clear, updates found earlier would be
  // counted again.
  ASSERT_TRUE(wait_until([&] {
    seen.clear();
    std::istringstream in(monitor.standard_output());
    for (std::string line; std::getline(in, line);) {
      std::smatch match;
      if (std::regex_search(line, match, update)) seen.push_back(match[1]);
    }
    return !seen.empty() && seen.back().find("'progress-visible': <false>") != std::string::npos;
  })) << monitor.standard_output();
  bool part_way = false;
  // Leaves out the last update, which is the one that hides the progress; those before it must
  // show it, with a share from 0 to 1.
  for (std::size_t i = 0; i + 1 < seen.size(); ++i) {
    EXPECT_NE(seen[i].find("'progress-visible': <true>"), std::string::npos) << seen[i];
    std::smatch match;
    ASSERT_TRUE(std::regex_search(seen[i], match, progress)) << seen[i];
    const double fraction = std::stod(match[1]);
    EXPECT_GE(fraction, 0.0);
    EXPECT_LE(fraction, 1.0);
    part_way = part_way || (fraction > 0.0 && fraction < 1.0);
  }
  EXPECT_TRUE(part_way) << monitor.standard_output();
  state.save.progress_told.clear();  // the connection goes before the state
  QDBusConnection::disconnectFromBus(address);
}
#endif

TEST_F(SaveTest, TheMenuCopiesTheSelectedTitlesAndSavesTheSelectedRows) {
  EXPECT_EQ(menu_entries(), QStringList({"播放", "下载", "复制歌名", "", "设置…"})) << "no library open: none of its entries";
  // Picked in the order 5, 2, but the titles are copied in the list's order: row 2 comes first in
  // the text.
  select_rows({5, 2});
  choose_from_menu("复制歌名");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            catalogue()[2].name + " - " + catalogue()[2].artist + "\n" + catalogue()[5].name + " - " +
                catalogue()[5].artist);

  choose_from_menu("下载");
  ASSERT_TRUE(wait_until([this] { return !save_under_way(state); }));
  EXPECT_TRUE(saved_whole(2));
  EXPECT_TRUE(saved_whole(5));
  EXPECT_EQ(boxes, std::vector<ShownBox>({{"温馨提示：", "下载完成：2 首成功，0 首失败"}}));

  choose_from_menu("播放");
  EXPECT_TRUE(hears(2)) << "the row the listener is on, the last one picked";
}

TEST_F(SaveTest, WhatASaveTakesWhenTheListenerPickedNoRow) {
  // With no row picked since the last choice, the save takes the current track; a later pick wins
  // over it. Each case starts with row 1 playing.
  const struct {
    const char* what;
    std::function<void()> then;
    int saved;  // the row whose file is written
  } cases[] = {
      {"after ▶|, the track that plays", [this] { click(state.widgets.bottonDown); }, 2},
      {"after a double-click that failed, the current track",
       [this] {
         service.set_misbehaviour(standin::Misbehaviour::missing_url);
         // The look-up for row 6 gives no address, so the choice fails and row 1 stays the current
         // track, although the double-click was on row 6. The call returns only after the look-up,
         // so the service can be put right on the next line.
         double_click_row(6);
         service.set_misbehaviour(standin::Misbehaviour::none);
       },
       1},
      {"after a pick since the choice, the row picked", [this] { select_rows({4}); }, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(state.folders.downloads);
    boxes.clear();
    play_and_hear(1);
    c.then();
    click(state.widgets.bottonDownload);
    ASSERT_TRUE(wait_until([this] { return !save_under_way(state); }));
    EXPECT_EQ(track_files_in(state.folders.downloads), std::set<std::string>{saved_name(c.saved)});
    EXPECT_EQ(boxes, std::vector<ShownBox>{confirmation()});
  }
}

TEST_F(SaveTest, TheLabelAboveASaveIsNeverAStaleNoSongChosen) {
  play_and_hear(3);
  // A click on save with an empty entry puts the "no song chosen" text on the label, which the
  // next save has to clear.
  type_in_entry("");
  click(state.widgets.bottonDownload);
  ASSERT_EQ(now_song(state), "未选中歌曲");
  type_in_entry("周杰伦");
  select_rows({5});
  click(state.widgets.bottonDownload);
  // Row 5 is being saved while row 3 plays, and the label must go back to row 3, not take the name
  // of the row in transfer.
  EXPECT_EQ(now_song(state).toStdString(), catalogue()[3].name + "-" + catalogue()[3].artist)
      << "the label names the track that plays above the save's progress";
  ASSERT_TRUE(wait_until([this] { return !save_under_way(state); }));
  EXPECT_TRUE(saved_whole(5));
}

TEST_F(SaveTest, EmptyEntrySavesNothingEvenWhileATrackPlays) {
  play_and_hear(4);
  type_in_entry("");
  click(state.widgets.bottonDownload);
  EXPECT_EQ(now_song(state), "未选中歌曲");
  // Nothing starts, so no wait is needed, and not even the folder is made, unlike a save with a
  // keyword in the entry but no track.
  EXPECT_FALSE(std::filesystem::exists(state.folders.downloads));
  EXPECT_FALSE(save_under_way(state));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(heard_now(), tone_of(4));
}

TEST_F(SaveTest, WithoutATrackOnlyTheFolderIsMade) {
  // Drops the requests made before the click, so that the empty list below speaks of the save
  // alone.
  service.clear_requests();
  click(state.widgets.bottonDownload);
  EXPECT_TRUE(std::filesystem::is_directory(state.folders.downloads));
  EXPECT_TRUE(files_in(state.folders.downloads).empty());
  EXPECT_FALSE(save_under_way(state));
  EXPECT_TRUE(service.requests().empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(SaveTest, RealConfirmationBoxNamesTheFolder) {
  play_and_hear(4);
  // Other tests record the box instead of opening it. This one lets the real box open and compares
  // its title and text with the same expected values.
  EXPECT_EQ(click_and_accept_real_box(state.widgets.bottonDownload), confirmation());
}

}  // namespace
}  // namespace velmo::testing_support
