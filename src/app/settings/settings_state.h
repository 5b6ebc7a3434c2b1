// The settings window's slice of the state.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace velmo {

struct SettingsRoom {
  QWidget* window = nullptr;  // made when first opened
  QLabel* download_folder = nullptr;
  QLabel* download_word = nullptr;  // why a folder chosen was not taken
  QLabel* backup_folder = nullptr;
  QLabel* backup_word = nullptr;
  QLineEdit* name_template = nullptr;
  QLabel* name_preview = nullptr;  // the current track's name by it, or why it is refused
  QComboBox* save_level = nullptr;
  QComboBox* play_level = nullptr;
  QCheckBox* lyrics_beside = nullptr;
  QCheckBox* cover_inside = nullptr;
  QCheckBox* lyrics_inside = nullptr;
  // Asks for a folder, starting at `from`; none when the listener gave up.
  // Tests put their answer in its place: no real dialog opens under them.
  std::function<std::optional<std::filesystem::path>(QWidget* parent, const QString& title,
                                                     const std::filesystem::path& from)>
      choose_folder;
};

}  // namespace velmo
