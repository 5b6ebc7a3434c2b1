// The service writes some titles and artists with HTML character references
// ("&amp;", "&nbsp;", "&#39;"), as its web pages show them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// The text with every named (HTML 4) and numeric character reference that
// ends in ';' replaced by its character in UTF-8. Anything else, unknown
// names included, stays as it is.
std::string decode_html_entities(std::string_view text);

}  // namespace velmo
