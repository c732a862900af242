/*
 * Fills two global tables of function pointers, through which the backend makes its X11 and GLX
 * calls, and keeps the clock it uses. bindX11Libraries must succeed first: it fills the fixed
 * table and keeps the loader and the libX11 handle that the later optional lookups need. Those
 * lookups each run once per process, and callers test the optional pointers before calling through
 * them.
 */
#include "platform/x11lib.h"

#include <cstring>
#include <string>
#include <time.h>

#include "platform/x11_internal.h"

namespace mirsel {

namespace x11 {
Api api;
OptionalApi optionalApi;
int xiOpcode = -1;
}  // namespace x11

namespace {

// The fixed table's rows of one library, in table order.
std::vector<EntryPoint> entryPoints(bool fromGl) {
  std::vector<EntryPoint> rows;
// The first letter of the row's library tag decides: tags starting with G are kept when fromGl is
// true, the others when it is false.
#define MIRSEL_X11_ROW(lib, name, ...) \
  if ((#lib[0] == 'G') == fromGl) rows.push_back(entryPoint(#name, x11::api.name));
  MIRSEL_X11_ENTRY_POINTS(MIRSEL_X11_ROW)
#undef MIRSEL_X11_ROW
  return rows;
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
  // A null library gives a null slot. The address is copied as bytes because C++ does not
  // guarantee a cast from an object pointer to a function pointer.
  void* address = library ? boundLoader().symbol(library, name) : nullptr;
  std::memcpy(&slot, &address, sizeof address);
}

int64_t monotonicNs() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Read during static initialisation, so x11SecondsSinceStart counts from near zero.
const int64_t x11StartNs = monotonicNs();

}  // namespace

void bindX11Libraries() { bindX11Libraries(libraryLoader()); }

void bindX11Libraries(const LibraryLoader& loader) {
  if (bound) return;
  try {
    void* libX11 = openSystemLibrary(SystemLibraryId::x11, entryPoints(false), loader);
    openSystemLibrary(SystemLibraryId::gl, entryPoints(true), loader);
    // Stored only after libGL has opened too, so a failed attempt leaves no handle behind.
    libX11Handle = libX11;
  } catch (const LibraryError&) {
    // A half-filled table must not look usable to anything that checks a field.
    x11::api = x11::Api{};
    throw;
  }
  boundLoader() = loader;
  bound = true;
}

bool x11LibrariesBound() { return bound; }

namespace x11 {

void bindRequestSizes() {
  static bool done = false;
  if (done) return;
  // Set before the lookup, so a missing name is not searched for again. A call before
  // bindX11Libraries would find a null handle and leave both slots null for good.
  done = true;
  resolveIntoX11lib(optionalApi.XExtendedMaxRequestSize, libX11Handle, "XExtendedMaxRequestSize");
  resolveIntoX11lib(optionalApi.XMaxRequestSize, libX11Handle, "XMaxRequestSize");
}

void bindXInput() {
  static bool done = false;
  if (done) return;
  done = true;
  // Touch input needs both names; without either it is off.
  openOptionalLibrary(SystemLibraryId::xInput,
                      {entryPoint("XIQueryVersion", optionalApi.XIQueryVersion),
                       entryPoint("XISelectEvents", optionalApi.XISelectEvents)},
                      boundLoader());
}

void bindXss() {
  static bool done = false;
  if (done) return;
  done = true;
  // inhibitIdle tests both slots before it uses them, so a missing library only costs the suspend
  // request.
  openOptionalLibrary(SystemLibraryId::xss,
                      {entryPoint("XScreenSaverQueryExtension", optionalApi.XScreenSaverQueryExtension, false),
                       entryPoint("XScreenSaverSuspend", optionalApi.XScreenSaverSuspend, false)},
                      boundLoader());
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
