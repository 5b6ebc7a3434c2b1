// What the answer readers share: reading a body from the service as JSON and
// naming what is wrong with it. Only the answer readers include this: JSON
// stays inside them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::answer_json {

// The first characters of a text from the service, fit for one line.
std::string excerpt(std::string_view text);

// Throws the failure for a body that is no JSON: the service's own words
// when it speaks plain text, else "the answer is not JSON".
[[noreturn]] void throw_not_json(const std::string& body);

// Throws the service's reason when `answer` lacks `expected` and is its
// refusal: {"success":false,"message":"…"}.
void throw_if_refused(const nlohmann::json& answer, const char* expected);

// A body that is no JSON is tried once more as `repair` rewrites it.
using Repair = std::string (*)(std::string_view body);

// The body as a JSON object; `keep` drops members while reading. Throws
// std::runtime_error.
nlohmann::json parse_object(const std::string& body, nlohmann::json::parser_callback_t keep = nullptr,
                            Repair repair = nullptr);

// The member `key`; throws std::runtime_error naming it when it is missing.
const nlohmann::json& member(const nlohmann::json& object, const char* key);

// One address to fetch: no blank or control character inside it, nothing
// that would split it, or a line that quotes it, in two.
bool is_one_address(std::string_view text);

// A member's text form: a text as it is, a number or true/false as JSON
// writes it; "" for a missing member, null, an object or an array.
std::string optional_member_text(const nlohmann::json& object, const char* key);

// A track's length in whole seconds, as the service writes it: 269 or
// "269". Anything else, or nothing sensible (zero, past a day), is none.
std::optional<int> optional_member_seconds(const nlohmann::json& object, const char* key);

// A count the service writes as a number or as digits ("95"); none for
// anything else.
std::optional<std::size_t> optional_member_count(const nlohmann::json& object, const char* key);

// As optional_member_text, with HTML character references decoded: titles
// and artists come as the service's web pages show them ("Tom &amp; Jerry").
std::string shown_member_text(const nlohmann::json& object, const char* key);

}  // namespace velmo::answer_json
