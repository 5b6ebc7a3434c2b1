#include "app/save/save_indicator.h"

#include <algorithm>

namespace velmo {

namespace {

QString megabytes(std::uint64_t bytes) { return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1); }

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
  text += " · " + megabytes(progress.bytes);
  if (progress.total != 0) text += "/" + megabytes(progress.total);
  return text + " MB";
}

double fraction_of_save(const SaveProgress& progress) {
  const double of_row = percent_of_row(progress).value_or(0) / 100.0;
  return (progress.row - 1 + of_row) / std::max(progress.rows, 1);
}

}  // namespace velmo
