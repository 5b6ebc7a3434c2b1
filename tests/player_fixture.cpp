#include "player_fixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "app/window.h"

namespace velmo::testing_support {

namespace {
ServiceClient test_client(const std::string& host) {
  ServiceClient client(ServiceSettings{host, "K8TWQ2MXVHA", "周杰伦"});
  client.request_limits.total_timeout = std::chrono::seconds(3);
  return client;
}
}  // namespace

PlayerTest::PlayerTest()
    : state(test_client(service.host()),
            Folders{home / "cache/music_back_file", home / "Music/Download music"}) {
  build_window(state);
  state.show_info = [this](const QString& title, const QString& message) {
    boxes.push_back({title, message});
  };
  state.widgets.root->show();
}

PlayerTest::~PlayerTest() = default;

void PlayerTest::type_in_entry(const QString& text) {
  // As pasted: QTest types only ASCII.
  state.widgets.entry->setText(text);
}

void PlayerTest::click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

void PlayerTest::search(const QString& keyword) {
  type_in_entry(keyword);
  click(state.widgets.bottonSearch);
}

QStringList PlayerTest::rows() const {
  QStringList texts;
  for (int row = 0; row < state.widgets.text->count(); ++row) texts << state.widgets.text->item(row)->text();
  return texts;
}

}  // namespace velmo::testing_support
