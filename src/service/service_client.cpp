/*
 * Carries out searches and address look-ups by trying several interfaces in turn. Each fetch
 * function hands ask_in_order a callable that builds the request for one interface, sends it and
 * has the answer parsed through read_or_refuse. Refused is the signal between these layers: it
 * moves the loop on to the next interface, while any other exception ends the whole operation. The
 * InterfaceOrder objects held by the client carry the knowledge of which interface answered from
 * one call to the next.
 */
#include "service/service_client.h"

#include <optional>
#include <stdexcept>

#include "service/address_server_answer.h"
#include "service/client_requests.h"
#include "service/client_search_answer.h"
#include "service/headers.h"
#include "service/interface_order.h"
#include "service/interfaces.h"
#include "service/requests.h"

namespace velmo {

namespace {

// The client search sometimes answers an empty page that a repeat fills.
constexpr int kTransientPageRepeats = 3;

// An interface answered, but not with what was asked for (a refusal, a 401
// or 403, an answer of another shape): the next one may answer instead. A
// service that cannot be reached is no refusal: every interface fails alike.
class Refused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What `read` makes of an answer; whatever it finds wrong is a refusal.
template <class Read>
auto read_or_refuse(const net::HttpAnswer& answer, Read read) -> decltype(read(answer.body)) {
  // The HTTP call is an argument, so it has finished before this body runs: an exception from the
  // transfer is never turned into Refused and leaves ask_in_order at once. The result type must be
  // default-constructible.
  decltype(read(answer.body)) result;
  try {
    result = read(answer.body);
  } catch (const std::runtime_error& failure) {
    throw Refused(failure.what());
  }
  // Checked after parsing, so the parser's own message wins when both apply, and a 403 whose body
  // happens to parse is still refused. Other statuses are judged by the body alone.
  if (answer.status == 401 || answer.status == 403) {
    throw Refused("the service refused: HTTP " + std::to_string(answer.status));
  }
  return result;
}

// Asks the interfaces in the run's order until one answers; tells of a
// change of the interface that answers.
template <class Result, class Ask>
Result ask_in_order(const ServiceClient& client, InterfaceOrder& order, Ask ask) {
  std::optional<Refused> last_refusal;
  for (const ServiceInterface which : order.current()) {
    try {
      Result result = ask(which);
      // answered() stands first so that the order learns of the success even when nobody listens
      // for notices.
      if (order.answered(which) && client.notices) {
        client.notices(std::string(interface_name(which)) + " answers now, at " +
                       interface_address(client.settings(), which));
      }
      return result;
    } catch (const Refused& refused) {
      last_refusal = refused;
    }
  }
  // Only the last refusal is reported. It is thrown as a plain runtime_error because Refused is
  // private to this file; the fixed text covers an order with no interfaces in it.
  throw std::runtime_error(last_refusal ? last_refusal->what() : "no interface is allowed");
}

SearchPage ask_for_page(const ServiceClient& client, ServiceInterface which, const std::string& keyword,
                        int page) {
  if (which == ServiceInterface::web_search) {
    const std::string url = search_request_url(client.settings().host, keyword, page);
    return read_or_refuse(net::http_get_answer(url, client.headers(), client.request_limits),
                          parse_search_answer);
  }
  const std::string url =
      client_search_request_url(interface_origin(client.settings(), which), keyword, page);
  // At most four requests: the first and three repeats. A page still empty after those is returned
  // as a valid result, so the next interface is not asked; a refusal during a repeat leaves the
  // loop.
  for (int repeats = 0;; ++repeats) {
    ClientSearchPage answer =
        read_or_refuse(net::http_get_answer(url, client.client_headers(), client.request_limits),
                       parse_client_search_answer);
    if (!answer.transient_empty || repeats == kTransientPageRepeats) {
      // Moves the SearchPage part out and drops the rest; without the move, returning through the
      // reference would copy the page.
      return std::move(static_cast<SearchPage&>(answer));
    }
  }
}

std::string ask_for_address(const ServiceClient& client, ServiceInterface which, const std::string& rid_text,
                            int kbps) {
  if (which == ServiceInterface::web_look_up) {
    const std::string url = address_request_url(client.settings().host, rid_text, kbps);
    return read_or_refuse(net::http_get_answer(url, client.headers(), client.request_limits),
                          parse_address_answer);
  }
  const std::string origin = interface_origin(client.settings(), which);
  // The text request takes no bitrate, so kbps has no effect on that branch.
  const std::string url = which == ServiceInterface::address_json
                              ? address_json_request_url(origin, rid_text, kbps)
                              : address_text_request_url(origin, rid_text);
  return read_or_refuse(net::http_get_answer(url, client.client_headers(), client.request_limits),
                        parse_address_server_answer);
}

}  // namespace

// The later initialisers read settings_, not the moved-from parameter. This relies on settings_
// being declared before them in the class.
ServiceClient::ServiceClient(ServiceSettings settings)
    : settings_(std::move(settings)),
      headers_(build_headers(settings_)),
      client_headers_(build_client_headers()),
      search_order_(std::make_shared<InterfaceOrder>(search_interfaces(settings_.api))),
      look_up_order_(std::make_shared<InterfaceOrder>(look_up_interfaces(settings_.api))) {}

SearchPage fetch_search_page(const ServiceClient& client, const std::string& keyword, int page) {
  return ask_in_order<SearchPage>(client, client.search_order(), [&](ServiceInterface which) {
    return ask_for_page(client, which, keyword, page);
  });
}

// An absent id is rejected before any interface is asked, since no other interface could mend it.
std::string fetch_mp3_url(const ServiceClient& client, const TrackId& rid, int kbps) {
  if (!rid.present()) throw std::runtime_error("the track has no usable id");
  return ask_in_order<std::string>(client, client.look_up_order(), [&](ServiceInterface which) {
    return ask_for_address(client, which, rid.text, kbps);
  });
}

// Sends no request. With an empty order it still names the web look-up's origin, whereas
// fetch_mp3_url would throw.
std::string look_up_origin(const ServiceClient& client) {
  const std::vector<ServiceInterface> order = client.look_up_order().current();
  return order.empty() ? interface_origin(client.settings(), ServiceInterface::web_look_up)
                       : interface_origin(client.settings(), order.front());
}

}  // namespace velmo
