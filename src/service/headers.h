// The header set sent with every request to the music service.
#pragma once

#include <vector>

#include "net/http.h"
#include "service/settings.h"

namespace velmo {

// The four headers in the order the service's web pages send them:
// User-Agent, Referer, csrf, Cookie.
std::vector<net::Header> build_headers(const ServiceSettings& settings);

}  // namespace velmo
