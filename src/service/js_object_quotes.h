// The client search can answer a JavaScript object in single quotes
// ({'NAME':'晴天'}) rather than JSON.
#pragma once

#include <string>
#include <string_view>

namespace velmo {

// The text with each single quote that opens or closes a key or a value
// turned into a double quote, so that a JSON reader takes it. A single quote
// inside such a text is an apostrophe ('It's') and stays; a double quote
// inside it is escaped. Texts already in double quotes pass unchanged.
std::string double_quoted_js_object(std::string_view text);

}  // namespace velmo
