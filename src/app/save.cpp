#include "app/save.h"

#include "app/handler_guard.h"
#include "app/wait.h"
#include "net/http.h"
#include "playback/player.h"
#include "playback/track_file_name.h"

namespace velmo {

void download(AppState& state) {
  guarded(state, "save failed", [&] {
    get_input(state);
    if (state.user_input->empty()) {
      set_now_song(state, kNoSongChosen);
      return;
    }
    std::filesystem::create_directories(state.folders.downloads);
    if (!state.current) return;
    const CurrentTrack& track = *state.current;
    // Fetched again rather than copied from the playback cache, which a
    // worker may still be writing. An earlier file of the same name is
    // replaced only once the new one has arrived whole, and only by an MP3
    // as playback recognises one.
    wait_for(state, [url = track.url,
                     path = state.folders.downloads / player::track_file_name(track.name, track.artist),
                     limits = state.client.save_limits] {
      net::fetch_to_file(url, path, limits, net::Durability::keep, {}, player::check_mp3_file);
    });
    inform(state, "温馨提示：", "下载成功！保存在" + display_name(state.folders.downloads) + "目录下");
  });
}

}  // namespace velmo
