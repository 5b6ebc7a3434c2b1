// The stand-in's server: its routes, how it starts and how it stops.
#include "standin.h"

#include <sys/socket.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "server_state.h"

namespace standin {

StandIn::StandIn(std::vector<CatalogueTrack> catalogue) : StandIn(0, std::move(catalogue)) {}

StandIn::StandIn(int port, std::vector<CatalogueTrack> catalogue, std::chrono::seconds keep_alive)
    : impl_(std::make_unique<Impl>(std::move(catalogue))) {
  Impl& impl = *impl_;
  auto& server = impl.server;
  // Enough workers for a dozen slow downloads at once plus the odd search.
  server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // An idle client connection holds a worker until it times out; stopping
  // shuts such connections down rather than waiting for them.
  server.set_keep_alive_timeout(static_cast<time_t>(keep_alive.count()));
  // As web servers do: on a kept-alive connection, Nagle's algorithm would
  // hold an answer's body until the client's delayed ACK of its head, some
  // 40 ms later.
  server.set_tcp_nodelay(true);
  // Plain SO_REUSEADDR: an explicitly requested port that is taken must
  // fail rather than be shared.
  server.set_socket_options([](int sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server.set_pre_routing_handler([&impl](const httplib::Request& req, httplib::Response&) {
    impl.record(req);
    if (req.method == "OPTIONS") impl.pause_before_options();
    if (req.path.rfind("/mp3/", 0) == 0 && impl.ranges_ignored()) {
      // httplib answers 206 for the ranges it parsed into the request it
      // hands us; without them it sends the whole body with 200.
      const_cast<httplib::Request&>(req).ranges.clear();
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server.Get("/api/www/search/searchMusicBykeyWord",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.search(req, res); });
  server.Get("/url",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.look_up(req, res); });
  server.Get("/r.s",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.client_search(req, res); });
  server.Get("/anti.s",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.address_server(req, res); });
  server.Get("/openapi/v1/www/lyric/getlyric",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.lyrics(req, res); });
  server.Get("/newh5/singles/songinfoandlrc",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.song_info(req, res); });
  server.Get(R"(/pic/(\d+)\.jpg)",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.cover(req, res); });
  server.Get(R"(/mp3/(\d+)\.mp3)",
             [&impl](const httplib::Request& req, httplib::Response& res) { impl.mp3(req, res); });

  if (port == 0) {
    impl.port = server.bind_to_any_port("127.0.0.1");
    if (impl.port <= 0) throw std::runtime_error("127.0.0.1: cannot bind");
  } else {
    if (!server.bind_to_port("127.0.0.1", port)) {
      throw std::runtime_error("127.0.0.1:" + std::to_string(port) + ": cannot bind");
    }
    impl.port = port;
  }
  impl.listing.base_url = "http://127.0.0.1:" + std::to_string(impl.port);

  impl.thread = std::thread([&impl] {
    impl.server.listen_after_bind();
    impl.listen_returned = true;
  });
  // stop() is a no-op until the server runs, so do not hand out a stand-in
  // that could not be stopped.
  while (!server.is_running() && !impl.listen_returned) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (impl.listen_returned) {
    impl.thread.join();
    throw std::runtime_error("127.0.0.1:" + std::to_string(impl.port) + ": cannot listen");
  }
}

// stop() may have been called before, which does no harm. The join must come before impl_ is
// freed, because the listening thread still uses it.
StandIn::~StandIn() {
  stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

int StandIn::port() const { return impl_->port; }

std::string StandIn::host() const { return "127.0.0.1:" + std::to_string(impl_->port); }

// Blocks until another thread calls stop(). It waits on the sender, which stop() ends first, so
// the server may still be shutting down when this returns.
void StandIn::wait() { impl_->sender.wait_until_stopped(); }

// The sender goes first, so that workers held in a pause or a long body come free before the
// server is told to stop. exchange returns the old value, so only the first caller stops the
// server; the other two steps run on each call. Shutting down the connections last frees workers
// that wait on idle kept-alive clients.
void StandIn::stop() {
  impl_->sender.stop();
  // httplib asserts on a second stop of the same server.
  if (!impl_->server_stopped.exchange(true)) impl_->server.stop();
  internal::shut_down_connections(impl_->port);
}

}  // namespace standin
