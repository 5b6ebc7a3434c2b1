// The application's state for the whole run: the result list, the current
// track, the entry snapshot and the widgets. Only the GUI thread touches it.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/folders.h"
#include "service/result_list.h"
#include "service/service_client.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace velmo {

struct Widgets {
  std::unique_ptr<QWidget> root;
  QLabel* label = nullptr;
  QLineEdit* entry = nullptr;
  QPushButton* bottonSearch = nullptr;
  QPushButton* bottonPlay = nullptr;  // its text is the variable pause_resume
  QPushButton* bottonUp = nullptr;
  QPushButton* bottonDown = nullptr;
  QLabel* text_now_song = nullptr;  // its text is the variable now_song
  QPushButton* bottonDownload = nullptr;
  QListWidget* text = nullptr;  // the result rows

  Widgets();
  ~Widgets();
  Widgets(Widgets&&) noexcept;
  Widgets& operator=(Widgets&&) noexcept;
};

// The track last looked up: set together by a successful look-up.
struct CurrentTrack {
  std::string url;
  std::string name;
  std::string artist;
};

using InformationBox = std::function<void(const QString& title, const QString& message)>;

struct AppState {
  AppState(ServiceClient service_client, Folders player_folders);

  ServiceClient client;
  Folders folders;
  ResultList results;
  std::optional<int> number;              // the row last chosen
  std::optional<CurrentTrack> current;    // unset until a look-up succeeds
  std::optional<std::string> user_input;  // the entry as last copied, UTF-8
  Widgets widgets;
  // Shows a modal information box; tests put an observer in its place.
  InformationBox show_info;
};

// Copies the entry's text, unchanged and untrimmed, into user_input.
void get_input(AppState& state);

// The two text variables: reading and setting them goes through the widget.
QString pause_resume(const AppState& state);
void set_pause_resume(AppState& state, const QString& text);
QString now_song(const AppState& state);
void set_now_song(AppState& state, const QString& text);

}  // namespace velmo
