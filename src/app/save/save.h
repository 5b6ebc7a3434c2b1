// The save button: stores the current track in the download folder.
#pragma once

#include "app/core/app_state.h"

namespace velmo {

void download(AppState& state);  // command of bottonDownload

}  // namespace velmo
