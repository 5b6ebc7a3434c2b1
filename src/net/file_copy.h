// A file that is already here, put in place as a download would be.
#pragma once

#include <filesystem>

#include "net/http.h"

namespace velmo::net {

// Copies `source` into a partial file beside `destination`, has `check`
// (if any) look at the copy, and only then puts it in the place of
// `destination`, as fetch_to_file does with a body: a failure leaves any
// earlier file untouched and nothing half-written. The copy is the
// kernel's (copy_file_range) where there is one. `finishing` as for
// fetch_to_file. Throws std::runtime_error.
Placed copy_to_file(const std::filesystem::path& source, const std::filesystem::path& destination,
                    Durability durability, const BodyCheck& check, Placement placement = Placement::replace,
                    const Finishing& finishing = {});

}  // namespace velmo::net
