/*
 * Keeps a preference list behind a mutex: current() hands out a copy, answered() moves an
 * interface to the front.
 */
#include "service/interface_order.h"

#include <algorithm>

namespace velmo {

InterfaceOrder::InterfaceOrder(std::vector<ServiceInterface> first_order) : order_(std::move(first_order)) {}

std::vector<ServiceInterface> InterfaceOrder::current() const {
  std::lock_guard lock(mutex_);
  return order_;
}

bool InterfaceOrder::answered(ServiceInterface which) {
  std::lock_guard lock(mutex_);
  const auto found = std::find(order_.begin(), order_.end(), which);
  if (found == order_.end() || found == order_.begin()) return false;
  // With {A, B, C}, an answer from C gives {C, A, B}.
  std::rotate(order_.begin(), found, found + 1);
  return true;
}

}  // namespace velmo
