#include "app/handler_guard.h"

#include <exception>

#include "app/diagnostics.h"

namespace velmo {

bool guarded(std::string_view what, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const std::exception& failure) {
    report_failure(what, failure.what());
  } catch (...) {
    report_failure(what, "unknown failure");
  }
  return false;
}

}  // namespace velmo
