#include "app/startup.h"

#include <QApplication>
#include <QWidget>
#include <future>
#include <utility>

#include "app/core/app_state.h"
#include "app/core/desktop_id.h"
#include "app/core/diagnostics.h"
#include "app/core/display.h"
#include "app/core/playback_cache.h"
#include "app/core/process.h"
#include "app/core/settings_file.h"
#include "app/core/settings_keeper.h"
#include "app/core/way_out.h"
#include "app/library/library_room.h"
#include "app/settings/settings_window.h"
#include "app/window.h"
#include "net/partial_file.h"
#include "support/paths.h"

#ifdef VELMO_WITH_MPRIS
#include "app/mpris/mpris.h"
#include "app/save/launcher_entry.h"
#endif
#ifdef _WIN32
#include "app/media_keys/media_keys.h"
#endif

namespace velmo {

namespace {

// The claim started as the player began, now that the window is shown.
void take_cache_claim(AppState& state, std::future<CacheClaim>& cache_claim) {
  try {
    const CacheClaim claim = cache_claim.get();
    state.folders.playback_cache = claim.folder;
    if (claim.moved_because) {
      report_failure(standard_streams(), "the playback cache is in " + utf8_from_path(claim.folder),
                     *claim.moved_because);
    }
  } catch (const std::exception& error) {
    report_failure(standard_streams(), "cannot clear the playback cache folder", error.what());
    end_process(kExitStartupFailed);  // the window is built: no way back through its destruction
  }
}

}  // namespace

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
  Folders folders;
  std::filesystem::path settings_path;
  try {
    folders = player_folders();
    settings_path = settings_file();
  } catch (const std::exception& error) {
    report_failure(standard_streams(), "cannot find the player's folders", error.what());
    return kExitStartupFailed;
  }
  // Another player may be running: its cache stays as it is. Nothing plays
  // before the claim is taken below, and until then no cache folder is set.
  std::future<CacheClaim> cache_claim =
      claim_and_empty_playback_cache(std::exchange(folders.playback_cache, {}), cache_fallback_root());
  AppState state(ServiceClient(std::move(settings)), std::move(folders));
  // Saves that a kill cut short left their partial files behind; those of a
  // running player's saves are locked and stay.
  net::remove_leftover_partial_files(state.folders.downloads);

  // Of what the listener set, only what the rooms keep outlives a run.
  open_settings(state, settings_path);
  take_folder_settings(state);
  // The listener's lists open beside the window's making.
  std::future<std::unique_ptr<library::Library>> library =
      start_opening_library(state.folders.library_file, backup_folder(state));

  build_window(state);
  // The way out is taken as the window closes, whatever loop runs then: the
  // process may end inside a handler's wait.
  QObject::connect(application.get(), &QGuiApplication::lastWindowClosed, application.get(),
                   [&state] { take_way_out(state); });
  state.widgets.root->show();
  // Before the bus, the test's hook and the event loop, which can play.
  take_cache_claim(state, cache_claim);
  take_library(state, library);
#ifdef VELMO_WITH_MPRIS
  offer_mpris(state);
  offer_launcher_progress(state);
#endif
#ifdef _WIN32
  offer_media_keys(state);
#endif
  if (on_shown) on_shown(state);
  const int status = application->exec();
  take_way_out(state);
  end_process(status);
}

}  // namespace velmo
