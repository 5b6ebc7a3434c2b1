// How far a save has come, as the indicator and a screen reader show it.
#pragma once

#include <QString>
#include <optional>

#include "app/save/save_run.h"

namespace velmo {

// Of the row being saved, 0 to 100; none while its length is not known.
std::optional<int> percent_of_row(const SaveProgress& progress);

// "43% · 1.8/4.1 MB" for one track, "2/5 · 43% · …" in a batch; a body
// under a megabyte in kilobytes.
QString progress_text(const SaveProgress& progress);

// Of the whole save, 0 to 1: the rows done and the part of this one.
double fraction_of_save(const SaveProgress& progress);

}  // namespace velmo
