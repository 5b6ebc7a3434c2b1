// The order in which a run asks the interfaces for one kind of request. The
// interface that answered goes first, so that one that refused costs a round
// trip once in a run rather than on every request. Copies of a client share
// one order, from any thread.
#pragma once

#include <mutex>
#include <vector>

#include "service/interfaces.h"

namespace velmo {

class InterfaceOrder {
 public:
  explicit InterfaceOrder(std::vector<ServiceInterface> first_order);

  std::vector<ServiceInterface> current() const;

  // `which` answered and goes first. True when another one was first: the
  // interface that answers has changed.
  bool answered(ServiceInterface which);

 private:
  mutable std::mutex mutex_;
  std::vector<ServiceInterface> order_;
};

}  // namespace velmo
