// The real player, driven from inside: it writes its window's id on stdout,
// then searches for 周杰伦 while the answer is slow. With the argument
// "close" it closes its own window 300 ms after the search began; without,
// the test closes it from outside.
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <string_view>

#include "app/search.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  const bool closes_itself = argc > 1 && std::string_view(argv[1]) == "close";
  return velmo::run_player(argc, argv, [closes_itself](velmo::AppState& state) {
    std::printf("window %llu\n", static_cast<unsigned long long>(state.widgets.root->winId()));
    std::fflush(stdout);
    QTimer::singleShot(0, [&state, closes_itself] {
      if (closes_itself) QTimer::singleShot(300, [&state] { state.widgets.root->close(); });
      state.widgets.entry->setText("周杰伦");
      velmo::run(state);
    });
  });
}
