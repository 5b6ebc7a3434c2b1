#include "app/core/parent_console.h"

#include <windows.h>

#include <atomic>

namespace velmo {

namespace {
// The console's code page before the player set it; 0 while none is attached.
std::atomic<UINT> console_code_page{0};
}  // namespace

bool attach_to_parent_console() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
  console_code_page = GetConsoleOutputCP();
  SetConsoleOutputCP(CP_UTF8);
  return true;
}

void give_back_console() {
  const UINT code_page = console_code_page.exchange(0);
  if (code_page != 0) SetConsoleOutputCP(code_page);
}

}  // namespace velmo
