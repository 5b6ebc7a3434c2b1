// Naming threads, so that they show under their name in the system's tools.
#pragma once

#include <thread>

namespace velmo {

// `name`: at most 15 characters, ASCII.
void name_thread(std::thread& thread, const char* name);
void name_thread(std::jthread& thread, const char* name);

// A running thread as the system knows it, for naming it from another
// thread: the thread that hands it a new job renames it at once.
using ThreadHandle = std::thread::native_handle_type;
ThreadHandle this_thread_handle();
void name_thread(ThreadHandle thread, const char* name);

}  // namespace velmo
