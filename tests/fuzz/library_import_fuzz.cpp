// Any bytes as a library document to import: the reader stays within its
// limits, what it accepts writes into a library, and exported again reads
// back as the same lists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/connection.h"
#include "library/exchange.h"
#include "library/schema.h"

namespace {

using namespace velmo::library;

// Unlike assert, this still checks in a build with NDEBUG, and the abort is what the fuzzer
// records as a crash.
void require(bool condition) {
  if (!condition) std::abort();
}

// Compares by position, so the same lists or entries in another order count as different.
bool same_lists(const ImportDocument& a, const ImportDocument& b) {
  if (a.lists.size() != b.lists.size()) return false;
  for (std::size_t k = 0; k < a.lists.size(); ++k) {
    const ListContents& x = a.lists[k];
    const ListContents& y = b.lists[k];
    // Names count only for lists of kind own; the equal entry counts also keep the index into
    // y.entries in bounds below.
    if (x.info.kind != y.info.kind || (x.info.kind == ListKind::own && x.info.name != y.info.name) ||
        x.entries.size() != y.entries.size()) {
      return false;
    }
    for (std::size_t e = 0; e < x.entries.size(); ++e) {
      if (x.entries[e].track != y.entries[e].track || x.entries[e].added != y.entries[e].added) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // Fixed, so that a failing input replays the same and both reads below are given the same time.
  const auto now = Clock::time_point(std::chrono::seconds(1700000000));
  const ImportDocument document = read_exchange_json(text, now);
  for (const std::string& line : document.refused) require(!line.empty());
  if (!document.readable) {
    // An unreadable document gives exactly one refusal line and no lists, so nothing is left to
    // write.
    require(document.lists.empty() && document.refused.size() == 1);
    return 0;
  }
  std::size_t entries = 0;
  for (const ListContents& list : document.lists) entries += list.entries.size();
  require(document.lists.size() <= kImportMostLists && entries <= kImportMostEntries);
  require(same_lists(document, read_exchange_json(write_exchange_json(document.lists), now)));

  auto db = open_in_memory();
  migrate(*db);
  const auto report = write_import(*db, document);
  require(report.written);
  // An upper bound, not an equality: of 3 entries read, 2 written and 1 duplicate pass, while 3
  // and 1 abort.
  require(report.entries + report.duplicates <= entries);
  return 0;
}
