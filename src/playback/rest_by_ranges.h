// The rest of a track whose download was ended at a seek far past what had
// arrived, so that the bytes asked for need not share the line with the
// ones before them. Ranges bring it: first from where the stream reads, on
// to the end, then the pieces left before, until the download's partial
// file holds every byte of the served MP3. Every range is checked as the
// range fetcher checks its ranges (range_fetcher.h): its head against the
// first answer, frames of the track at its start, nothing past the file's
// end.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "net/http.h"
#include "playback/address_renewal.h"
#include "playback/mp3_stream.h"

namespace velmo::player {

// A range of the rest could not be used: the server serves no ranges of
// the file, or answered with another place or another file, or the
// transfer failed. It is not asked for more.
struct RangesRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// On the worker, inside fetch_to_file (as its `rest`), once its
// download ended where `body` stands. Publishes to `stream` what arrives.
// `go_on` is called between runs of bytes and may throw to stop. A range
// that meets an address which no longer serves the track (an expired one)
// looks it up once through `renewal` and is asked for again there. Throws
// RangesRefused, or std::runtime_error when the file cannot be written: the
// file is then not kept.
void fetch_rest_by_ranges(const std::string& url, const net::BodySoFar& body,
                          const net::TransferLimits& limits, Mp3Stream& stream,
                          const std::function<void()>& go_on, const AddressRenewal& renewal = {});

}  // namespace velmo::player
