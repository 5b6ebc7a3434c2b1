#include "app/startup.h"

#include <QApplication>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/app_state.h"
#include "app/desktop_id.h"
#include "app/diagnostics.h"
#include "app/mpris.h"
#include "app/window.h"

namespace velmo {

void remove_playback_cache(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::remove_all(folder);
}

int run_player(int argc, char** argv, const std::function<void(AppState&)>& on_shown) {
  ServiceSettings settings;
  try {
    settings = settings_from_environment();
  } catch (const SettingsError& error) {
    report_failure(standard_streams(), error.variable(), error.why());
    return kExitBadSetting;
  }
  QApplication application(argc, argv);
  QGuiApplication::setDesktopFileName(kApplicationId);
  AppState state(ServiceClient(std::move(settings)), player_folders());
  try {
    remove_playback_cache(state.folders.playback_cache);
  } catch (const std::exception& error) {
    report_failure(state.diagnostics, "cannot clear the playback cache folder", error.what());
    return kExitStartupFailed;
  }

  build_window(state);
  state.widgets.root->show();
  offer_mpris(state);
  if (on_shown) on_shown(state);
  const int status = application.exec();
  // Playback workers may still be downloading or starting a track: they are
  // abandoned with the process rather than torn down under their feet.
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace velmo
