// The header set sent with every request to the music service.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "service/settings.h"

namespace velmo {

using Header = std::pair<std::string, std::string>;

// The four headers in the order the service's web pages send them:
// User-Agent, Referer, csrf, Cookie.
std::vector<Header> build_headers(const ServiceSettings& settings);

}  // namespace velmo
