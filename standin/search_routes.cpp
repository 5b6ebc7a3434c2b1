// The stand-in's search and look-up routes: the web interfaces, the
// client search and the address server, refusing or misbehaving as told.
#include <utility>

#include "server_state.h"

namespace standin {

// Builds the answers to search and address requests, healthy or faulty, from the shared listing
// and the state that is set while the server runs. Each handler sits out the slow-mode pause first
// and reads the mode only afterwards, once, so a change made during the pause still counts and one
// answer never mixes two modes. The two web handlers check for a refusal before any misbehaviour;
// the client search and the address server ignore refusals. What the sender has not already
// answered is built, spoilt to suit the mode and sent.
std::string web_refusal_body(WebRefusal refusal) {
  switch (refusal) {
    case WebRefusal::csrf_token_not_found:
      return R"({"success":false,"message":"CSRF Token Not Found!","now":"2023-07-04T15:05:20.168Z"})";
    case WebRefusal::csrf_token_invalid:
      return R"({"success":false,"message":"CSRF token Invalid!","now":"2023-07-14T03:40:21.550Z"})";
    case WebRefusal::request_illegal:
      return R"({"success":false,"message":"The request is illegal!","now":"2026-11-05T08:12:40.512Z"})";
    case WebRefusal::none:
      break;
  }
  return {};
}

void StandIn::Impl::search(const httplib::Request& req, httplib::Response& res) {
  pause_if_slow();
  // The refusal is read once, so the body matches the value tested even if it is changed
  // meanwhile.
  if (const WebRefusal refusal = current_web_refusal(); refusal != WebRefusal::none) {
    res.set_content(web_refusal_body(refusal), internal::kJson);
    return;
  }
  const Misbehaviour mode = current();
  if (sender.answer_alike(mode, Endpoint::search, req, res)) return;
  // A 500 still carries a well-formed answer, so only the status tells.
  if (mode == Misbehaviour::http_500_json) res.status = 500;
  send_json(req, res, mode, Endpoint::search, internal::search_answer(listing, req, mode));
}

void StandIn::Impl::look_up(const httplib::Request& req, httplib::Response& res) {
  pause_if_slow();
  if (current_web_refusal() != WebRefusal::none) {
    res.set_content(internal::site_page(), internal::kHtml);
    return;
  }
  const Misbehaviour mode = current();
  if (sender.answer_alike(mode, Endpoint::look_up, req, res)) return;
  if (mode == Misbehaviour::http_500_json) res.status = 500;
  // address_to_give_out locks the mutex itself, so it must not be held here.
  send_json(req, res, mode, Endpoint::look_up,
            internal::look_up_answer(listing, req, mode, address_to_give_out(req)));
}

void StandIn::Impl::client_search(const httplib::Request& req, httplib::Response& res) {
  pause_if_slow();
  const Misbehaviour mode = current();
  if (sender.answer_alike(mode, Endpoint::search, req, res)) return;
  bool transient = false;
  {
    std::lock_guard lock(mutex);
    // The mode is tested first, so other modes leave the flag set; exchanging it under the lock
    // lets just one of several simultaneous requests take it.
    transient = mode == Misbehaviour::transient_empty_once && std::exchange(transient_page_due, false);
  }
  if (mode == Misbehaviour::http_500_json) res.status = 500;
  send_json(req, res, mode, Endpoint::search, internal::client_search_answer(listing, req, mode, transient));
}

void StandIn::Impl::address_server(const httplib::Request& req, httplib::Response& res) {
  pause_if_slow();
  const Misbehaviour mode = current();
  if (sender.answer_alike(mode, Endpoint::look_up, req, res)) return;
  if (mode == Misbehaviour::http_500_json) res.status = 500;
  std::string answer = internal::address_server_answer(listing, req, mode, address_to_give_out(req));
  // Must come before the move below empties the string; an empty answer counts as text.
  const char* type = answer.starts_with('{') ? internal::kJson : internal::kText;
  internal::Body body = internal::whole_body(std::make_shared<const std::string>(std::move(answer)), type);
  internal::spoil(body, mode, Endpoint::look_up);
  sender.send(req, res, std::move(body));
}

}  // namespace standin
