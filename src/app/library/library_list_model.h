// A library list's rows for a QTableView: 歌名, 歌手, 专辑, 时长 and, for
// 最近播放, when each was played. It reads the TrackList itself, never a copy
// of its rows, and holds only the row count it last told the view, which
// follow() sets anew after every change of the list.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <vector>

#include "app/lists/track_list.h"

namespace velmo {

class LibraryListModel : public QAbstractTableModel {
 public:
  enum Column { kTitle, kArtist, kAlbum, kDuration, kPlayedAt };

  explicit LibraryListModel(QObject* parent);

  // Shows `list` (none: no rows).
  void show(std::shared_ptr<TrackList> list);
  const std::shared_ptr<TrackList>& list() const { return list_; }
  // The list changed: the view is told its rows afresh.
  void follow();

  // The row of the current track, shown in bold; none when it plays from
  // another list.
  void set_playing(std::optional<int> row);

  // A drop of rows dragged within the view: their entries go before row
  // `to` (the list's size: to its end). Unset: no drops.
  std::function<void(const std::vector<library::EntryId>& entries, int to)> on_drop;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

 private:
  bool shows_history() const;

  std::shared_ptr<TrackList> list_;
  int rows_ = 0;  // as last told the view
  std::optional<int> playing_;
};

// "m:ss" (or "h:mm:ss"); empty when the length is not known.
QString minutes_and_seconds(std::optional<int> seconds);

}  // namespace velmo
