// The X11 and GLX libraries, opened at run time through the system-library loader: the program
// never links them. The X11 window opens them before it does anything else.
#pragma once

#include "base/syslib.h"

namespace mirsel {

// Opens libX11 and libGL and resolves every entry point the X11 backend uses. A missing library
// ("could not load: libX11.so(.6|)", "could not load: libGL.so(.1|)") or entry point
// ("could not import: NAME (libX11.so.6)") is raised as LibraryError; nothing is bound then, and
// the next call tries again. Binding twice does nothing.
void bindX11Libraries();
void bindX11Libraries(const LibraryLoader& loader);
bool x11LibrariesBound();

// Monotonic seconds since the X11 module started.
double x11SecondsSinceStart();

// The X11 window's OpenGL entry-point lookup (glXGetProcAddressARB); the context value is ignored.
void* glxProcAddress(const char* name, void* context);

}  // namespace mirsel
