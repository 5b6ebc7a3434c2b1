// Naming threads, so that they show under their name in the system's tools.
#pragma once

#include <thread>

namespace velmo {

// `name`: at most 15 characters, ASCII.
void name_thread(std::thread& thread, const char* name);

}  // namespace velmo
