// What the settings keeper holds in the application state
// (app/core/settings_keeper.h).
#pragma once

#include <QVariantMap>
#include <filesystem>

class QTimer;

namespace velmo {

struct KeptSettings {
  std::filesystem::path file;  // empty: kept nowhere, as in a window built for a test
  QVariantMap values;          // every key, as read at start and as the rooms set them since
  QVariantMap changed;         // what this player set since its last write: all a write puts in the file
  bool ours = true;            // false: the file is not the player's and is never written over
  bool dirty = false;          // a value changed since the last write
  QTimer* timer = nullptr;     // single-shot: the write kSettingsQuiet after the last change
};

}  // namespace velmo
