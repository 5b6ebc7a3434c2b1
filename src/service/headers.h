// The header set sent with every request to the music service.
#pragma once

#include <vector>

#include "net/http.h"
#include "service/settings.h"

namespace velmo {

// The four headers in the order the service's web pages send them:
// User-Agent, Referer, csrf, Cookie.
std::vector<net::Header> build_headers(const ServiceSettings& settings);

// The client search and the address server want no token: the User-Agent
// alone, as the service's own clients send.
std::vector<net::Header> build_client_headers();

}  // namespace velmo
