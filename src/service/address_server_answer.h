// Reading the address server's answer (anti.s). Pure function over the body
// text.
#pragma once

#include <string>

namespace velmo {

// The MP3 address in either form the server answers: a JSON object with
// "url", or the address itself as text (starting with "http"). Throws
// std::runtime_error for the word "failed" (no MP3 of this track), for the
// service's refusal and for anything else.
std::string parse_address_server_answer(const std::string& body);

}  // namespace velmo
