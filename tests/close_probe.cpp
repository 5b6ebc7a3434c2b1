// The real player, driven from inside: it searches, starts playing row 0 and
// closes its window 300 ms later, whatever the download is doing then.
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QWidget>

#include "app/playback_handlers.h"
#include "app/search.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  return velmo::run_player(argc, argv, [](velmo::AppState& state) {
    QTimer::singleShot(0, [&state] {
      state.widgets.entry->setText("周杰伦");
      velmo::run(state);
      state.widgets.text->setCurrentRow(0);
      velmo::click_1(state);
      QTimer::singleShot(300, [&state] { state.widgets.root->close(); });
    });
  });
}
