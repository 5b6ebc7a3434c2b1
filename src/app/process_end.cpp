/*
 * std::_Exit leaves stdio buffers unwritten, so both streams are flushed by hand first.
 */
#include "app/process_end.h"

#include <cstdio>
#include <cstdlib>

namespace velmo {

void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace velmo
