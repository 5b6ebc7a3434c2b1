/*
 * Copies one row of the list's parallel columns into a record; negative rows are refused before
 * the cast, which would turn them into huge indexes.
 */
#include "app/core/chosen_track.h"

#include <stdexcept>

namespace velmo {

ChosenTrack chosen_track(const ResultList& results, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= results.size()) {
    throw std::runtime_error("row " + std::to_string(row) + " is not in the result list");
  }
  const auto at = static_cast<std::size_t>(row);
  return {row,
          results.kuwo_rid[at],
          results.kuwo_name[at],
          results.kuwo_artist[at],
          results.kuwo_pic120[at],
          results.kuwo_duration[at]};
}

}  // namespace velmo
