#include "app/core/app_state.h"

#include "app/core/display_text.h"
#include "app/core/gui_thread.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

namespace velmo {

// Defined here, where QWidget is a complete type, as the unique_ptr to it needs for deletion.
Widgets::Widgets() = default;
Widgets::~Widgets() = default;
Widgets::Widgets(Widgets&&) noexcept = default;
Widgets& Widgets::operator=(Widgets&&) noexcept = default;

AppState::AppState(ServiceClient service_client, Folders player_folders)
    : client(std::move(service_client)), folders(std::move(player_folders)) {
  open_gui_thread_mailbox();  // workers tell of their tracks through it
}

StateLink link_to(const AppState& state) { return state.self; }

void post_to_state(const StateLink& link, std::function<void(AppState&)> news) {
  post_to_gui_thread([link, news = std::move(news)] {
    if (const std::shared_ptr<AppState*> alive = link.lock()) news(**alive);
  });
}

void set_current_row(AppState& state, std::shared_ptr<TrackList> list, int row) {
  state.number_contents = list->contents();
  state.playing = std::move(list);
  state.number = row;
}

bool current_row_of_these_rows(const AppState& state) {
  return state.playing != nullptr && state.playing->contents() == state.number_contents;
}

ServiceClient client_for_request(const AppState& state) {
  ServiceClient client = state.client;
  client.notices = [sink = state.diagnostics](const std::string& line) { diagnostic_line(sink, {line}); };
  return client;
}

// busy is cleared on both ways out; left true after a throw, it would keep other handlers from
// running.
void inform(AppState& state, const QString& title, const QString& message) {
  state.busy = true;
  try {
    state.show_info(title, message);
  } catch (...) {
    state.busy = false;
    throw;
  }
  state.busy = false;
}

void get_input(AppState& state) { state.user_input = state.widgets.entry->text().toStdString(); }

std::vector<int> selected_rows(const AppState& state) {
  std::vector<int> rows;
  for (const QListWidgetItem* item : state.widgets.text->selectedItems())
    rows.push_back(state.widgets.text->row(item));
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::vector<Track> selected_tracks(const AppState& state) {
  std::vector<Track> tracks;
  for (const int row : selected_rows(state)) tracks.push_back(state.results->row(row));
  return tracks;
}

QString pause_resume(const AppState& state) { return state.widgets.bottonPlay->text(); }

void set_pause_resume(AppState& state, const QString& text) {
  state.widgets.bottonPlay->setText(text);
  // A screen reader reads what a press does, not the glyph.
  state.widgets.bottonPlay->setAccessibleName(text == kPlaying ? "暂停" : "播放");
}

// The label stands at x 130, before the three buttons at x 306: a longer
// text is cut with "…" there rather than run over them.
constexpr int kNowSongWidth = 306 - 130 - 4;

QString now_song_of(const CurrentTrack& track) { return display_text(track.name + "-" + track.artist); }

QString now_song(const AppState& state) { return state.widgets.text_now_song->accessibleName(); }

void set_now_song(AppState& state, const QString& text) {
  QLabel* label = state.widgets.text_now_song;
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, kNowSongWidth);
  label->setText(shown);
  // The whole text for a screen reader, and for the eye under the pointer.
  label->setAccessibleName(text);
  label->setToolTip(shown == text ? QString() : text);
  label->adjustSize();  // a label at its natural size grows with its text
}

}  // namespace velmo
