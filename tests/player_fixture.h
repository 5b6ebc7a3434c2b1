// The real window and handlers against the stand-in service, with the
// player's folders in a temporary folder and the information box observed.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "standin.h"
#include "temp_folder.h"

class QPushButton;

namespace velmo::testing_support {

struct ShownBox {
  QString title;
  QString message;
  bool operator==(const ShownBox&) const = default;
};

class PlayerTest : public testing::Test {
 protected:
  PlayerTest();
  ~PlayerTest() override;

  void type_in_entry(const QString& text);
  void click(QPushButton* button);
  void search(const QString& keyword);  // types the keyword and clicks search
  QStringList rows() const;
  void double_click_row(int row, Qt::MouseButton button = Qt::LeftButton);
  // Polls `done` while the event loop runs; false when `timeout` passed first.
  static bool wait_until(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Clicks `button` with the real information box in place and returns the
  // box that opened, accepting it.
  ShownBox click_and_accept_real_box(QPushButton* button);
  // What the audio output sounds like now: a tone's frequency or 0.
  static int heard_now();

  standin::StandIn service;
  TempFolder home;
  AppState state;
  std::vector<ShownBox> boxes;
};

}  // namespace velmo::testing_support
