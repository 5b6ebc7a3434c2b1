#include "support/thread_name.h"

#ifdef _WIN32
#include <pthread.h>
#include <windows.h>

#include <string>
#else
#include <pthread.h>
#endif

namespace velmo {

#ifdef _WIN32
namespace {

// SetThreadDescription came with Windows 10 (1607) and is missing from
// mingw-w64's headers: looked up, so that an older system runs the threads
// unnamed.
using SetThreadDescriptionFunction = HRESULT WINAPI(HANDLE thread, PCWSTR description);

SetThreadDescriptionFunction* set_thread_description() {
  static const auto function = reinterpret_cast<SetThreadDescriptionFunction*>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  return function;
}

}  // namespace
#endif

// std::thread and std::jthread run on pthreads here (winpthreads on
// mingw-w64), whose id is their native handle.
void name_thread(ThreadHandle thread, const char* name) {
#ifdef _WIN32
  SetThreadDescriptionFunction* set_description = set_thread_description();
  if (set_description == nullptr) return;
  const std::string narrow(name);
  // A winpthreads id's Windows handle is what pthread_gethandle gives.
  set_description(pthread_gethandle(thread), std::wstring(narrow.begin(), narrow.end()).c_str());
#else
  pthread_setname_np(thread, name);
#endif
}

void name_thread(std::thread& thread, const char* name) { name_thread(thread.native_handle(), name); }

void name_thread(std::jthread& thread, const char* name) { name_thread(thread.native_handle(), name); }

ThreadHandle this_thread_handle() { return pthread_self(); }

}  // namespace velmo
