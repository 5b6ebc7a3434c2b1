#include "app/handler_guard.h"

#include <exception>

namespace velmo {

bool guarded(const DiagnosticsSink& sink, std::string_view what, const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const std::exception& failure) {
    report_failure(sink, what, failure.what());
  } catch (...) {
    report_failure(sink, what, "unknown failure");
  }
  return false;
}

}  // namespace velmo
