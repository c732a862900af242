// The system's OpenGL driver keeps process-wide tables it never frees, and unloads the code that
// made them when the display closes, so their stacks end in an unknown module. Those are the
// driver's, not ours: the driver is kept loaded here (so that its frames have a name) and the leak
// check skips allocations made below it.
#include <dlfcn.h>
#include <glob.h>

extern "C" const char* __lsan_default_suppressions() {
  return "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libGLX_mesa.so\n"
         "leak:libGLX.so\n"
         "leak:libX11.so\n";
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
