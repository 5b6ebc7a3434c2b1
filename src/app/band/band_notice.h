// A word in the band below the list, over where the track's place shows,
// for what the window would otherwise leave blank or only stderr would say:
// a search that found nothing, or sound that has nowhere to go. Gone once a
// track is chosen or a search lists rows, and over a track that plays after
// a few seconds.
#pragma once

#include <QRect>
#include <QString>

#include "app/core/app_state.h"

class QWidget;

namespace velmo {

// The notice a search shows when it lists nothing.
inline const QString kNothingFound = "没有找到";
// The notice once a track cannot sound: the output could not be opened.
inline const QString kNoSoundOutput = "无法打开声音输出";

// Builds the notice, hidden, into `area` of `window`, and has it shown when
// a track fails for want of an output and hidden when one is chosen.
void build_band_notice(AppState& state, QWidget* window, const QRect& area);

void show_band_notice(AppState& state, const QString& text);
void hide_band_notice(AppState& state);

}  // namespace velmo
