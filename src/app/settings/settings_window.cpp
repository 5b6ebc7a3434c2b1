/*
 * Builds the settings window at its first opening and keeps it for later ones, when only its texts
 * are brought up to date. There is no step that confirms the whole: each control passes its choice
 * on when it is made, the name template when its editing ends. A chosen folder is first tried by
 * folder_refusal, and a refused one leaves the setting as it was. build_settings has to run before
 * the window is used, since it puts in place the dialog that both folder buttons call. The
 * download folder can also be taken or chosen while no window exists.
 */
#include "app/settings/settings_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <fstream>
#include <random>
#include <system_error>

#include "app/core/controls.h"
#include "app/core/handler_guard.h"
#include "app/core/settings_keeper.h"
#include "app/library/library_room.h"
#include "app/library/search_history.h"
#include "app/save/save_settings.h"
#include "playback/name_template.h"
#include "support/paths.h"

namespace velmo {

namespace {

namespace fs = std::filesystem;

// A folder is kept as its absolute path; empty: the player's own.
bool is_absolute_or_none(const QString& folder) {
  // An empty text has to pass, being the default of both folder settings; a relative path is
  // turned down because its meaning would change with the working directory.
  return folder.isEmpty() || path_of_text(folder).is_absolute();
}

const Setting<QString> kDownloadFolderSetting{"save/folder", {}, is_absolute_or_none};
const Setting<QString> kBackupFolderSetting{"library/backups", {}, is_absolute_or_none};

std::optional<fs::path> real_folder_dialog(QWidget* parent, const QString& title, const fs::path& from) {
  const QString chosen = QFileDialog::getExistingDirectory(parent, title, text_of_path(from));
  // The dialog answers with an empty string when it is cancelled; that must not become an empty
  // path, which would look like a choice.
  if (chosen.isEmpty()) return std::nullopt;
  return path_of_text(chosen);
}

void follow_folders(AppState& state) {
  SettingsRoom& room = state.settings_window;
  // room.window is set only after the labels are made, so this one test covers the two pointers
  // used below.
  if (room.window == nullptr) return;
  room.download_folder->setText(display_name(state.folders.downloads));
  room.backup_folder->setText(display_name(backup_folder(state)));
}

void choose_download(AppState& state) {
  SettingsRoom& room = state.settings_window;
  const std::optional<fs::path> chosen =
      room.choose_folder(room.window, "下载文件夹", state.folders.downloads);
  // choose_download_folder tries the folder, keeps it and shows any refusal itself, so its answer
  // is not needed here.
  if (chosen) choose_download_folder(state, *chosen);
}

void choose_backups(AppState& state) {
  SettingsRoom& room = state.settings_window;
  const std::optional<fs::path> chosen =
      room.choose_folder(room.window, "音乐库备份文件夹", backup_folder(state));
  if (!chosen) return;
  if (const std::string why = folder_refusal(*chosen); !why.empty()) {
    // The diagnostic line gets the folder and the exact reason; the window shows only the general
    // wording.
    report_failure(state.diagnostics, "cannot keep backups in " + utf8_from_path(*chosen), why);
    room.backup_word->setText(kFolderNotWritable);
    return;
  }
  room.backup_word->clear();
  // Kept before follow_folders, which reads the folder back through backup_folder and would
  // otherwise show the former one.
  keep_setting(state, kBackupFolderSetting, text_of_path(*chosen));
  follow_folders(state);
}

// The levels a listener chooses from, as the window names them.
const struct {
  const char* text;
  // In kbit/s, and carried as the item's data. It has to be a level that is_bitrate_level accepts:
  // the setters refuse any other, and add_levels does not look at their answer.
  int kbps;
} kLevels[] = {{"标准 128k", 128}, {"较高 192k", 192}, {"高品 320k", 320}};

// The current track's file name by the template in the entry (a sample
// track's before any), or why the template is refused.
void follow_name_template(AppState& state) {
  // Runs at each edit and only previews: nothing is kept until keep_name_template, so a half-typed
  // template does not reach the saves.
  SettingsRoom& room = state.settings_window;
  const std::string typed = room.name_template->text().toStdString();
  if (const std::optional<std::string> fault = player::name_template_fault(typed)) {
    room.name_preview->setText(QString::fromStdString(*fault));
    return;
  }
  const player::TrackNames names =
      state.current ? player::TrackNames{state.current->name, state.current->artist, state.current->album}
                    : player::TrackNames{"晴天", "周杰伦", "叶惠美"};
  // The base folder is left empty so that the preview shows just the part the template makes,
  // without the download folder before it.
  const fs::path file = player::templated_track_file({}, typed, names);
  room.name_preview->setText("例如：" + text_of_path(file));
}

// A refused template stays in the entry with the reason under it, while saves go on using the last
// one accepted.
void keep_name_template(AppState& state) {
  SettingsRoom& room = state.settings_window;
  const std::optional<std::string> refused =
      choose_name_template(state, room.name_template->text().toStdString());
  if (refused) room.name_preview->setText(QString::fromStdString(*refused));
}

QComboBox* add_levels(AppState& state, QWidget* window, const char* name, const QString& accessible,
                      int chosen, bool (*choose)(AppState&, int)) {
  // The first item added to an empty combo box becomes the current one, so a `chosen` that matches
  // no level shows the first.
  auto* levels = add_control<QComboBox>(window, name, 10);
  levels->setAccessibleName(accessible);
  for (const auto& level : kLevels) {
    levels->addItem(level.text, level.kbps);
    if (level.kbps == chosen) levels->setCurrentIndex(levels->count() - 1);
  }
  // activated comes only from the listener's own picking, so setting the index above keeps
  // nothing. Picking the third item gives index 2, whose data is 320, and `choose` receives 320.
  QObject::connect(levels, &QComboBox::activated, window, [&state, levels, choose](int index) {
    enter(state, [&] { choose(state, levels->itemData(index).toInt()); });
  });
  return levels;
}

// Writes all three choices whichever box changed, so the three pointers must be set before any box
// can report a change.
void keep_save_choices(AppState& state) {
  const SettingsRoom& room = state.settings_window;
  choose_save_choices(state, {room.lyrics_beside->isChecked(), room.cover_inside->isChecked(),
                              room.lyrics_inside->isChecked()});
}

QCheckBox* add_choice(AppState& state, QWidget* window, const char* name, const QString& text, bool checked) {
  auto* box = add_control<QCheckBox>(window, name, 10);
  box->setText(text);
  box->setAccessibleName(text);
  // Set before toggled is connected: a box starts unchecked, so checking it would otherwise call
  // keep_save_choices while some of the room's boxes are still null.
  box->setChecked(checked);
  QObject::connect(box, &QCheckBox::toggled, window,
                   [&state] { enter(state, [&state] { keep_save_choices(state); }); });
  return box;
}

void clear_history(AppState& state) {
  guarded(state, "cannot clear the recently played",
          [&] { keep_change(state, library::ClearList{library::kHistory}); });
}

QPushButton* add_row_button(AppState& state, QWidget* window, const char* name, const QString& text,
                            void (*handler)(AppState&)) {
  // The handler is a plain function pointer, so a lambda passed for it cannot capture; it gets the
  // state as its argument.
  QPushButton* button = add_button(window, name, text, 10);
  button->setAccessibleName(text);
  on_click(state, button, handler);
  return button;
}

QLabel* add_value(QWidget* window, const char* name, const QString& accessible) {
  QLabel* label = add_label(window, name, "", 10);
  label->setAccessibleName(accessible);
  // Lets the listener select the shown path and copy it.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A word in red under a folder, for why it was not taken.
QLabel* add_word(QWidget* window, const char* name) {
  QLabel* word = add_label(window, name, "", 10);
  word->setAccessibleName("提示");
  // A copy of this label's palette is changed and set back, so the other labels keep their colour.
  QPalette red = word->palette();
  red.setColor(QPalette::WindowText, QColor(0xc0, 0x20, 0x20));
  word->setPalette(red);
  return word;
}

void build_settings_window(AppState& state) {
  SettingsRoom& room = state.settings_window;
  // The parent owns the window and deletes it, while Qt::Window makes it a window of its own
  // instead of a child drawn inside the parent. The grid has three columns: names, values and
  // buttons.
  auto* window = new QWidget(state.widgets.root.get(), Qt::Window);
  window->setObjectName("settings_window");
  window->setWindowTitle("设置");
  window->setAccessibleName("设置");
  auto* grid = new QGridLayout(window);

  grid->addWidget(add_label(window, "download_folder_label", "下载文件夹：", 10), 0, 0);
  room.download_folder = add_value(window, "download_folder", "下载文件夹");
  grid->addWidget(room.download_folder, 0, 1);
  grid->addWidget(add_row_button(state, window, "choose_download_folder", "选择…", choose_download), 0, 2);
  room.download_word = add_word(window, "download_word");
  grid->addWidget(room.download_word, 1, 1, 1, 2);

  grid->addWidget(add_label(window, "backup_folder_label", "音乐库备份：", 10), 2, 0);
  room.backup_folder = add_value(window, "backup_folder", "音乐库备份文件夹");
  grid->addWidget(room.backup_folder, 2, 1);
  grid->addWidget(add_row_button(state, window, "choose_backup_folder", "选择…", choose_backups), 2, 2);
  room.backup_word = add_word(window, "backup_word");
  grid->addWidget(room.backup_word, 3, 1, 1, 2);
  grid->addWidget(add_label(window, "backup_note", "（下次启动时生效）", 9), 4, 1);

  grid->addWidget(add_label(window, "name_template_label", "文件名：", 10), 5, 0);
  room.name_template = add_control<QLineEdit>(window, "name_template", 10);
  room.name_template->setAccessibleName("文件名模板");
  room.name_template->setToolTip("{title} 歌名，{artist} 歌手，{album} 专辑，/ 分出文件夹");
  room.name_template->setText(QString::fromStdString(state.save.name_template));
  grid->addWidget(room.name_template, 5, 1, 1, 2);
  room.name_preview = add_label(window, "name_preview", "", 9);
  room.name_preview->setAccessibleName("文件名预览");
  grid->addWidget(room.name_preview, 6, 1, 1, 2);
  // textEdited follows typing but not setText, so filling the entry above triggers no preview;
  // open_settings_window makes the first one.
  QObject::connect(room.name_template, &QLineEdit::textEdited, window,
                   [&state] { follow_name_template(state); });
  // Comes with Return or when the entry loses the focus.
  QObject::connect(room.name_template, &QLineEdit::editingFinished, window,
                   [&state] { enter(state, [&state] { keep_name_template(state); }); });

  grid->addWidget(add_label(window, "save_level_label", "下载音质：", 10), 7, 0);
  room.save_level =
      add_levels(state, window, "save_level", "下载音质", state.save.save_bitrate, choose_save_bitrate);
  grid->addWidget(room.save_level, 7, 1, Qt::AlignLeft);
  grid->addWidget(add_label(window, "play_level_label", "播放音质：", 10), 8, 0);
  room.play_level =
      add_levels(state, window, "play_level", "播放音质", state.save.play_bitrate, choose_play_bitrate);
  grid->addWidget(room.play_level, 8, 1, Qt::AlignLeft);

  const SaveChoices choices = save_choices(state);
  room.lyrics_beside = add_choice(state, window, "lyrics_beside", "歌词另存为 .lrc", choices.lyrics_beside);
  room.cover_inside = add_choice(state, window, "cover_inside", "封面写入文件", choices.cover_inside);
  room.lyrics_inside = add_choice(state, window, "lyrics_inside", "歌词写入文件", choices.lyrics_inside);
  auto* boxes = new QHBoxLayout;
  for (QCheckBox* box : {room.lyrics_beside, room.cover_inside, room.lyrics_inside}) boxes->addWidget(box);
  boxes->addStretch();
  grid->addLayout(boxes, 9, 0, 1, 3);

  grid->addWidget(
      add_row_button(state, window, "clear_searches", "清除搜索历史", [](AppState& s) { clear_searches(s); }),
      10, 0);
  grid->addWidget(add_row_button(state, window, "clear_history", "清除最近播放", clear_history), 10, 1,
                  Qt::AlignLeft);
  grid->setColumnStretch(1, 1);
  // close only hides the window, as it is not set to be deleted on closing; room.window and the
  // controls stay valid for the next opening.
  QObject::connect(new QShortcut(QKeySequence(Qt::Key_Escape), window), &QShortcut::activated, window,
                   &QWidget::close);
  window->resize(520, window->sizeHint().height());
  // Set once every control exists, and before follow_folders, which does nothing while it is null.
  room.window = window;
  follow_folders(state);
}

}  // namespace

void take_folder_settings(AppState& state) {
  const QString downloads = take_setting(state, kDownloadFolderSetting);
  // With nothing kept, the folder already in the state stands.
  if (!downloads.isEmpty()) state.folders.downloads = path_of_text(downloads);
}

void build_settings(AppState& state, QWidget* window) {
  // A replacement dialog has to be put in after this call, which overwrites whatever was there.
  state.settings_window.choose_folder = real_folder_dialog;
  on_key(state, window, Qt::CTRL | Qt::Key_Comma, open_settings_window);
}

fs::path backup_folder(AppState& state) {
  const QString chosen = take_setting(state, kBackupFolderSetting);
  if (!chosen.isEmpty()) return path_of_text(chosen);
  // The default lies beside the library file: for "/a/b/library" it is "/a/b/backups".
  return state.folders.library_file.parent_path() / "backups";
}

void open_settings_window(AppState& state) {
  guarded(state, "cannot open the settings", [&] {
    if (state.settings_window.window == nullptr) build_settings_window(state);
    // A refusal from an earlier opening would otherwise still stand under a folder that is in use.
    state.settings_window.download_word->clear();
    state.settings_window.backup_word->clear();
    follow_folders(state);
    // The current track may have changed since the window was last open.
    follow_name_template(state);
    QWidget* window = state.settings_window.window;
    // show alone would leave a window that is already open behind the others, hence the two calls
    // after it.
    window->show();
    window->raise();
    window->activateWindow();
  });
}

// Empty means the folder can be used. It finds out by doing: missing folders are created, parents
// too, and stay; then a one-byte file is written and removed.
std::string folder_refusal(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return error.message();
  if (!fs::is_directory(folder, error)) return "it is not a folder";
  // The random number keeps the probe from landing on a file of the same name, which opening it
  // would truncate.
  const fs::path probe = folder / (".velmo-probe-" + std::to_string(std::random_device{}()));
  {
    std::ofstream out(probe, std::ios::binary);
    out << 'v';
    // The byte may still sit in the stream's buffer, so only the flush shows whether it can be
    // written; a failed opening shows here too.
    if (!out.flush()) {
      fs::remove(probe, error);
      return "it cannot be written";
    }
  }
  // After the block, so that the file is closed first: Windows does not remove one that is open.
  // The outcome is not looked at, since the write has already succeeded.
  fs::remove(probe, error);
  return {};
}

bool choose_download_folder(AppState& state, const fs::path& folder) {
  SettingsRoom& room = state.settings_window;
  if (const std::string why = folder_refusal(folder); !why.empty()) {
    report_failure(state.diagnostics, "cannot save into " + utf8_from_path(folder), why);
    // Null until the window is first built; the refusal is then told by the diagnostic line and
    // the returned false alone.
    if (room.download_word != nullptr) room.download_word->setText(kFolderNotWritable);
    return false;
  }
  // Changed only after the trial has passed, and before follow_folders, which shows this value.
  state.folders.downloads = folder;
  keep_setting(state, kDownloadFolderSetting, text_of_path(folder));
  if (room.download_word != nullptr) room.download_word->clear();
  follow_folders(state);
  return true;
}

}  // namespace velmo
