#include "app/save/save.h"

#include "app/core/handler_guard.h"
#include "app/core/wait.h"
#include "app/lyrics/lyrics_files.h"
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
    // as playback recognises one. Its lyrics, when known, go beside it
    // under the same name with ".lrc", where other players look for them.
    // The MP3 saved, lyrics that cannot be written are one line on stderr:
    // the save itself has succeeded and says so.
    const std::optional<std::string> lyrics_failure = wait_for(
        state,
        [url = track.url, file = player::track_file_in(state.folders.downloads, track.name, track.artist),
         lyrics_file = player::lyrics_file_in(state.folders.downloads, track.name, track.artist),
         lrc = state.lyrics.lrc, limits = state.client.save_limits]() -> std::optional<std::string> {
          net::fetch_to_file(url, file,
                             {.limits = limits,
                              .durability = net::Durability::keep,
                              .observer = {},
                              .check = player::check_mp3_file});
          if (lrc.empty()) return std::nullopt;
          try {
            keep_lyrics(lyrics_file, lrc, net::Durability::keep);
          } catch (const std::exception& failure) {
            return failure.what();
          }
          return std::nullopt;
        });
    if (lyrics_failure) report_failure(state.diagnostics, "cannot save the lyrics", *lyrics_failure);
    inform(state, "温馨提示：", "下载成功！保存在" + display_name(state.folders.downloads) + "目录下");
  });
}

}  // namespace velmo
