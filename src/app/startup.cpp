#include "app/startup.h"

#include <QApplication>
#include <QWidget>

#include "app/app_state.h"
#include "app/desktop_id.h"
#include "app/diagnostics.h"
#include "app/display.h"
#include "app/listener_settings.h"
#include "app/lyrics.h"
#include "app/lyrics_toggle.h"
#include "app/play_order.h"
#include "app/playback_cache.h"
#include "app/process.h"
#include "app/settings_keeper.h"
#include "app/window.h"
#include "net/partial_file.h"

#ifdef VELMO_WITH_MPRIS
#include "app/mpris.h"
#endif

namespace velmo {

void remove_playback_cache(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::remove_all(folder);
}

int run_player(int argc, char** argv, const std::function<void(AppState&)>& on_shown) {
  open_standard_descriptors();
  settle_signal_dispositions();
  end_on_termination_signals();
  if (!settle_home_folder()) {
    report_failure(standard_streams(), "cannot find the home folder",
                   "HOME is not set and the account has none");
    return kExitStartupFailed;
  }
  ServiceSettings settings;
  try {
    settings = settings_from_environment();
  } catch (const SettingsError& error) {
    report_failure(standard_streams(), error.variable(), error.why());
    return kExitBadSetting;
  }
  const std::unique_ptr<QApplication> application = open_display(argc, argv);
  QGuiApplication::setDesktopFileName(kApplicationId);
  Folders folders = player_folders();
  try {
    // Another player may be running: its cache stays as it is.
    const CacheClaim claim = claim_playback_cache(folders.playback_cache, cache_fallback_root());
    folders.playback_cache = claim.folder;
    if (claim.moved_because) {
      report_failure(standard_streams(), "the playback cache is in " + claim.folder.string(),
                     *claim.moved_because);
    }
    remove_playback_cache(folders.playback_cache);
  } catch (const std::exception& error) {
    report_failure(standard_streams(), "cannot clear the playback cache folder", error.what());
    return kExitStartupFailed;
  }
  AppState state(ServiceClient(std::move(settings)), std::move(folders));
  // Saves that a kill cut short left their partial files behind; those of a
  // running player's saves are locked and stay.
  net::remove_leftover_partial_files(state.folders.downloads);

  prepare_lyrics_thread();
  // Of what the listener set, only these outlive a run.
  state.settings_path = settings_file();
  state.listener = read_settings(state.settings_path, state.diagnostics);
  state.play_order.order = play_order_named(state.listener.play_order);

  build_window(state);
  restore_lyrics_window(state);
  // A change still to be written is written as the window closes, whatever
  // loop runs then: the process may end inside a handler's wait.
  QObject::connect(application.get(), &QGuiApplication::lastWindowClosed, application.get(),
                   [&state] { keep_pending_settings(state); });
  state.widgets.root->show();
#ifdef VELMO_WITH_MPRIS
  offer_mpris(state);
#endif
  if (on_shown) on_shown(state);
  end_process(application->exec());
}

}  // namespace velmo
