#include "support/thread_name.h"

#ifdef _WIN32
#include <windows.h>

#include <string>
#else
#include <pthread.h>
#endif

namespace velmo {

void name_thread(std::thread& thread, const char* name) {
#ifdef _WIN32
  const std::string narrow(name);
  SetThreadDescription(static_cast<HANDLE>(thread.native_handle()),
                       std::wstring(narrow.begin(), narrow.end()).c_str());
#else
  pthread_setname_np(thread.native_handle(), name);
#endif
}

}  // namespace velmo
