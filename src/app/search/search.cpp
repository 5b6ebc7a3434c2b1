#include "app/search/search.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <limits>

#include "app/band/band_notice.h"
#include "app/choice/going_on.h"
#include "app/core/controls.h"
#include "app/core/cursor_rest.h"
#include "app/core/diagnostics.h"
#include "app/core/display_text.h"
#include "app/core/handler_guard.h"
#include "app/core/wait.h"
#include "app/search/next_page.h"
#include "playback/player.h"
#include "service/quality.h"

namespace velmo {

namespace {

void focus_entry(AppState& state) {
  state.widgets.entry->setFocus(Qt::ShortcutFocusReason);
  state.widgets.entry->selectAll();
}

}  // namespace

std::vector<QWidget*> build_search(AppState& state, QWidget* window) {
  Widgets& w = state.widgets;
  w.label = add_label(window, "label", "输入歌名或歌手", 16);
  w.label->move(10, 10);
  w.label->adjustSize();

  w.entry = add_control<QLineEdit>(window, "entry", 15);
  w.entry->setGeometry(170, 10, 200, 30);
  // The text goes to the service as it is: no cut at Qt's default 32767.
  w.entry->setMaxLength(std::numeric_limits<int>::max());
  w.entry->setAccessibleName(w.label->text());
  w.label->setBuddy(w.entry);
  rest_cursor_when_idle(w.entry);

  w.bottonSearch = add_button(window, "bottonSearch", "搜索", 15);
  w.bottonSearch->setGeometry(380, 8, 70, 33);
  w.bottonSearch->setAccessibleName("搜索");

  on_click(state, w.bottonSearch, run);
  QObject::connect(w.entry, &QLineEdit::returnPressed, window, command(state, run));
  for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::CTRL | Qt::Key_L)}) {
    QObject::connect(new QShortcut(keys, window), &QShortcut::activated, window,
                     [&state] { focus_entry(state); });
  }
  return {w.entry, w.bottonSearch};
}

void run(AppState& state) {
  guarded(state, "search failed", [&] {
    get_input(state);
    const int page = 1;
    if (state.user_input->empty()) {
      inform(state, "温馨提示:", "请输入歌曲名/歌手名后再进行搜索！");
      return;
    }
    get_data(state, *state.user_input, page);
    tell_searched(state, *state.user_input);
  });
}

void list_rows(AppState& state, const std::vector<Track>& tracks) {
  for (const Track& track : tracks) {
    diagnostic_line(state.diagnostics, {track.name, track.rid.text, track.artist, track.pic120});
    state.widgets.text->addItem(display_text(row_text(track)));
    if (!track.mp3_bitrates.empty()) {
      QListWidget* list = state.widgets.text;
      list->item(list->count() - 1)
          ->setToolTip(QString::fromStdString("可选音质：" + bitrates_text(track.mp3_bitrates)));
    }
    state.results->append(track);
  }
}

void get_data(AppState& state, const std::string& keyword, int page) {
  start_over(state);
  // What was readied from the rows replaced no longer follows: going on
  // starts the new rows from their first.
  if (state.playing == state.results) drop_readied(state);
  state.choice.waiting_for_rows.reset();
  state.results->replace(SearchSource{keyword, 0, std::nullopt, false});
  state.widgets.text->clear();
  SearchPage last;
  for (int p = 1; p <= page; ++p) {
    last = wait_for(state, [client = client_for_request(state), keyword, p] {
      return fetch_search_page(client, keyword, p);
    });
    list_rows(state, last.tracks);
  }
  pages_listed(state, page, last);
  // A search that finds nothing says so, where a blank list would look like one still waiting.
  if (state.results->empty()) {
    show_band_notice(state, kNothingFound);
  } else {
    hide_band_notice(state);
  }
  // A double-click is likely to follow: it then finds the audio libraries loaded.
  if (!state.results->empty()) player::preload();
}

}  // namespace velmo
