// Linked into every test program that draws (the modules declared with DISPLAY).
// Mesa, the X libraries and the Wayland keyboard library keep allocations for the life of the
// process; only theirs are ignored. Closing a display unloads Mesa's driver, whose tables would then
// show as leaks from an unknown module past these suppressions, so the driver is kept loaded once
// it has been loaded.
#include <dlfcn.h>
#include <link.h>

#include <cstring>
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
         "leak:libxkbcommon.so\n"
         "leak:libvulkan.so\n"
         "leak:libvulkan_lvp.so\n"
         "leak:libVkLayer_khronos_validation.so\n";
}

// The sanitizer's record of the driver's dynamically allocated thread-local blocks can come to hold
// ranges that no longer exist, and the leak check at exit then dies reading them ("Tracer caught
// signal 11") after every test has passed. Only the driver's libraries have such blocks (our own
// thread-local data is static), and their allocations are suppressed above, so not following them
// misses nothing.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

bool isMesaDriver(const char* path) {
  if (path == nullptr) return false;
  for (const char* part : {"/dri/", "libgallium"})
    if (std::strstr(path, part) != nullptr) return true;
  return false;
}

}  // namespace

// Loading the driver up front (with its LLVM) would cost every test process a third of a CPU
// second, most of which never draw. Instead, the last close of the driver is held back: the
// program's own dlclose stands before the C library's (and the sanitizer's), marks a Mesa driver
// as never to be unloaded, and then closes as asked, so every other library unloads as before.
extern "C" int dlclose(void* handle) {
  using Close = int (*)(void*);
  static const Close next = reinterpret_cast<Close>(::dlsym(RTLD_NEXT, "dlclose"));
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr &&
      isMesaDriver(map->l_name))
    ::dlopen(map->l_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
  return next(handle);
}
