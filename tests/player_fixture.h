// The real window and handlers against the stand-in service, with the
// player's folders in a temporary folder and the information box observed.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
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

  standin::StandIn service;
  TempFolder home;
  AppState state;
  std::vector<ShownBox> boxes;
};

}  // namespace velmo::testing_support
