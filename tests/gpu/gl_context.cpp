#include "gl_context.h"

#include <memory>

#include "gpu/gl_api.h"
#include "gpu/gl_driver.h"
#include "platform/x11lib.h"
#include "platform/x11window.h"

// Mesa and the X libraries keep allocations for the life of the process; only theirs are ignored.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa.so\n"
         "leak:libGL.so\n"
         "leak:libGLX.so\n"
         "leak:libGLdispatch.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libdrm.so\n";
}

namespace mirsel {

void ensureGlContext() {
  // Kept to the end of the process: closing it would unload the driver before the leak check, which
  // could then no longer tell the driver's own allocations by their library.
  static auto* window = [] {
    bindX11Libraries();
    setMesaOverrides();
    return new std::shared_ptr<X11Window>(createX11Window("mirsel gpu tests", 64, 64, false));
  }();
  (*window)->makeCurrent();
  // The window fills the table itself once it is wired to this layer; until then, here.
  if (!gl::glGetString) loadGl([](const char* name) { return glxProcAddress(name, nullptr); });
}

}  // namespace mirsel
