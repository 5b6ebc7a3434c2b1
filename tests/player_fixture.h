// The real window and handlers against the stand-in service, with the
// player's folders in a temporary folder and the information box observed.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/core/app_state.h"
#include "file_helpers.h"
#include "standin.h"
#include "temp_folder.h"

class QPushButton;

namespace velmo::testing_support {

struct ShownBox {
  QString title;
  QString message;
  bool operator==(const ShownBox&) const = default;
};

// What the player wrote through its diagnostics sink, from any thread.
class RecordedOutput {
 public:
  DiagnosticsSink sink() const;
  void clear();
  std::string diagnostics() const;  // the stdout lines, each ending in '\n'
  std::string failures() const;     // the stderr lines, each ending in '\n'
  std::vector<std::string> failure_lines() const;

 private:
  struct Lines {
    mutable std::mutex mutex;
    std::string diagnostics;
    std::string failures;
  };
  std::shared_ptr<Lines> lines_ = std::make_shared<Lines>();
};

class PlayerTest : public testing::Test {
 protected:
  PlayerTest();
  ~PlayerTest() override;

  // Replaces the service client with one for `host`, with the same limits.
  void point_client_at(const std::string& host);
  void type_in_entry(const QString& text);
  void click(QPushButton* button);
  void search(const QString& keyword);  // types the keyword and clicks search
  QStringList rows() const;
  void double_click_row(int row, Qt::MouseButton button = Qt::LeftButton);
  // Opens the library in the test's home, as start-up does: tests about
  // other things leave it closed.
  void open_library();
  // Writes what is on its way, closes the file and opens it again, as the
  // next run would.
  void reopen_library();
  // QTest::qWaitFor with the tests' usual limit: polls `done` while the
  // event loop runs; false when `timeout` passed first.
  static bool wait_until(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Clicks 下载 and waits until the save it started (if any) has ended.
  bool save_and_wait();
  // Clicks `button` with the real information box in place and returns the
  // box that opened, accepting it.
  ShownBox click_and_accept_real_box(QPushButton* button);
  // What the audio output sounds like now: a tone's frequency or 0.
  static int heard_now();
  // The names in the playback cache. The lyrics are off unless a test
  // about them switches them on (state.lyrics.enabled): nothing else writes
  // there but the playback workers.
  std::set<std::string> cached_track_files() const { return files_in(state.folders.playback_cache); }

  standin::StandIn service;
  TempFolder home;
  AppState state;
  std::vector<ShownBox> boxes;
  RecordedOutput output;
};

}  // namespace velmo::testing_support
