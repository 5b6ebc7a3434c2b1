#include "app/save/save.h"

#include <QKeySequence>
#include <QProgressBar>
#include <QPushButton>
#include <filesystem>
#include <stdexcept>

#include "app/core/controls.h"
#include "app/core/gui_thread.h"
#include "app/core/handler_guard.h"
#include "app/core/setting.h"
#include "app/core/settings_keeper.h"
#include "app/core/task_thread.h"
#include "app/rows/result_rows.h"
#include "app/save/save_indicator.h"
#include "app/save/save_settings.h"
#include "playback/player.h"
#include "playback/track_file_name.h"

namespace velmo {

namespace {

// The thread saves run on: one, made with the first save and kept. Named as
// the playback workers are: it downloads tracks too. Only the GUI thread
// makes it or asks after it.
TaskThread* made_save_thread = nullptr;

TaskThread& save_thread() {
  if (made_save_thread == nullptr) made_save_thread = new TaskThread("bf");
  return *made_save_thread;
}

// Whether the address played can serve the save: it was looked up at the
// level the save asks for, or nothing tells of a better one.
bool played_level_serves_save(const AppState& state, const std::vector<int>& offered) {
  return offered.empty() ||
         bitrate_to_ask(offered, state.save.play_bitrate) == bitrate_to_ask(offered, state.save.save_bitrate);
}

SaveItem item_of_current(const AppState& state) {
  const CurrentTrack& track = *state.current;
  const bool same_level = played_level_serves_save(state, track.mp3_bitrates);
  return {track.rid,        track.name,  track.artist,      same_level ? track.url : std::string(),
          state.lyrics.lrc, track.album, track.mp3_bitrates, track.pic120};
}

// Row `row` to save: the current track as it was looked up; a track chosen
// earlier under its address while it is whole in the playback cache (it is
// copied from there); else a track to be looked up.
SaveItem item_of_row(const AppState& state, int row) {
  const ChosenTrack chosen = state.results->chosen(row);
  if (state.current && state.current->rid == chosen.rid) return item_of_current(state);
  const auto address = state.save.addresses.find(chosen.rid.text);
  const bool whole = address != state.save.addresses.end() && player::whole_in_cache(address->second) &&
                     played_level_serves_save(state, chosen.mp3_bitrates);
  return {chosen.rid, chosen.name,  chosen.artist,      whole ? address->second : std::string(),
          {},         chosen.album, chosen.mp3_bitrates, chosen.pic120};
}

// The rows the listener picked, in the list's order; with none, the current
// track.
std::vector<SaveItem> items_to_save(const AppState& state) {
  std::vector<SaveItem> items;
  for (const int row : picked_rows(state)) items.push_back(item_of_row(state, row));
  if (items.empty() && state.current) items.push_back(item_of_current(state));
  return items;
}

void show_progress(AppState& state, const std::optional<SaveProgress>& progress) {
  state.save.progress = progress;
  QProgressBar* indicator = state.save.indicator;
  if (progress) {
    const std::optional<int> percent = percent_of_row(*progress);
    indicator->setRange(0, 100);
    indicator->setValue(percent.value_or(0));
    const QString text = progress_text(*progress);
    indicator->setFormat(text);
    indicator->setAccessibleDescription(text);
    indicator->setToolTip(text);
  }
  indicator->setVisible(progress.has_value());
  for (const auto& told : state.save.progress_told) told(progress);
}

// "（320k）": the bitrate the saved file's frames have, whatever was asked.
QString bitrate_shown(const SaveTally& tally) {
  return tally.last_bitrate ? QString("（%1k）").arg(*tally.last_bitrate) : QString();
}

void show_box(AppState& state, const SaveTally& tally) {
  if (tally.cancelled) return;  // the listener asked for it: nothing to tell
  // Only what was written counts as saved; a track saved before is told apart.
  if (tally.saved + tally.failed + tally.already_saved > 1) {
    QString text = QString("下载完成：%1 首成功，%2 首失败").arg(tally.saved).arg(tally.failed);
    if (tally.already_saved > 0) text += QString("，%1 首已下载过").arg(tally.already_saved);
    if (tally.without_cover > 0) text += QString("，%1 首未能加入封面").arg(tally.without_cover);
    inform(state, "温馨提示：", text);
  } else if (tally.saved == 1) {
    const QString cover = tally.without_cover > 0 ? "（未能加入封面）" : "";
    inform(state, "温馨提示：",
           "下载成功" + bitrate_shown(tally) + "！保存在" + display_name(state.folders.downloads) + "目录下" +
               cover);
  } else if (tally.already_saved == 1) {
    inform(state, "温馨提示：", "已经下载过了！保存在" + display_name(state.folders.downloads) + "目录下");
  }
}

// A box never opens inside another handler's wait: one due then shows once
// that handler is done.
void show_box_when_free(AppState& state) {
  if (!state.save.box_due || state.busy) return;
  const SaveTally tally = *state.save.box_due;
  state.save.box_due.reset();
  show_box(state, tally);
}

// An entry point, from the save thread's news. A save that had taken its
// last row when more were asked for ends beside the new one, which it
// leaves as it is.
void save_ended(AppState& state, const std::shared_ptr<SaveQueue>& queue, const SaveTally& tally) {
  enter(state, [&] {
    if (queue == state.save.queue) {
      state.save.cancel.reset();
      state.save.queue.reset();
      show_progress(state, std::nullopt);
    }
    state.save.box_due = tally;
    show_box_when_free(state);
  });
}

void start_save(AppState& state, std::vector<SaveItem> items) {
  // The progress shows under the label: it names the current track, never
  // the "未选中歌曲" of an earlier press.
  if (now_song(state) == kNoSongChosen) {
    set_now_song(state, state.current ? now_song_of(*state.current) : "");
  }
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  state.save.cancel = cancel;
  show_progress(state, SaveProgress{1, static_cast<int>(items.size()), 0, 0});
  state.save.queue = std::make_shared<SaveQueue>(std::move(items));
  SaveJob job{state.save.queue,         client_for_request(state),
              state.folders.downloads,  state.folders.playback_cache,
              state.client.save_limits, state.diagnostics,
              state.save.name_template, state.save.save_bitrate,
              save_choices(state)};
  // News reaches the state on the GUI thread, in the order it was told.
  save_thread().run([job = std::move(job), cancel, link = link_to(state)] {
    const SaveTally tally = run_saves(job, *cancel, [link](const SaveProgress& progress) {
      post_to_state(link, [progress](AppState& state) { show_progress(state, progress); });
    });
    post_to_state(link, [queue = job.items, tally](AppState& state) { save_ended(state, queue, tally); });
  });
}

}  // namespace

std::vector<QWidget*> build_save(AppState& state, QWidget* window) {
  QPushButton* button = add_button(window, "bottonDownload", "下  载", 15);
  state.widgets.bottonDownload = button;
  take_save_settings(state);
  button->move(30, 58);
  button->adjustSize();
  button->setAccessibleName("下载");  // its text is spaced out for the eye
  on_click(state, button, download);
  on_key(state, window, Qt::Key_Escape, cancel_save);
  state.notices.chosen.push_back([](AppState& state, const ChosenTrack& chosen) {
    if (state.current) state.save.addresses[chosen.rid.text] = state.current->url;
  });
  state.notices.settle.push_back([](AppState& state) {
    if (!state.save.box_due) return;
    // After the settle step, from the event loop: the handler is done by then.
    post_to_state(link_to(state), show_box_when_free);
  });
  return {button};
}

void build_save_progress(AppState& state, QWidget* window, const QRect& area) {
  auto* indicator = add_control<QProgressBar>(window, "save_progress", 7);
  indicator->setGeometry(area);
  indicator->setTextVisible(true);
  indicator->setAlignment(Qt::AlignCenter);
  // A flat bar: the style's own is drawn with lines that Qt's raster engine
  // hands to its thread pool, a second thread painting at every update.
  indicator->setStyleSheet(
      "QProgressBar { border: 1px solid palette(mid); background: palette(base); }"
      "QProgressBar::chunk { background: palette(highlight); }");
  indicator->setAccessibleName("下载进度");
  indicator->hide();
  state.save.indicator = indicator;
}

void download(AppState& state) {
  guarded(state, "save failed", [&] {
    get_input(state);
    if (state.user_input->empty()) {
      set_now_song(state, kNoSongChosen);
      return;
    }
    std::filesystem::create_directories(state.folders.downloads);
    std::vector<SaveItem> items = items_to_save(state);
    if (items.empty()) return;
    // Rows saved while a save runs join it, unless it has taken its last.
    const int added = static_cast<int>(items.size());
    if (save_under_way(state) && state.save.queue->add(std::move(items))) {
      if (state.save.progress) {
        SaveProgress joined = *state.save.progress;
        joined.rows += added;
        show_progress(state, joined);
      }
      return;
    }
    start_save(state, std::move(items));
  });
}

void cancel_save(AppState& state) {
  guarded(state, "cancel failed", [&] {
    if (state.save.cancel) state.save.cancel->store(true);
  });
}

bool save_under_way(const AppState& state) { return state.save.cancel != nullptr; }

// Asking makes no thread: a "bf" thread is one that saves or plays.
bool save_thread_idle() { return made_save_thread == nullptr || made_save_thread->idle(); }

}  // namespace velmo
