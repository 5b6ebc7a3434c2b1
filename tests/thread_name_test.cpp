// A named thread shows under its name in the system's tools.
#include "support/thread_name.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

#ifdef _WIN32
#include <pthread.h>
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace velmo {
namespace {

// The name the system holds for `thread`.
std::string system_name(std::thread& thread) {
#ifdef _WIN32
  using GetThreadDescriptionFunction = HRESULT WINAPI(HANDLE, PWSTR*);
  // Looked up at run time: an import by name would keep the test from starting on a Windows that
  // lacks the function.
  const auto get_description = reinterpret_cast<GetThreadDescriptionFunction*>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get_description == nullptr) return "(this Windows keeps no thread names)";
  PWSTR description = nullptr;
  if (FAILED(get_description(pthread_gethandle(thread.native_handle()), &description))) return "(failed)";
  const std::wstring wide(description);
  // The system allocated the string; it may go once `wide` holds a copy.
  LocalFree(description);
  return std::string(wide.begin(), wide.end());  // the names are ASCII
#else
  // Fifteen characters and the closing zero are all Linux keeps; after a failed call the zeroed
  // buffer reads as an empty name.
  char name[16] = {};
  pthread_getname_np(thread.native_handle(), name, sizeof name);
  return name;
#endif
}

TEST(ThreadName, TheSystemKnowsTheThreadByItsName) {
  for (const char* name : {"bf", "sound-events", "audio-prepare"}) {
    std::promise<void> finish;
    // Blocked on the future, the thread is alive while its name is set and read.
    std::thread thread([done = finish.get_future()] { done.wait(); });
    name_thread(thread, name);
    EXPECT_EQ(system_name(thread), name);
    finish.set_value();
    thread.join();
  }
}

TEST(ThreadName, AThreadIsRenamedFromAnotherAsItsJobChanges) {
  std::promise<ThreadHandle> started;
  std::promise<void> finish;
  std::thread thread([&started, done = finish.get_future()] {
    started.set_value(this_thread_handle());
    done.wait();
  });
  const ThreadHandle handle = started.get_future().get();
  // From the longer name to the shorter, so that leftovers of the first would show. EXPECT lets
  // the test reach the join: destroying a joinable thread ends the process.
  for (const char* name : {"bf-spare", "bf"}) {
    name_thread(handle, name);
    EXPECT_EQ(system_name(thread), name);
  }
  finish.set_value();
  thread.join();
}

}  // namespace
}  // namespace velmo
