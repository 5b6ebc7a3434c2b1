// velmo-standin: serves the stand-in music service until SIGINT or SIGTERM,
// for trying the player by hand without reaching the real service. --pace
// holds every MP3 answer to a rate, as a slow link would; --web-refuses has
// the web interface refuse, as the real one does today; --mp3-url has every
// look-up name that address, as when the MP3s come from a content host of
// their own.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "standin.h"

namespace {

int usage_error(const std::string& what, const std::string& why) {
  std::cerr << "velmo-standin: " << what << ": " << why << std::endl;
  return 2;
}

bool parse_port(const std::string& text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  port = std::stoi(text);
  return port <= 65535;
}

// A pace of 0 leaves the MP3 answers unpaced.
bool parse_pace(const std::string& text, std::size_t& pace) {
  if (text.empty() || text.size() > 12) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  pace = std::stoull(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::size_t pace = 0;
  bool web_refuses = false;
  int extra_seconds = 240;  // what the service says the extra track lasts
  std::string mp3_url;
  std::vector<standin::CatalogueTrack> catalogue = standin::default_catalogue();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    if (arg == "--extra-track-seconds") {
      if (i + 1 >= argc) return usage_error(arg, "needs a number of seconds");
      extra_seconds = std::atoi(argv[++i]);
      if (extra_seconds <= 0) return usage_error(arg, "needs a number of seconds");
      continue;
    }
    if (arg == "--extra-track") {
      if (i + 1 >= argc) return usage_error(arg, "needs an MP3 file");
      const std::string mp3_path = argv[++i];
      catalogue.push_back(standin::benchmark_track(mp3_path, extra_seconds));
      catalogue.push_back(standin::next_benchmark_track(mp3_path, extra_seconds));
      continue;
    }
    if (arg == "--web-refuses") {
      web_refuses = true;
      continue;
    }
    if (arg == "--mp3-url") {
      if (i + 1 >= argc) return usage_error(arg, "needs an address");
      mp3_url = argv[++i];
      continue;
    }
    if (arg == "--pace") {
      if (i + 1 >= argc) return usage_error(arg, "needs a number of bytes per second");
      value = argv[++i];
      if (!parse_pace(value, pace)) return usage_error("--pace " + value, "not a number of bytes per second");
      continue;
    }
    if (arg == "--port") {
      if (i + 1 >= argc) return usage_error(arg, "needs a port number");
      value = argv[++i];
    } else if (arg.rfind("--port=", 0) == 0) {
      value = arg.substr(7);
    } else {
      return usage_error(arg,
                         "unknown argument (usage: velmo-standin [--port N] [--extra-track-seconds N] "
                         "[--extra-track MP3] [--pace BYTES_PER_SECOND] "
                         "[--web-refuses] [--mp3-url URL])");
    }
    if (!parse_port(value, port)) {
      return usage_error("--port " + value, "not a port number from 0 to 65535");
    }
  }

  // Blocked before any thread starts, so only sigwait below ever sees them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    // Kept-alive connections as real servers keep them, so that a click a
    // while after the search finds its connection still open.
    standin::StandIn service(port, std::move(catalogue), std::chrono::seconds(60));
    service.set_default_mp3_pace(pace);
    if (web_refuses) service.set_web_refusal(standin::WebRefusal::request_illegal);
    if (!mp3_url.empty()) service.set_url_override(mp3_url);
    std::cout << "velmo-standin listening on " << service.host() << std::endl;

    std::thread waiter([&] {
      int received = 0;
      sigwait(&signals, &received);
      service.stop();
    });
    service.wait();
    waiter.join();
  } catch (const std::exception& error) {
    std::cerr << "velmo-standin: " << error.what() << std::endl;
    return 1;
  }
  return 0;
}
