// What the MPRIS player interface shows, read from the real window's state
// after real searches and look-ups against the stand-in service.
#include <QDBusObjectPath>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTest>

#include "app/band/play_order_bus.h"
#include "app/mpris/mpris_properties.h"
#include "playback/player.h"
#include "player_fixture.h"
#include "service/lrc.h"

namespace velmo::testing_support {
namespace {

using MprisPropertiesTest = PlayerTest;

// D-Bus allows only ASCII letters, digits and underscores in a path element, and no empty element.
// Other characters are dropped, so "a-b.c/d e" becomes "abcde"; an id with nothing left, or an
// empty one, becomes "unknown".
TEST(TrackObjectPath, KeepsOnlyWhatAPathElementMayHold) {
  const struct {
    TrackId rid;
    const char* path;
  } cases[] = {
      {TrackId::number("228908"), "/org/velmo/track/228908"},
      {TrackId::from_text("MUSIC_228908"), "/org/velmo/track/MUSIC_228908"},
      {TrackId::from_text("a-b.c/d e"), "/org/velmo/track/abcde"},
      {TrackId::from_text("晴天"), "/org/velmo/track/unknown"},
      {TrackId{}, "/org/velmo/track/unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(track_object_path(c.rid).path().toStdString(), c.path) << c.rid.text;
}

// Five play orders are seen through two bus properties, so some writes must keep what the
// properties cannot tell apart. `once` and `in_turn` both read as None, and writing None leaves
// either as it is. `shuffle` reads as Playlist, and writing Playlist keeps it rather than turning
// it into `loop_list`.
TEST(PlayOrderOnTheBus, LoopStatusAndShuffleReadAndWriteThePlayOrder) {
  using enum PlayOrder;
  const struct {
    PlayOrder order;
    const char* loop_status;
    bool shuffles;
    // After a write of LoopStatus None, Playlist, Track, and of Shuffle off.
    PlayOrder none, playlist, track, shuffle_off;
  } cases[] = {
      {once, "None", false, once, loop_list, repeat_track, once},
      {in_turn, "None", false, in_turn, loop_list, repeat_track, in_turn},
      {loop_list, "Playlist", false, in_turn, loop_list, repeat_track, loop_list},
      {repeat_track, "Track", false, in_turn, loop_list, repeat_track, repeat_track},
      {shuffle, "Playlist", true, in_turn, shuffle, repeat_track, in_turn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.order));
    EXPECT_EQ(loop_status(c.order), c.loop_status);
    EXPECT_EQ(shuffles(c.order), c.shuffles);
    EXPECT_EQ(order_for_loop_status(c.order, "None"), c.none);
    EXPECT_EQ(order_for_loop_status(c.order, "Playlist"), c.playlist);
    EXPECT_EQ(order_for_loop_status(c.order, "Track"), c.track);
    EXPECT_EQ(order_for_loop_status(c.order, "track"), std::nullopt) << "not a LoopStatus";
    // Turning Shuffle off changes only `shuffle`, which becomes `in_turn`; the other orders stay,
    // so a client that writes off twice does not disturb a loop.
    EXPECT_EQ(order_for_shuffle(c.order, false), c.shuffle_off);
    EXPECT_EQ(order_for_shuffle(c.order, true), shuffle);
  }
}

// Follows one track from the search to the map put on the bus. Length and lyrics arrive after the
// double click, so both are waited for before the map is read; read earlier, it could lack the
// lyrics or carry a different length.
TEST_F(MprisPropertiesTest, MetadataIsTheLookedUpTrack) {
  state.lyrics.enabled = true;
  EXPECT_TRUE(track_metadata(state).isEmpty()) << "before any track";
  search("周杰伦");
  double_click_row(3);
  ASSERT_TRUE(state.current.has_value());
  // The length is the service's until the whole file has told its own.
  ASSERT_TRUE(wait_until([] { return player::length() && player::length()->whole; }));
  ASSERT_TRUE(wait_until([this] { return state.lyrics.known; }));

  // The row double-clicked and the catalogue entry share the index 3, which makes the entry the
  // source of the expected texts.
  const auto& track = standin::default_catalogue()[3];
  const QVariantMap metadata = track_metadata(state);
  // A QVariantMap gives its keys in sorted order, so the expected list has to be alphabetical.
  EXPECT_EQ(metadata.keys(),
            QStringList({"mpris:artUrl", "mpris:length", "mpris:trackid", "xesam:album", "xesam:artist",
                         "xesam:asText", "xesam:title", "xesam:userRating"}));
  EXPECT_EQ(metadata["xesam:album"].toString().toStdString(), track.album);
  EXPECT_EQ(metadata["xesam:userRating"], QVariant(0.0)) << "no favourite: the library is not open";
  EXPECT_EQ(metadata["mpris:length"].metaType(), QMetaType::fromType<qlonglong>())
      << "int64, as MPRIS has it";
  // MPRIS lengths are in microseconds: the tolerance lets through 3.97 to 4.03 seconds.
  EXPECT_NEAR(metadata["mpris:length"].toLongLong(), 4'000'000, 30'000) << "the tone's four seconds";
  // Desktops drop metadata whose track id is a text rather than a path.
  EXPECT_EQ(metadata["mpris:trackid"].metaType(), QMetaType::fromType<QDBusObjectPath>());
  EXPECT_EQ(metadata["mpris:trackid"].value<QDBusObjectPath>().path().toStdString(),
            "/org/velmo/track/" + std::to_string(track.rid));
  EXPECT_EQ(metadata["xesam:title"].toString().toStdString(), track.name);
  EXPECT_EQ(metadata["xesam:artist"].toStringList(), QStringList{QString::fromStdString(track.artist)});
  EXPECT_EQ(metadata["mpris:artUrl"].toString().toStdString(),
            "http://" + service.host() + "/pic/" + std::to_string(track.rid) + ".jpg");
  // The whole lyrics as LRC text, translations and all.
  const std::string lrc = metadata["xesam:asText"].toString().toStdString();
  EXPECT_EQ(lrc, lrc_for_listeners(state.lyrics.lrc)) << "as the window shows the lines";
  // Entities in the lyrics must have been turned back into plain characters.
  EXPECT_EQ(lrc.find("&amp;"), std::string::npos);
  // With a start position of 0, `rfind` can match only at the very beginning, so this tests a
  // prefix.
  EXPECT_EQ(lrc.rfind("[00:00.000]" + track.name + " - " + track.artist + "\n", 0), 0u) << lrc;
  EXPECT_NE(lrc.find("\n[00:01.000]The first line\n"), std::string::npos) << lrc;

  search("林俊杰");  // a new list leaves the current track as it was
  EXPECT_EQ(track_metadata(state), metadata);

  // Changes the current track in place. The key has to disappear altogether, not stay with an
  // empty value.
  state.current->pic120.clear();
  EXPECT_FALSE(track_metadata(state).contains("mpris:artUrl")) << "no picture, no address";
}

// The answers depend on the chosen row and the list now shown. At row 1 of the two for 林俊杰 nothing
// follows, so only a step back is allowed; at row 29 of 30 loaded out of 32 the list goes on, so
// next stays allowed.
TEST_F(MprisPropertiesTest, StepsAreAllowedAsTheButtonsTakeThem) {
  const struct {
    const char* keyword;  // 30 rows of 32, or 2 for 林俊杰
    std::optional<int> number;
    bool next;
    bool previous;
  } cases[] = {
      {"周杰伦", std::nullopt, false, false},
      {"周杰伦", 0, true, false},
      {"周杰伦", 1, true, true},
      {"周杰伦", 29, true, true},  // the last row loaded: the next page, then its first row
      {"林俊杰", 1, false, true},
      {"林俊杰", 0, true, false},
      {"林俊杰", 5, false, false},  // the row of an earlier, longer list
  };
  for (const auto& c : cases) {
    search(c.keyword);
    // The row is set directly, without playing it, which also allows one that lies outside the new
    // list, such as 5 among two rows.
    state.number = c.number;
    const std::string what =
        std::string(c.keyword) + " row " + (c.number ? std::to_string(*c.number) : "none");
    EXPECT_EQ(can_go_next(state), c.next) << what;
    EXPECT_EQ(can_go_previous(state), c.previous) << what;
  }
}

// Each call builds a map of the values at that moment, so the map taken after the double click
// does not follow later changes. The checks on seeking and volume below therefore ask for a new
// one.
TEST_F(MprisPropertiesTest, ChangingPropertiesByTheirBusNames) {
  search("周杰伦");
  double_click_row(0);
  const QVariantMap properties = changing_player_properties(state);
  EXPECT_EQ(properties.keys(), QStringList({"CanGoNext", "CanGoPrevious", "CanPlay", "CanSeek", "LoopStatus",
                                            "Metadata", "PlaybackStatus", "Shuffle", "Volume"}));
  EXPECT_EQ(properties["Volume"].toDouble(), 1.0);
  EXPECT_TRUE(properties["CanPlay"].toBool()) << "a track has been chosen";
  EXPECT_EQ(properties["LoopStatus"].toString(), "None") << "played once, as by default";
  EXPECT_FALSE(properties["Shuffle"].toBool());
  EXPECT_EQ(properties["Metadata"].toMap(), track_metadata(state));
  EXPECT_TRUE(properties["CanGoNext"].toBool());
  EXPECT_FALSE(properties["CanGoPrevious"].toBool());
  // Playing is waited for before Stopped, because a status read before the sound starts could pass
  // for the end of the track.
  EXPECT_TRUE(wait_until([] { return playback_status() == "Playing"; }));
  EXPECT_TRUE(changing_player_properties(state)["CanSeek"].toBool()) << "a track is loaded";
  // Six seconds leave room for the four-second tone. The default order plays it once, so the
  // player stops instead of going on to the next row.
  EXPECT_TRUE(wait_until([] { return playback_status() == "Stopped"; }, std::chrono::seconds(6)));
  EXPECT_FALSE(changing_player_properties(state)["CanSeek"].toBool()) << "it has played to its end";
  // The slider counts in hundredths of the bus's volume: 40 reads as 0.4.
  state.volume.volume_bar->setValue(40);
  EXPECT_EQ(changing_player_properties(state)["Volume"].toDouble(), 0.4);
  QTest::mouseClick(state.volume.mute_button, Qt::LeftButton);
  // Muting shows on the bus as a volume of zero, whatever the slider was set to before.
  EXPECT_EQ(changing_player_properties(state)["Volume"].toDouble(), 0.0) << "muted";
}

}  // namespace
}  // namespace velmo::testing_support
