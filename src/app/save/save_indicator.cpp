#include "app/save/save_indicator.h"

#include <algorithm>

namespace velmo {

namespace {

// In megabytes with one decimal, as a track's size is told; a body under a
// megabyte (a short clip) in kilobytes, so that its numbers still move.
QString amount(std::uint64_t bytes, std::uint64_t scale) {
  return scale >= 1'000'000 ? QString::number(static_cast<double>(bytes) / 1e6, 'f', 1)
                            : QString::number(bytes / 1000);
}

}  // namespace

std::optional<int> percent_of_row(const SaveProgress& progress) {
  if (progress.total == 0) return std::nullopt;
  return static_cast<int>(std::min<std::uint64_t>(progress.bytes, progress.total) * 100 / progress.total);
}

QString progress_text(const SaveProgress& progress) {
  QString text;
  if (progress.rows > 1) text = QString("%1/%2 · ").arg(progress.row).arg(progress.rows);
  const std::optional<int> percent = percent_of_row(progress);
  text += percent ? QString("%1%").arg(*percent) : QString("…");
  const std::uint64_t scale = std::max(progress.bytes, progress.total);
  text += " · " + amount(progress.bytes, scale);
  if (progress.total != 0) text += "/" + amount(progress.total, scale);
  return text + (scale >= 1'000'000 ? " MB" : " KB");
}

double fraction_of_save(const SaveProgress& progress) {
  const double of_row = percent_of_row(progress).value_or(0) / 100.0;
  return (progress.row - 1 + of_row) / std::max(progress.rows, 1);
}

}  // namespace velmo
