/*
 * Presents a TrackList to a table view, and turns drags within the view into a call of on_drop.
 * The model keeps its own row count, the one the view was last told, because the shared list can
 * change underneath it; follow() brings the two together again. Cells are read from the list on
 * demand, with the playing row and unavailable entries marked through font, colour, tooltip and
 * accessible text. A drop moves nothing in the model itself: it passes the dragged entry ids and a
 * target row to on_drop.
 */
#include "app/library/library_list_model.h"

#include <QApplication>
#include <QDataStream>
#include <QDateTime>
#include <QFont>
#include <QIODevice>
#include <QMimeData>
#include <QPalette>
#include <chrono>

#include "app/core/display_text.h"

namespace velmo {

namespace {

// mimeData writes under this type and canDropMimeData insists on it, so drags of other content are
// turned down.
const QString kRowsMime = "application/x-velmo-library-entries";
const QString kUnavailable = "已下架";

}  // namespace

// An unknown or negative length gives an empty text. 65 gives 1:05, and 3725 gives 1:02:05: hours
// 3725 / 3600 = 1, minutes 62 % 60 = 2, seconds 5. Below an hour the minutes are not padded.
QString minutes_and_seconds(std::optional<int> seconds) {
  if (!seconds || *seconds < 0) return {};
  const int s = *seconds;
  if (s >= 3600)
    return QString("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QChar('0'))
        .arg(s % 60, 2, 10, QChar('0'));
  return QString("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QChar('0'));
}

LibraryListModel::LibraryListModel(QObject* parent) : QAbstractTableModel(parent) {}

// rows_ is set between the begin and end of the reset, so the view never sees a count that
// disagrees with what it was told. A null list shows as no rows.
void LibraryListModel::show(std::shared_ptr<TrackList> list) {
  beginResetModel();
  list_ = std::move(list);
  rows_ = list_ == nullptr ? 0 : static_cast<int>(list_->size());
  endResetModel();
}

// Passes the same list again to take its present size. `list` is a by-value copy of the pointer,
// so assigning it back to list_ is harmless. Being a full reset, it makes the view drop its
// selection.
void LibraryListModel::follow() { show(list_); }

void LibraryListModel::set_playing(std::optional<int> row) {
  if (row == playing_) return;
  const std::optional<int> was = playing_;
  // Set before the signal, because the view may ask data() for the font at once. Moving from row 2
  // to row 5 repaints those two rows and no others; a row outside the count the view knows is not
  // announced.
  playing_ = row;
  for (const std::optional<int> changed : {was, row}) {
    if (changed && *changed >= 0 && *changed < rows_)
      emit dataChanged(index(*changed, 0), index(*changed, columnCount() - 1), {Qt::FontRole});
  }
}

bool LibraryListModel::shows_history() const {
  return list_ != nullptr && list_->library_list() == library::kHistory;
}

int LibraryListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int LibraryListModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The time played is the last column and appears only for the play history, so switching between
  // lists can change the number of columns; show() resets the model, which lets the view pick that
  // up.
  return shows_history() ? kPlayedAt + 1 : kDuration + 1;
}

QVariant LibraryListModel::data(const QModelIndex& index, int role) const {
  // The list may hold fewer rows than the view was told until follow() runs.
  if (list_ == nullptr || !index.isValid() || !list_->has_row(index.row())) return {};
  const Track& track = list_->row(index.row());
  const RowEntry& entry = list_->entry(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
      switch (index.column()) {
        case kTitle:
          return display_text(track.name);
        case kArtist:
          return display_text(track.artist);
        case kAlbum:
          return display_text(track.album);
        case kDuration:
          return minutes_and_seconds(track.duration_seconds);
        case kPlayedAt: {
          const auto ms =
              std::chrono::duration_cast<std::chrono::milliseconds>(entry.added.time_since_epoch());
          return QDateTime::fromMSecsSinceEpoch(ms.count()).toString("yyyy-MM-dd hh:mm");
        }
        default:
          return {};
      }
    case Qt::FontRole:
      // An empty playing_ never equals a row, so nothing is bold when no row plays.
      if (playing_ == index.row()) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    case Qt::ForegroundRole:
      if (entry.unavailable) return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
      return {};
    case Qt::ToolTipRole:
      if (entry.unavailable) return kUnavailable;
      return {};
    case Qt::AccessibleDescriptionRole:
      // Unavailable comes first: a row that is both unavailable and playing is described as
      // unavailable.
      if (entry.unavailable) return kUnavailable;
      if (playing_ == index.row()) return "正在播放";
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == kDuration) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    default:
      return {};
  }
}

QVariant LibraryListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kTitle:
      return "歌名";
    case kArtist:
      return "歌手";
    case kAlbum:
      return "专辑";
    case kDuration:
      return "时长";
    case kPlayedAt:
      return "播放时间";
    default:
      return {};
  }
}

Qt::ItemFlags LibraryListModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = QAbstractTableModel::flags(index);
  // Rows can be dragged only while on_drop is set. The invalid index stands for the space around
  // the rows, and must accept drops for one between rows or below the last to work.
  if (on_drop)
    flags |= index.isValid() ? Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled : Qt::ItemIsDropEnabled;
  return flags;
}

QStringList LibraryListModel::mimeTypes() const { return {kRowsMime}; }

QMimeData* LibraryListModel::mimeData(const QModelIndexList& indexes) const {
  std::vector<int> rows;
  for (const QModelIndex& index : indexes) {
    if (list_ != nullptr && list_->has_row(index.row())) rows.push_back(index.row());
  }
  // The view hands over an index for each selected cell, so a row of four columns comes up four
  // times. Sorting first puts the repeats side by side for unique, and leaves the ids in list
  // order.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  // Ids travel rather than rows, so the drop still means the same entries if the list changes
  // during the drag. The width is fixed at qint64 to match the read in dropMimeData.
  for (const int row : rows) out << static_cast<qint64>(list_->entry(row).id);
  auto* data = new QMimeData;
  data->setData(kRowsMime, bytes);
  return data;
}

Qt::DropActions LibraryListModel::supportedDropActions() const { return Qt::MoveAction; }

bool LibraryListModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                       const QModelIndex&) const {
  return on_drop && action == Qt::MoveAction && data->hasFormat(kRowsMime);
}

bool LibraryListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent) || list_ == nullptr) return false;
  // On a row: before it; between rows: at `row`; below the last: the end.
  int to = parent.isValid() ? parent.row() : row;
  // Qt gives row -1 for a drop on no particular place. In a list of five, a drop on row 2 gives 2,
  // and one in the empty space below gives 5, the position after the last row.
  if (to < 0 || to > static_cast<int>(list_->size())) to = static_cast<int>(list_->size());
  std::vector<library::EntryId> entries;
  QDataStream in(data->data(kRowsMime));
  while (!in.atEnd()) {
    qint64 id = 0;
    in >> id;
    // A cut-off id at the end stops the reading; the ids read whole before it are still used.
    if (in.status() != QDataStream::Ok) break;
    entries.push_back(id);
  }
  if (entries.empty()) return false;
  on_drop(entries, to);
  // The rows moved themselves: nothing for the view to remove after.
  return false;
}

}  // namespace velmo
