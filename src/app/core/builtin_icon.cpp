/*
 * Decodes one of two PNG resources, chosen by the muted flag, with the format named up front; a
 * failed read raises no error and yields an empty icon.
 */
#include "app/core/builtin_icon.h"

#include <QImageReader>
#include <QPixmap>

namespace velmo {

namespace {

QIcon png_icon(const QString& resource) {
  QImageReader reader(resource, "png");
  reader.setAutoDetectImageFormat(false);  // a PNG: no plugin need be asked
  return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

QIcon volume_icon(bool muted) {
  return png_icon(muted ? ":/qt-project.org/styles/commonstyle/images/media-volume-muted-16.png"
                        : ":/qt-project.org/styles/commonstyle/images/media-volume-16.png");
}

}  // namespace velmo
