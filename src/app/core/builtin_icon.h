// Icons from the PNGs built into Qt, read without Qt's image format plugins.
#pragma once

#include <QIcon>

namespace velmo {

// The speaker, crossed out when `muted`: what QStyle::standardIcon gives
// for SP_MediaVolume(Muted) where no desktop icon theme has its own (a
// desktop's theme no longer changes it). standardIcon has
// QImageReader ask every image format plugin whether it reads the file,
// which loaded the GIF, ICO and JPEG plugins and libjpeg before the window
// could show; read as PNG, no plugin is loaded.
QIcon volume_icon(bool muted);

}  // namespace velmo
