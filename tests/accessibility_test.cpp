// The window as a screen reader meets it: the real player under a headless X
// server, read and driven over AT-SPI as Orca would.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "child_process.h"
#include "headless_x_server.h"
#include "player_environment.h"
#include "polling.h"
#include "session_bus.h"
#include "standin.h"

namespace velmo::testing_support {
namespace {

using namespace std::chrono_literals;

// One line of the reader's dump, its three tab-separated fields in the order they are written.
// controls_in() fills it by position, so swapping members here would swap fields without a compile
// error.
struct Control {
  std::string role;
  std::string name;
  std::string description;
};

// Keeps the order of the dump, which the test below needs to tell one window's controls from
// another's. Lines with fewer than two tabs are skipped: the reader's error output is mixed into
// the dump, and such messages are not controls.
std::vector<Control> controls_in(const std::string& dump) {
  std::vector<Control> controls;
  std::istringstream lines(dump);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find('\t');
    // With no tab at all, first + 1 wraps round to 0 and this search finds nothing either, so
    // testing both positions afterwards is enough.
    const std::size_t second = line.find('\t', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    // "slider\t音量\t" gives the role "slider", the name "音量" and an empty description; any further
    // tab stays in the description.
    controls.push_back(
        {line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return controls;
}

// Both texts must match exactly, spaces and full-width punctuation included.
bool has(const std::vector<Control>& controls, const std::string& role, const std::string& name) {
  for (const Control& control : controls) {
    if (control.role == role && control.name == name) return true;
  }
  return false;
}

TEST(AccessibilityTest, EveryControlHasANameAndAPressThroughTheReaderWorks) {
  TempFolder home;
  standin::StandIn service;
  std::filesystem::create_directories(home / "x");
  std::filesystem::create_directories(home / "player");
  const HeadlessXServer x_server(home / "x");
  const SessionBus bus(home / "bus");
  auto environment = player_environment(home, service.host());
  x_server.take_windows_of(environment);
  // Qt otherwise publishes its accessibility tree only once it finds assistive technology switched
  // on, which a bare test session lacks.
  environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1";
  environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
  ChildProcess player(VELMO_PLAYER_PATH, environment, home / "player");

  // Types a singer into the entry and presses 搜索, both through the reader.
  // Debian's own Python, where python3-pyatspi is.
  const std::string reader = "DISPLAY=" + x_server.display() + " /usr/bin/python3 " VELMO_ATSPI_READER " " +
                             std::to_string(player.pid()) + " ";
  const std::string dump = bus.run(reader + "type 输入歌名或歌手 周杰伦 press 搜索 rows 30 dump 2>&1");
  // Then 我的音乐, the library's own window, opened through the reader too.
  const std::string library_dump = bus.run(reader + "press 我的音乐 wait 新建列表 dump 2>&1");
  const std::vector<Control> controls = controls_in(dump);
  // Stops here when the reader produced nothing usable, and shows the player's own errors, rather
  // than reporting each control below as missing.
  ASSERT_FALSE(controls.empty()) << dump << player.standard_error();

  for (const char* button : {"上一首", "播放", "下一首", "下载", "搜索"}) {
    EXPECT_TRUE(has(controls, "push button", button)) << button << "\n" << dump;
  }
  EXPECT_TRUE(has(controls, "text", "输入歌名或歌手")) << dump;
  EXPECT_TRUE(has(controls, "slider", "播放进度")) << dump;
  EXPECT_TRUE(has(controls, "slider", "音量")) << dump;
  EXPECT_TRUE(has(controls, "push button", "播放顺序：单曲播放")) << dump;
  // The row's name is its whole text, with two spaces between title and singer, so this also pins
  // the row format.
  const auto& first = standin::default_catalogue()[0];
  EXPECT_TRUE(has(controls, "list item", "歌曲:" + first.name + "  歌手:" + first.artist))
      << "rows read as their text\n"
      << dump;
  // Catches controls the lists above do not name, such as a button added later without a label.
  for (const Control& control : controls) {
    if (control.role == "push button" || control.role == "slider" || control.role == "text") {
      EXPECT_FALSE(control.name.empty()) << control.role << " without a name\n" << dump;
    }
  }

  // The library window's controls follow it, a window of its own (Qt shows a
  // top-level widget as a filler).
  std::vector<Control> library_controls = controls_in(library_dump);
  const auto library_window =
      std::find_if(library_controls.begin(), library_controls.end(),
                   [](const Control& c) { return c.role == "filler" && c.name == "我的音乐"; });
  // Must come before the erase: with no window found, everything would be erased and the loop over
  // unnamed controls would pass on an empty list.
  ASSERT_NE(library_window, library_controls.end()) << library_dump;
  // Drops what the dump lists before the library window, so that a control of the player's main
  // window cannot satisfy the checks below.
  library_controls.erase(library_controls.begin(), library_window);
  for (const char* button : {"新建列表", "重命名", "删除", "移除", "恢复备份…", "导出…", "导入…"}) {
    EXPECT_TRUE(has(library_controls, "push button", button)) << button << "\n" << library_dump;
  }
  EXPECT_TRUE(has(library_controls, "list", "列表")) << library_dump;
  EXPECT_TRUE(has(library_controls, "table", "歌曲")) << library_dump;
  // The home folder is new, so the favourites list exists but counts no tracks.
  EXPECT_TRUE(has(library_controls, "list item", "我的收藏 (0)")) << library_dump;
  for (const Control& control : library_controls) {
    if (control.role == "push button" || control.role == "list" || control.role == "table") {
      EXPECT_FALSE(control.name.empty()) << control.role << " without a name\n" << library_dump;
    }
  }
}

}  // namespace
}  // namespace velmo::testing_support
