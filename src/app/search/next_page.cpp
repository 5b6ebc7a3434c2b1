#include "app/search/next_page.h"

#include <QListWidget>
#include <QScrollBar>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include "app/core/diagnostics.h"
#include "app/core/gui_thread.h"
#include "app/core/notices.h"
#include "app/core/task_thread.h"
#include "app/search/search.h"
#include "service/requests.h"

namespace velmo {

namespace {

// How near the end of the list the next page is asked for: at a reading
// pace its answer is in before the last of these rows comes into view.
constexpr int kRowsBeforeTheEnd = 5;

// Made as needed and kept, as the lyrics' threads are; abandoned with the
// process while a request runs. A page of a search that a new one has
// superseded may stall: the new search's pages go to another thread
// meanwhile, never behind it.
TaskThreads& page_threads() {
  static auto* threads = new TaskThreads("bf-page", 4);
  return *threads;
}

// Whether the row kRowsBeforeTheEnd before the last has come into view, or
// the current row is the last. The item's place lays out rows just added.
bool near_the_end(const QListWidget& list) {
  const int last = list.count() - 1;
  const QListWidgetItem* watched = list.item(std::max(0, last - kRowsBeforeTheEnd));
  return list.visualItemRect(watched).top() < list.viewport()->height() || list.currentRow() == last;
}

// Whether a page may follow the rows listed so far, the last page having
// brought `page_rows` of them.
bool may_have_more(const SearchSource& paging, std::size_t listed, std::size_t page_rows) {
  if (page_rows == 0) return false;
  if (paging.total) return listed < *paging.total;
  return page_rows >= static_cast<std::size_t>(kRowsPerPage);  // a full page: another may follow
}

// The rows of `page` not past the search's total.
std::vector<Track> rows_within_the_total(const SearchSource& paging, std::size_t listed,
                                         std::vector<Track> rows) {
  if (paging.total && listed + rows.size() > *paging.total) {
    rows.resize(*paging.total > listed ? *paging.total - listed : 0);
  }
  return rows;
}

// On the GUI thread: the next page, or why it failed.
void page_arrived(AppState& state, std::uint64_t search, std::optional<SearchPage> page,
                  const std::string& why) {
  if (search != state.paging.search) return;  // a new search has started over
  state.paging.asking = false;
  SearchSource& paging = *state.results->search();
  if (!page) {
    // The rows already listed stay; this list asks for no more.
    paging.more = false;
    report_failure(state.diagnostics, "next page failed", why);
  } else {
    ++paging.pages_loaded;
    if (page->total) paging.total = page->total;
    const std::vector<Track> rows =
        rows_within_the_total(paging, state.results->size(), std::move(page->tracks));
    list_rows(state, rows);
    paging.more = may_have_more(paging, state.results->size(), rows.size());
  }
  tell_rows_loaded(state);
  settle(state);  // ▶| may now go further, or a step that waited for the rows has gone on
  ask_near_the_end(state);
}

// A client whose requests leave the warm connections alone: a page goes
// beside the look-ups and downloads that the listener waits for, which would
// otherwise find their connection taken and wait a round trip for a new
// one. A page is asked for rows ahead, so its own round trip is hidden.
ServiceClient page_client(const AppState& state) {
  ServiceClient client = client_for_request(state);
  client.request_limits.no_idle_connections = true;
  return client;
}

void ask_for_next_page(AppState& state) {
  state.paging.asking = true;
  const SearchSource& paging = *state.results->search();
  page_threads().run([client = page_client(state), keyword = paging.keyword, page = paging.pages_loaded + 1,
                      search = state.paging.search, link = link_to(state)] {
    std::optional<SearchPage> arrived;
    std::string why;
    try {
      arrived = fetch_search_page(client, keyword, page);
    } catch (const std::exception& failure) {
      why = failure.what();
    } catch (...) {
      why = "unknown failure";
    }
    post_to_state(link,
                  [search, arrived = std::move(arrived), why = std::move(why)](AppState& state) mutable {
                    page_arrived(state, search, std::move(arrived), why);
                  });
  });
}

}  // namespace

void start_over(AppState& state) { state.paging = PagingRoom{false, state.paging.search + 1}; }

void pages_listed(AppState& state, int pages, const SearchPage& last) {
  SearchSource& paging = *state.results->search();
  paging.pages_loaded = pages;
  paging.total = last.total;
  paging.more = may_have_more(paging, state.results->size(), last.tracks.size());
}

void ask_near_the_end(AppState& state) {
  if (!state.results->more_to_load() || state.paging.asking) return;
  const QListWidget& list = *state.widgets.text;
  if (list.count() > 0 && near_the_end(list)) ask_for_next_page(state);
}

void ask_for_more_rows(AppState& state) {
  if (state.results->more_to_load() && !state.paging.asking) ask_for_next_page(state);
}

void follow_the_list_end(AppState& state) {
  QListWidget* list = state.widgets.text;
  // Not through enter: asking changes nothing that the settle step follows,
  // and the list scrolls in many small steps. The page's arrival tells
  // what changed.
  QObject::connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list,
                   [&state] { ask_near_the_end(state); });
  QObject::connect(list, &QListWidget::currentRowChanged, list, [&state] { ask_near_the_end(state); });
}

}  // namespace velmo
