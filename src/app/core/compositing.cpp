#include "app/core/compositing.h"

#include <QGuiApplication>
#include <string>

#include "support/dynamic_library.h"

#if defined(__linux__) && __has_include(<QtGui/qguiapplication_platform.h>)
#include <QtGui/qguiapplication_platform.h>
#define VELMO_ASKS_X11 1
#endif

namespace velmo {

namespace {

#ifdef VELMO_ASKS_X11
// Xlib's two calls, from the library Qt's xcb plugin has already loaded:
// the player links no X library of its own.
struct Display;
using Atom = unsigned long;
using Window = unsigned long;
using InternAtom = Atom(Display*, const char*, int);
using GetSelectionOwner = Window(Display*, Atom);
using DefaultScreen = int(Display*);

bool x11_composites() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return false;
  auto* display = reinterpret_cast<Display*>(x11->display());
  try {
    void* xlib = load_library({"libX11.so.6", "libX11.so"});
    const auto intern = library_function<InternAtom>(xlib, "XInternAtom");
    const auto owner = library_function<GetSelectionOwner>(xlib, "XGetSelectionOwner");
    const auto screen = library_function<DefaultScreen>(xlib, "XDefaultScreen");
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screen(display));
    return owner(display, intern(display, selection.c_str(), 0)) != 0;
  } catch (const std::exception&) {
    return false;  // no Xlib to ask: an opaque window shows either way
  }
}
#endif

}  // namespace

bool desktop_composites() {
#ifdef _WIN32
  return true;
#else
  const QString platform = QGuiApplication::platformName();
  if (platform.startsWith("wayland")) return true;
#ifdef VELMO_ASKS_X11
  if (platform == "xcb") return x11_composites();
#endif
  return false;
#endif
}

}  // namespace velmo
