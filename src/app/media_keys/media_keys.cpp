#include "app/media_keys/media_keys.h"

#include <windows.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QWidget>
#include <array>
#include <optional>
#include <string>

#include "app/core/handler_guard.h"
#include "app/transport/transport.h"

namespace velmo {

namespace {

enum class MediaKey { play_pause, next, previous };

// The key an application command (of WM_APPCOMMAND) stands for, if it is one
// of the three.
std::optional<MediaKey> media_key_of_app_command(int command) {
  switch (command) {
    case APPCOMMAND_MEDIA_PLAY_PAUSE:
      return MediaKey::play_pause;
    case APPCOMMAND_MEDIA_NEXTTRACK:
      return MediaKey::next;
    case APPCOMMAND_MEDIA_PREVIOUSTRACK:
      return MediaKey::previous;
    default:
      return std::nullopt;
  }
}

struct HotKey {
  MediaKey key;
  UINT virtual_key;
  const char* name;
};

// The hot keys' ids are their places here.
constexpr std::array<HotKey, 3> kHotKeys = {{{MediaKey::play_pause, VK_MEDIA_PLAY_PAUSE, "play/pause"},
                                             {MediaKey::next, VK_MEDIA_NEXT_TRACK, "next"},
                                             {MediaKey::previous, VK_MEDIA_PREV_TRACK, "previous"}}};

// Sees every message of the GUI thread before Qt does; takes the media keys'
// and passes on the rest.
class MediaKeyFilter : public QAbstractNativeEventFilter {
 public:
  explicit MediaKeyFilter(AppState& state) : state_(state) {}

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override {
    if (type != "windows_generic_MSG") return false;
    const MSG& msg = *static_cast<const MSG*>(message);
    if (msg.message == WM_APPCOMMAND) {
      const std::optional<MediaKey> key = media_key_of_app_command(GET_APPCOMMAND_LPARAM(msg.lParam));
      if (!key) return false;
      press(*key, true);
      // Handled: Windows sends it to no other window. Messages Qt's event
      // dispatcher filters come without a result.
      if (result != nullptr) *result = TRUE;
      return true;
    }
    if (msg.message == WM_HOTKEY && msg.wParam < kHotKeys.size()) {
      press(kHotKeys[msg.wParam].key, state_.widgets.root->isActiveWindow());
      if (result != nullptr) *result = 0;
      return true;
    }
    return false;
  }

 private:
  // Queued: the handler may wait, and a wait inside Windows' call to the
  // window would hold up the message that brought the key. Away from the
  // window, play/pause never opens a box, as the desktop's controls do not.
  void press(MediaKey key, bool seen) {
    AppState& state = state_;
    QMetaObject::invokeMethod(
        state.widgets.root.get(),
        [&state, key, seen] {
          enter(state, [&state, key, seen] {
            switch (key) {
              case MediaKey::play_pause:
                seen ? play(state) : play_unseen(state);
                break;
              case MediaKey::next:
                down_song(state);
                break;
              case MediaKey::previous:
                up_song(state);
                break;
            }
          });
        },
        Qt::QueuedConnection);
  }

  AppState& state_;
};

}  // namespace

void offer_media_keys(AppState& state) {
  // Lives as long as the process: Qt keeps no ownership of filters.
  QCoreApplication::instance()->installNativeEventFilter(new MediaKeyFilter(state));
  const HWND window = reinterpret_cast<HWND>(state.widgets.root->winId());
  std::string held;
  for (std::size_t id = 0; id < kHotKeys.size(); ++id) {
    if (RegisterHotKey(window, static_cast<int>(id), MOD_NOREPEAT, kHotKeys[id].virtual_key)) continue;
    held += held.empty() ? "" : ", ";
    held += kHotKeys[id].name;
  }
  if (!held.empty()) {
    diagnostic_line(state.diagnostics, {"media keys", held,
                                        "are held by another program: they reach the player only while its "
                                        "window has the focus"});
  }
}

}  // namespace velmo
