// The X11 and GLX libraries, opened at run time: the program never links them. bindX11Libraries
// runs first in main; the process cannot start without both libraries.
#pragma once

#include <functional>

namespace mirsel {

// How libraries are opened and their entry points found; tests swap either to reach the
// "could not load" and "could not import" paths.
struct LibraryLoader {
  std::function<void*(const char* name)> open;                   // dlopen with immediate binding
  std::function<void*(void* library, const char* name)> symbol;  // dlsym
};
LibraryLoader systemLibraryLoader();

// Opens libX11 and libGL and resolves every entry point the X11 backend uses. A missing library
// ("could not load: libX11.so(.6|)", "could not load: libGL.so(.1|)") or entry point
// ("could not import: NAME") is written to standard error and ends the process with status 1.
// Binding twice does nothing.
void bindX11Libraries();
void bindX11Libraries(const LibraryLoader& loader);
bool x11LibrariesBound();

// Monotonic seconds since the X11 module started.
double x11SecondsSinceStart();

// The X11 window's OpenGL entry-point lookup (glXGetProcAddressARB); the context value is ignored.
void* glxProcAddress(const char* name, void* context);

}  // namespace mirsel
