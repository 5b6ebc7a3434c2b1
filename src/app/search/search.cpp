#include "app/search/search.h"

#include <QListWidget>

#include "app/core/diagnostics.h"
#include "app/core/display_text.h"
#include "app/core/handler_guard.h"
#include "app/core/wait.h"
#include "app/search/next_page.h"
#include "playback/player.h"

namespace velmo {

void run(AppState& state) {
  guarded(state, "search failed", [&] {
    get_input(state);
    const int page = 1;
    if (state.user_input->empty()) {
      inform(state, "温馨提示:", "请输入歌曲名/歌手名后再进行搜索！");
      return;
    }
    get_data(state, *state.user_input, page);
  });
}

void list_rows(AppState& state, const std::vector<Track>& tracks) {
  for (const Track& track : tracks) {
    diagnostic_line(state.diagnostics, {track.name, track.rid.text, track.artist, track.pic120});
    state.widgets.text->addItem(display_text(row_text(track)));
    state.results.append(track);
  }
}

void get_data(AppState& state, const std::string& keyword, int page) {
  start_over(state, keyword);
  state.results.clear();
  state.widgets.text->clear();
  SearchPage last;
  for (int p = 1; p <= page; ++p) {
    last = wait_for(state, [client = client_for_request(state), keyword, p] {
      return fetch_search_page(client, keyword, p);
    });
    list_rows(state, last.tracks);
  }
  pages_listed(state, page, last);
  // A double-click is likely to follow: it then finds the audio libraries loaded.
  if (state.results.size() > 0) player::preload();
}

}  // namespace velmo
