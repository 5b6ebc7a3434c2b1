// What the stand-in's source files share among themselves; tests use
// standin.h only.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "standin.h"

namespace standin::internal {

inline constexpr const char* kJson = "application/json";
inline constexpr const char* kHtml = "text/html";
inline constexpr const char* kText = "text/plain";
inline constexpr const char* kMp3 = "audio/mpeg";

// True for a run of at most 18 decimal digits, which fits an int64.
bool all_digits(const std::string& text);

// catalogue.cpp --------------------------------------------------------------

// A tone's bytes, read once per process however many stand-ins tests start.
std::shared_ptr<const std::string> tone_bytes(const std::string& file);

// answers.cpp ----------------------------------------------------------------

// The catalogue as the search and look-up answers show it.
struct Listing {
  std::vector<CatalogueTrack> tracks;
  std::map<std::int64_t, int> track_numbers;  // position inside the album
  std::string base_url;                       // "http://127.0.0.1:<port>"

  explicit Listing(std::vector<CatalogueTrack> catalogue);
  const CatalogueTrack* find(std::int64_t rid) const;
};

// The search answer to the request's key, pn, rn and reqId, shaped by `mode`.
std::string search_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode);

// The look-up answer for the request's rid; "url" is `url_override` when
// given, else the track's address on this stand-in.
std::string look_up_answer(const Listing& listing, const httplib::Request& req, Misbehaviour mode,
                           const std::optional<std::string>& url_override);

// faults.cpp -----------------------------------------------------------------

enum class Endpoint { search, look_up, mp3 };

// Sends the answers' bodies, whole or spoilt, and cuts off every body still
// going out when the stand-in stops, so that stopping never waits for a
// slow or stalled client.
class Sender {
 public:
  // Sleeps, but gives up as soon as the stand-in stops: false then.
  bool pause(std::chrono::milliseconds duration);
  bool stopping() const;
  void stop();
  void wait_until_stopped();

  // Answers the misbehaviours every endpoint shows alike; false when the
  // mode leaves the answer to the endpoint.
  bool answer_alike(Misbehaviour mode, Endpoint endpoint, const httplib::Request& req,
                    httplib::Response& res);

  // Sends `data` whole, or spoilt the way the mode says. `finished` runs
  // right after its last byte went to the socket.
  void deliver(const httplib::Request& req, httplib::Response& res, Misbehaviour mode,
               std::shared_ptr<const std::string> data, const char* type,
               std::function<void()> finished = nullptr);

 private:
  using Provider = std::function<bool(std::size_t offset, std::size_t length, httplib::DataSink&, int sock)>;
  void stream(const httplib::Request& req, httplib::Response& res, std::size_t size, const char* type,
              Provider provider);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  std::set<int> streaming_;  // sockets of streamed answers, cut off by stop()
};

}  // namespace standin::internal
