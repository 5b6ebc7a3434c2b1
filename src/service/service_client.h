// The three operations the player performs against the music service.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/http.h"
#include "service/answers.h"
#include "service/quality.h"
#include "service/settings.h"

namespace velmo {

class InterfaceOrder;

// The settings and the header set built from them stay together: they can
// only be replaced as a whole, by another client. Copies share which
// interfaces answer (service/interface_order.h).
class ServiceClient {
 public:
  explicit ServiceClient(ServiceSettings settings);

  const ServiceSettings& settings() const { return settings_; }
  // The header set: built with the client and never changed after.
  const std::vector<net::Header>& headers() const { return headers_; }
  // What the client search and the address server are sent.
  const std::vector<net::Header>& client_headers() const { return client_headers_; }
  InterfaceOrder& search_order() const { return *search_order_; }
  InterfaceOrder& look_up_order() const { return *look_up_order_; }

  net::TransferLimits request_limits = net::service_request_limits();
  net::TransferLimits download_limits = net::download_limits();
  net::TransferLimits save_limits = net::save_limits();
  // Told one line, from the calling thread, when another interface than
  // before answers a search or a look-up; empty: nobody is told.
  std::function<void(const std::string& line)> notices;

 private:
  ServiceSettings settings_;
  std::vector<net::Header> headers_;
  std::vector<net::Header> client_headers_;
  std::shared_ptr<InterfaceOrder> search_order_;
  std::shared_ptr<InterfaceOrder> look_up_order_;
};

// One page (from 1) of tracks matching `keyword`, from the first interface
// that answers: the one that answered last goes first, so the pages after
// the first come from the interface that answered it. Throws
// std::runtime_error: at once when the service cannot be reached, else
// naming the last interface's refusal.
SearchPage fetch_search_page(const ServiceClient& client, const std::string& keyword, int page);

// The MP3 address of a track at the level `kbps` (service/quality.h), as the
// search; the service answers a lower one where it has not that one.
// Throws std::runtime_error, also for an absent id.
std::string fetch_mp3_url(const ServiceClient& client, const TrackId& rid, int kbps = kDefaultPlayBitrate);

// "scheme://host[:port]" where the next look-up is asked first.
std::string look_up_origin(const ServiceClient& client);

}  // namespace velmo
