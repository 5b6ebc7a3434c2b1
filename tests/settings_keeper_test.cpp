// What the keeper writes when more than one player keeps its settings in
// the one file, and what a write cut short leaves for the next start.
#include <QLockFile>
#include <QSlider>
#include <atomic>
#include <barrier>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/band/play_order.h"
#include "app/core/settings_file.h"
#include "app/core/settings_keeper.h"
#include "app/window.h"
#include "child_process.h"
#include "player_fixture.h"

namespace velmo::testing_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SettingsKeeperTest : public PlayerTest {
 protected:
  QVariantMap kept() { return read_settings(file, output.sink()).values; }

  fs::path file = home / "config/velmo/settings.ini";
};

// Two players with one home folder: each write holds what this player
// changed, merged into the file as the other left it.
TEST_F(SettingsKeeperTest, TwoPlayersKeepWhatEachOfThemSet) {
  ASSERT_TRUE(write_settings(file, {{"volume", 100}, {"play_order", "once"}}, output.sink()));
  open_settings(state, file);
  AppState other(state.client, state.folders);
  other.diagnostics = output.sink();
  open_settings(other, file);
  build_window(other);

  state.volume.volume_bar->setValue(30);
  flush_settings(state);
  set_play_order(other, PlayOrder::shuffle);
  flush_settings(other);
  EXPECT_EQ(kept()["volume"].toInt(), 30);
  EXPECT_EQ(kept()["play_order"].toString(), "shuffle");

  other.volume.volume_bar->setValue(60);  // the other's change of the same key wins as the later
  flush_settings(other);
  set_play_order(state, PlayOrder::in_turn);
  flush_settings(state);
  EXPECT_EQ(kept()["volume"].toInt(), 60);
  EXPECT_EQ(kept()["play_order"].toString(), "in_turn");
  EXPECT_EQ(output.diagnostics() + output.failures(), "");
}

// Writes at the same time, each of its own key: none is lost between
// another's read and its replacement of the file. The two start each round
// together, and after it the file holds both values.
TEST_F(SettingsKeeperTest, WritesAtTheSameTimeLoseNoneOfEachOthersKeys) {
  constexpr int kRounds = 20;
  std::atomic<int> failed{0};
  std::atomic<int> lost{0};
  int round = 0;
  std::barrier start(2);
  std::barrier done(2, [&]() noexcept {
    ++round;
    const QVariantMap now = read_settings(file, output.sink()).values;
    if (now["first"].toInt() != round || now["second"].toInt() != round) ++lost;
  });
  const auto writer = [&](const QString& key) {
    for (int value = 1; value <= kRounds; ++value) {
      start.arrive_and_wait();
      if (!write_settings(file, {{key, value}}, output.sink())) ++failed;
      done.arrive_and_wait();
    }
  };
  std::thread first(writer, "first");
  std::thread second(writer, "second");
  first.join();
  second.join();
  EXPECT_EQ(failed, 0) << output.failures();
  EXPECT_EQ(lost, 0) << "rounds of " << kRounds << " that lost a value";
}

// A kill during a write leaves the file it formats and QSettings' lock of
// it: the next start removes them, and leaves alone those of a write that
// a running player is making.
TEST_F(SettingsKeeperTest, TheNextStartRemovesWhatAKilledWriteLeftAndNoRunningPlayersWrite) {
  ASSERT_TRUE(write_settings(file, {{"volume", 40}}, output.sink()));
  const fs::path killed = file.parent_path() / ".settings-1234.ini";
  ChildProcess writer(VELMO_SETTINGS_LOCK_HOLDER_PATH, {}, home.path(), {killed.string()});
  ASSERT_TRUE(wait_until([&] { return writer.standard_output() == "locked\n"; })) << writer.standard_error();
  writer.send(SIGKILL);
  ASSERT_TRUE(writer.wait_for_exit(10s).has_value());
  ASSERT_TRUE(fs::exists(killed.string() + ".lock"));

  const fs::path running = file.parent_path() / ".settings-5678.ini";
  QLockFile running_lock(QString::fromStdString(running.string() + ".lock"));
  ASSERT_TRUE(running_lock.tryLock(0));
  std::ofstream(running) << "[General]\n";

  open_settings(state, file);  // as at start-up
  EXPECT_EQ(files_in(file.parent_path()),
            (std::set<std::string>{"settings.ini", ".settings-5678.ini", ".settings-5678.ini.lock"}));
  EXPECT_EQ(state.settings.values["volume"].toInt(), 40);
  EXPECT_EQ(output.diagnostics() + output.failures(), "");
}

}  // namespace
}  // namespace velmo::testing_support
