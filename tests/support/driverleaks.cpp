// Linked into every test program that draws (the modules declared with DISPLAY).
// Mesa, the X libraries and the Wayland keyboard library keep allocations for the life of the
// process; only theirs are ignored. Closing a display unloads Mesa's driver, whose tables would then
// show as leaks from an unknown module past these suppressions, so the driver is kept loaded.
#include <dlfcn.h>
#include <glob.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libGLX_mesa.so\n"
         "leak:libGL.so\n"
         "leak:libGLX.so\n"
         "leak:libGLdispatch.so\n"
         "leak:libEGL_mesa.so\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libX11.so\n"
         "leak:libxcb.so\n"
         "leak:libdrm.so\n"
         "leak:libxkbcommon.so\n";
}

namespace {

struct KeepDriverLoaded {
  KeepDriverLoaded() {
    for (const char* pattern : {"/usr/lib/*/dri/swrast_dri.so", "/usr/lib/*/libgallium*.so"}) {
      glob_t g{};
      if (::glob(pattern, 0, nullptr, &g) == 0)
        for (size_t i = 0; i < g.gl_pathc; ++i) ::dlopen(g.gl_pathv[i], RTLD_LAZY | RTLD_NODELETE);
      ::globfree(&g);
    }
  }
} keepDriverLoaded;

}  // namespace
