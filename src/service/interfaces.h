// The service's interfaces and where each is asked. The web interface (the
// site's own search and look-up) is the first choice; the client search and
// the address server answer without a token when the web interface refuses.
#pragma once

#include <string>
#include <vector>

#include "service/settings.h"

namespace velmo {

enum class ServiceInterface {
  web_search,     // /api/www/search/searchMusicBykeyWord on the web host
  client_search,  // /r.s on the client search host
  web_look_up,    // /url on the web host
  address_json,   // /anti.s on the address server, answering JSON
  address_text,   // /anti.s on the address server, answering the address as text
  lyrics,         // the lyrics interface on the web host, over HTTPS
  song_info,      // the mobile site's song information, lyrics included
};

// "scheme://host[:port]" where `which` is asked: its own public host, or the
// one host of the settings for all of them.
std::string interface_origin(const ServiceSettings& settings, ServiceInterface which);

// What a diagnostic line calls the interface: "the client search".
const char* interface_name(ServiceInterface which);

// The interface's address without its query, for a diagnostic line.
std::string interface_address(const ServiceSettings& settings, ServiceInterface which);

// The search interfaces and the look-up interfaces the settings allow, in
// the order they are first asked.
std::vector<ServiceInterface> search_interfaces(ServiceApi api);
std::vector<ServiceInterface> look_up_interfaces(ServiceApi api);

}  // namespace velmo
