/*
 * Maps each interface to its host and path, and each API setting to the interfaces to ask in turn.
 * place_of holds the table; interface_origin chooses between the table's public origin and the
 * host of the settings, and interface_address joins that origin to the path. Nothing is kept
 * between calls.
 */
#include "service/interfaces.h"

namespace velmo {

namespace {

struct InterfacePlace {
  const char* public_origin;  // nullptr: the web host of the settings
  const char* path;
};

// The switch has no default, so a compiler's switch warning can point out an enumerator without a
// case.
InterfacePlace place_of(ServiceInterface which) {
  switch (which) {
    case ServiceInterface::web_search:
      return {nullptr, "/api/www/search/searchMusicBykeyWord"};
    case ServiceInterface::client_search:
      return {"http://search.kuwo.cn", "/r.s"};
    case ServiceInterface::web_look_up:
      return {nullptr, "/url"};
    case ServiceInterface::address_json:
      return {"https://antiserver.kuwo.cn", "/anti.s"};
    case ServiceInterface::address_text:
      return {"http://antiserver.kuwo.cn", "/anti.s"};
    case ServiceInterface::lyrics:
      return {"https://www.kuwo.cn", "/openapi/v1/www/lyric/getlyric"};
    case ServiceInterface::song_info:
      return {"http://m.kuwo.cn", "/newh5/singles/songinfoandlrc"};
  }
  // Reached only by a value outside the enumerators; its null origin sends interface_origin to the
  // host of the settings.
  return {nullptr, ""};
}

}  // namespace

std::string interface_origin(const ServiceSettings& settings, ServiceInterface which) {
  const InterfacePlace place = place_of(which);
  // With public_hosts off the table's origin is passed over, its scheme included: lyrics is then
  // asked over plain http at the same host as web_search.
  if (!settings.public_hosts || place.public_origin == nullptr) return "http://" + settings.host;
  return place.public_origin;
}

const char* interface_name(ServiceInterface which) {
  switch (which) {
    case ServiceInterface::web_search:
      return "the web search";
    case ServiceInterface::client_search:
      return "the client search";
    case ServiceInterface::web_look_up:
      return "the web look-up";
    case ServiceInterface::address_json:
      return "the address server (JSON)";
    case ServiceInterface::address_text:
      return "the address server (text)";
    case ServiceInterface::lyrics:
      return "the lyrics interface";
    case ServiceInterface::song_info:
      return "the song information";
  }
  return "";
}

std::string interface_address(const ServiceSettings& settings, ServiceInterface which) {
  return interface_origin(settings, which) + place_of(which).path;
}

std::vector<ServiceInterface> search_interfaces(ServiceApi api) {
  switch (api) {
    case ServiceApi::web:
      return {ServiceInterface::web_search};
    case ServiceApi::client:
      return {ServiceInterface::client_search};
    // Leaves the switch for the combined list below, where a value outside the enumerators ends up
    // too.
    case ServiceApi::automatic:
      break;
  }
  return {ServiceInterface::web_search, ServiceInterface::client_search};
}

std::vector<ServiceInterface> look_up_interfaces(ServiceApi api) {
  switch (api) {
    case ServiceApi::web:
      return {ServiceInterface::web_look_up};
    case ServiceApi::client:
      return {ServiceInterface::address_json, ServiceInterface::address_text};
    case ServiceApi::automatic:
      break;
  }
  return {ServiceInterface::web_look_up, ServiceInterface::address_json, ServiceInterface::address_text};
}

}  // namespace velmo
