// Reading the service's two lyrics answers into LRC text. Pure functions.
#pragma once

#include <stdexcept>
#include <string>

namespace velmo {

// The service said it has no lyrics for the track this time; the second
// lyrics interface sometimes says so and answers on a second try.
class LyricsRefused : public std::runtime_error {
 public:
  LyricsRefused(int status, const std::string& why);
  int status() const { return status_; }

 private:
  int status_;
};

// The LRC text of a lyrics answer, one "[mm:ss.xxx]line" per entry of
// "data" → "lrclist", in the answer's order; empty when the list is empty
// or null. Times come as seconds in text ("98.880005") and are rounded to
// whole milliseconds; the lines are kept as sent, character references
// included (the LRC reader decodes them). Throws LyricsRefused for a "code"
// or "status" other than 200, std::runtime_error for a body that is not
// such an answer.
std::string lrc_from_lyrics_answer(const std::string& body);

}  // namespace velmo
