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

#include "app/app_state.h"
#include "app/lyrics.h"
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
  // QTest::qWaitFor with the tests' usual limit: polls `done` while the
  // event loop runs; false when `timeout` passed first.
  static bool wait_until(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Clicks `button` with the real information box in place and returns the
  // box that opened, accepting it.
  ShownBox click_and_accept_real_box(QPushButton* button);
  // What the audio output sounds like now: a tone's frequency or 0.
  static int heard_now();
  // The lyrics of the last choice, if any was made, have arrived (or
  // failed): nothing of them is still being written into the cache.
  bool lyrics_settled() const {
    return state.lyrics.asked->load() == 0 || (state.lyrics.known && lyrics_thread_idle());
  }
  // The names in the playback cache but the lyrics' (track_files_in), once
  // the lyrics have settled: till then a partial file may be theirs.
  std::set<std::string> cached_track_files() const {
    wait_until([this] { return lyrics_settled(); });
    return track_files_in(state.folders.playback_cache);
  }

  standin::StandIn service;
  TempFolder home;
  AppState state;
  std::vector<ShownBox> boxes;
  RecordedOutput output;
};

}  // namespace velmo::testing_support
