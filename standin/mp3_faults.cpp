// The MP3 answers met in the field that are not the track, or not the part
// of it asked for: a WAV with false frame headers, the faults of a download,
// and the Range answers that are not the range asked for.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "internal.h"

namespace standin::internal {

namespace {

// Two seconds of a 440 Hz tone as 16-bit stereo PCM at 44.1 kHz in a WAV
// file, in which three MP3 frame headers happen to stand one frame length
// apart at the start: enough for a decoder that checks a frame or two to
// take the WAV for an MP3. (The tone never holds a byte pattern that reads
// as a frame header.)
std::string wav_with_false_frames() {
  constexpr std::uint32_t kRate = 44100;
  constexpr std::uint32_t kFrames = 2 * kRate;
  constexpr std::uint32_t kDataBytes = kFrames * 4;
  std::string wav;
  const auto put = [&wav](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  wav += "RIFF";
  put(36 + kDataBytes, 4);
  wav += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(2, 2);  // channels
  put(kRate, 4);
  put(kRate * 4, 4);
  put(4, 2);
  put(16, 2);
  wav += "data";
  put(kDataBytes, 4);
  const std::size_t data_start = wav.size();
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    // Positive samples: no high byte is 0xFF, and no low byte 0xFF is
    // followed by one of 0xE0 or more.
    const auto sample =
        static_cast<std::uint32_t>(8000 + 7000 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
    put(sample, 2);
    put(sample, 2);
  }
  // MPEG 1 layer III, 128 kbit/s, 44.1 kHz, stereo: 417 bytes a frame.
  constexpr std::size_t kFrameLength = 417;
  for (std::size_t frame = 0; frame < 3; ++frame)
    wav.replace(data_start + frame * kFrameLength, 4, "\xFF\xFB\x90\x00", 4);
  return wav;
}

}  // namespace

std::optional<Body> field_fault_mp3(Misbehaviour mode, const std::string& bytes) {
  const auto body_of = [](std::string content, const char* type) {
    return whole_body(std::make_shared<const std::string>(std::move(content)), type);
  };
  switch (mode) {
    case Misbehaviour::mp3_html_page:
      return body_of("<!DOCTYPE html><html><head><title>Kuwo</title></head><body>Not here</body></html>",
                     kHtml);
    case Misbehaviour::mp3_empty:
      return body_of("", kMp3);
    case Misbehaviour::mp3_wav: {
      static const std::string wav = wav_with_false_frames();
      return body_of(wav, kMp3);
    }
    case Misbehaviour::mp3_damaged: {
      std::string damaged = bytes;
      const std::size_t middle = damaged.size() / 2;
      for (std::size_t i = middle; i < std::min(damaged.size(), middle + kDamagedBytes); ++i) {
        damaged[i] = static_cast<char>(i * 7);  // no run of it is a frame header for long
      }
      return body_of(std::move(damaged), kMp3);
    }
    default:
      return std::nullopt;
  }
}

std::string etag_of(const std::string& bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "\"%08x\"", fnv1a(bytes));
  return text;
}

bool answer_range_fault(Misbehaviour mode, const httplib::Request& req, httplib::Response& res,
                        const std::string& bytes) {
  if (mode == Misbehaviour::range_other_version) return answer_other_version_range(req, res, bytes);
  const bool range_fault = mode == Misbehaviour::range_redirect_with_content_range ||
                           mode == Misbehaviour::range_changed_file || mode == Misbehaviour::range_past_end ||
                           mode == Misbehaviour::range_html;
  if (!range_fault || req.ranges.size() != 1 || req.ranges[0].first < 0) return false;
  const auto from = static_cast<std::size_t>(req.ranges[0].first);
  // The answer is made here, not by httplib from the ranges it parsed.
  const_cast<httplib::Request&>(req).ranges.clear();
  const auto content_range = [](std::size_t first, std::size_t total) {
    return "bytes " + std::to_string(first) + "-" + std::to_string(total - 1) + "/" + std::to_string(total);
  };
  const auto partial = [&res](std::string body, const char* type) {
    res.status = 206;
    res.set_content(std::move(body), type);
  };
  if (from >= bytes.size()) {
    res.status = 416;
    return true;
  }
  res.set_header("ETag", etag_of(bytes));
  switch (mode) {
    case Misbehaviour::range_redirect_with_content_range:
      if (req.has_param("moved")) {
        partial(bytes, kMp3);  // from the first byte, saying nothing of it
      } else {
        res.set_redirect(req.path + "?moved=1", 302);
        res.set_header("Content-Range", content_range(from, bytes.size()));
      }
      break;
    case Misbehaviour::range_changed_file: {
      const std::string other = bytes.substr(bytes.size() / 4);
      res.headers.erase("ETag");
      res.set_header("ETag", etag_of(other));
      if (from >= other.size()) {
        res.status = 416;
        break;
      }
      res.set_header("Content-Range", content_range(from, other.size()));
      partial(other.substr(from), kMp3);
      break;
    }
    case Misbehaviour::range_past_end:
      res.set_header("Content-Range", content_range(from, bytes.size()));
      partial(bytes.substr(from) + bytes.substr(0, kPastEndBytes), kMp3);
      break;
    case Misbehaviour::range_html: {
      const std::string page =
          "<!DOCTYPE html><html><head><title>Kuwo</title></head><body><p>Not here</p></body></html>\n";
      std::string body;
      while (body.size() < bytes.size() - from) body += page;
      body.resize(bytes.size() - from);
      res.set_header("Content-Range", content_range(from, bytes.size()));
      partial(std::move(body), kHtml);
      break;
    }
    default:
      break;
  }
  return true;
}

}  // namespace standin::internal
