#include "platform/x11lib.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <time.h>
#include <unistd.h>

#include "platform/x11_internal.h"

namespace mirsel {

namespace x11 {
Api api;
OptionalApi optionalApi;
int xiOpcode = -1;
}  // namespace x11

namespace {

struct EntryPoint {
  bool fromGl;
  const char* name;
  void* slot;  // the address of the Api field
};

const EntryPoint* entryPoints(size_t& count) {
#define MIRSEL_X11_ROW(lib, name, ...) {#lib[0] == 'G', #name, &x11::api.name},
  static const EntryPoint table[] = {MIRSEL_X11_ENTRY_POINTS(MIRSEL_X11_ROW)};
#undef MIRSEL_X11_ROW
  count = sizeof table / sizeof table[0];
  return table;
}

bool bound = false;
void* libX11Handle = nullptr;

// The loader that bound the fixed table also opens the optional libraries.
LibraryLoader& boundLoader() {
  static LibraryLoader loader = systemLibraryLoader();
  return loader;
}

template <typename Fn>
void resolveIntoX11lib(Fn& slot, void* library, const char* name) {
  void* address = library ? boundLoader().symbol(library, name) : nullptr;
  std::memcpy(&slot, &address, sizeof address);
}

int64_t monotonicNs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

const int64_t x11StartNs = monotonicNs();

[[noreturn]] void fail(const std::string& line) {
  std::string text = line + "\n";
  (void)!::write(2, text.data(), text.size());
  std::exit(1);
}

void* openFirst(const LibraryLoader& loader, const char* first, const char* second, const char* shown) {
  void* lib = loader.open(first);
  if (!lib) lib = loader.open(second);
  if (!lib) fail(std::string("could not load: ") + shown);
  return lib;
}

}  // namespace

LibraryLoader systemLibraryLoader() {
  LibraryLoader l;
  l.open = [](const char* name) { return ::dlopen(name, RTLD_NOW); };
  l.symbol = [](void* lib, const char* name) { return ::dlsym(lib, name); };
  return l;
}

void bindX11Libraries() { bindX11Libraries(systemLibraryLoader()); }

void bindX11Libraries(const LibraryLoader& loader) {
  if (bound) return;
  void* libX11 = openFirst(loader, "libX11.so.6", "libX11.so", "libX11.so(.6|)");
  libX11Handle = libX11;
  boundLoader() = loader;
  void* libGL = nullptr;
  size_t count = 0;
  const EntryPoint* table = entryPoints(count);
  for (size_t i = 0; i < count; ++i) {
    const EntryPoint& e = table[i];
    // libGL is opened when its first entry point comes up: after the first seven of libX11.
    if (e.fromGl && !libGL) libGL = openFirst(loader, "libGL.so.1", "libGL.so", "libGL.so(.1|)");
    void* address = loader.symbol(e.fromGl ? libGL : libX11, e.name);
    if (!address) fail(std::string("could not import: ") + e.name);
    // Every field is a plain function pointer of the platform's one pointer size.
    std::memcpy(e.slot, &address, sizeof address);
  }
  bound = true;
}

bool x11LibrariesBound() { return bound; }

namespace x11 {

void bindRequestSizes() {
  static bool done = false;
  if (done) return;
  done = true;
  resolveIntoX11lib(optionalApi.XExtendedMaxRequestSize, libX11Handle, "XExtendedMaxRequestSize");
  resolveIntoX11lib(optionalApi.XMaxRequestSize, libX11Handle, "XMaxRequestSize");
}

void bindXInput() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = boundLoader().open("libXi.so.6");
  resolveIntoX11lib(optionalApi.XIQueryVersion, lib, "XIQueryVersion");
  resolveIntoX11lib(optionalApi.XISelectEvents, lib, "XISelectEvents");
  if (!optionalApi.XIQueryVersion || !optionalApi.XISelectEvents)
    optionalApi.XIQueryVersion = nullptr, optionalApi.XISelectEvents = nullptr;
}

void bindXss() {
  static bool done = false;
  if (done) return;
  done = true;
  void* lib = boundLoader().open("libXss.so.1");
  resolveIntoX11lib(optionalApi.XScreenSaverQueryExtension, lib, "XScreenSaverQueryExtension");
  resolveIntoX11lib(optionalApi.XScreenSaverSuspend, lib, "XScreenSaverSuspend");
}

}  // namespace x11

double x11SecondsSinceStart() { return static_cast<double>(monotonicNs() - x11StartNs) / 1e9; }

void* glxProcAddress(const char* name, void*) {
  if (!x11::api.glXGetProcAddressARB) return nullptr;
  auto fn = x11::api.glXGetProcAddressARB(reinterpret_cast<const unsigned char*>(name));
  void* address = nullptr;
  std::memcpy(&address, &fn, sizeof address);
  return address;
}

}  // namespace mirsel
