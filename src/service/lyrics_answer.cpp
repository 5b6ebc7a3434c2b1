/*
 * Turns the JSON body of a lyrics answer into LRC text. The checks run from the outside in: a
 * refusal first, then the data object, then its list, then each entry, whose time passes through
 * line_time before lrc_line formats it. One malformed entry throws and discards the lines already
 * built, so no partial text is returned.
 */
#include "service/lyrics_answer.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "service/lrc.h"

namespace velmo {

namespace {

// Seconds as the service writes them, a text or a number. Throws.
std::chrono::milliseconds line_time(const nlohmann::json& time) {
  double seconds = 0;
  if (time.is_number()) {
    seconds = time.get<double>();
  } else if (time.is_string()) {
    // from_chars, not stod: the reading must not follow the user's locale.
    const std::string& text = time.get_ref<const std::string&>();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars stops at the first character it cannot use, so the end check is what refuses
    // "12.5s".
    if (error != std::errc() || end != text.data() + text.size()) {
      throw std::runtime_error("a lyrics line has a malformed time");
    }
  } else {
    throw std::runtime_error("a lyrics line has no time");
  }
  // from_chars also reads "inf" and "nan", and a NaN would pass both comparisons. The bound keeps
  // the product within llround's range.
  if (!std::isfinite(seconds) || seconds < 0 || seconds > 24 * 3600) {
    throw std::runtime_error("a lyrics line has a time out of range");
  }
  // 98.8806 gives 98880.6 and so 98881 ms, where a plain cast would cut it to 98880.
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

}  // namespace

LyricsRefused::LyricsRefused(int status, const std::string& why)
    : std::runtime_error("the service has no lyrics (" + std::to_string(status) + "): " + why),
      status_(status) {}

std::string lrc_from_lyrics_answer(const std::string& body) {
  // With exceptions off, malformed JSON yields a discarded value, which is not an object either,
  // so the next check covers both.
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) throw std::runtime_error("the lyrics answer is not a JSON object");
  // Either member can refuse: a "code" of 200 with a "status" of 404 still throws, with 404.
  for (const char* member : {"code", "status"}) {
    const auto status = answer.find(member);
    if (status == answer.end() || !status->is_number_integer() || *status == 200) continue;
    const auto message = answer.find("msg");
    throw LyricsRefused(status->get<int>(), message != answer.end() && message->is_string()
                                                ? message->get<std::string>()
                                                : std::string("no reason given"));
  }
  const auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) throw std::runtime_error("the lyrics answer has no data");
  const auto list = data->find("lrclist");
  // A missing list counts as no lyrics, just like a null one.
  if (list == data->end() || list->is_null()) return {};
  if (!list->is_array()) throw std::runtime_error("the lyrics answer's list is not a list");
  std::string lrc;
  for (const nlohmann::json& line : *list) {
    if (!line.is_object()) throw std::runtime_error("a lyrics line is not an object");
    // Missing words are no error, unlike a missing time: the entry is kept with an empty text.
    const auto text = line.find("lineLyric");
    const auto time = line.find("time");
    if (time == line.end()) throw std::runtime_error("a lyrics line has no time");
    // lrc_line keeps the words one line of text: no line break, no tag.
    const std::string words =
        text != line.end() && text->is_string() ? text->get<std::string>() : std::string();
    lrc += lrc_line(line_time(*time), words) + '\n';
  }
  return lrc;
}

}  // namespace velmo
