// The album's cover a saved file carries: where its larger size is, whether
// it may be asked for, and its bytes, checked to be a picture. No Qt.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "app/core/diagnostics.h"
#include "net/http.h"
#include "service/settings.h"

namespace velmo {

// A cover larger than this is no album's picture.
inline constexpr std::size_t kCoverMaxBytes = 2 * 1024 * 1024;

// The address of the cover's 500-pixel size: the service names the size in
// its path ("…/120/s3s94/…"); an address without it serves one size only.
std::string large_cover_address(std::string address);

// Whether the player may ask `address` at all: with the service's host set
// by hand (a stand-in, a mirror), nothing is asked of any other host.
bool may_ask(const std::string& address, const ServiceSettings& settings);

// The cover's bytes and MIME type, fetched within `limits` (a save's), at
// most kCoverMaxBytes and checked to be a JPEG or a PNG; nothing, with the
// reason as one diagnostic line, when the picture cannot be had.
std::optional<std::pair<std::string, std::string>> fetch_cover(const std::string& address,
                                                               net::TransferLimits limits,
                                                               const DiagnosticsSink& sink);

}  // namespace velmo
