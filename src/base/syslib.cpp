#include "base/syslib.h"

#include <dlfcn.h>

#include <cstring>

namespace mirsel {

namespace {

std::array<SystemLibrary, kSystemLibraryCount> defaultLibraries() {
  std::array<SystemLibrary, kSystemLibraryCount> t;
  // Where a library has a development name too, the versioned name comes first; the shown name
  // folds both the way the start-up messages have always written them.
  t[size_t(SystemLibraryId::x11)] = {"libX11.so(.6|)", {"libX11.so.6", "libX11.so"}};
  t[size_t(SystemLibraryId::gl)] = {"libGL.so(.1|)", {"libGL.so.1", "libGL.so"}};
  t[size_t(SystemLibraryId::xInput)] = {"libXi.so.6", {"libXi.so.6"}};
  t[size_t(SystemLibraryId::xss)] = {"libXss.so.1", {"libXss.so.1"}};
  t[size_t(SystemLibraryId::waylandClient)] = {"libwayland-client.so.0", {"libwayland-client.so.0"}};
  t[size_t(SystemLibraryId::xkbCommon)] = {"libxkbcommon.so.0", {"libxkbcommon.so.0"}};
  t[size_t(SystemLibraryId::waylandCursor)] = {"libwayland-cursor.so.0", {"libwayland-cursor.so.0"}};
  t[size_t(SystemLibraryId::egl)] = {"libEGL.so.1", {"libEGL.so.1"}};
  t[size_t(SystemLibraryId::waylandEgl)] = {"libwayland-egl.so.1", {"libwayland-egl.so.1"}};
  t[size_t(SystemLibraryId::dbus)] = {"libdbus-1.so.3", {"libdbus-1.so.3", "libdbus-1.so"}};
  t[size_t(SystemLibraryId::cups)] = {"libcups", {"libcups.so.2", "libcups.so", "libcups.so.3", "/usr/lib/libcups.2.dylib", "libcups.2.dylib"}};
  return t;
}

void clearFields(const std::vector<EntryPoint>& entries) {
  for (const EntryPoint& e : entries) std::memset(e.slot, 0, sizeof(void*));
}

}  // namespace

std::array<SystemLibrary, kSystemLibraryCount>& systemLibraries() {
  static std::array<SystemLibrary, kSystemLibraryCount> table = defaultLibraries();
  return table;
}

SystemLibrary& systemLibrary(SystemLibraryId id) { return systemLibraries()[size_t(id)]; }

void resetSystemLibraries() { systemLibraries() = defaultLibraries(); }

LibraryLoader systemLibraryLoader() {
  LibraryLoader l;
  l.open = [](const char* name) { return ::dlopen(name, RTLD_NOW | RTLD_LOCAL); };
  l.symbol = [](void* lib, const char* name) { return ::dlsym(lib, name); };
  return l;
}

LibraryLoader& libraryLoader() {
  static LibraryLoader loader = systemLibraryLoader();
  return loader;
}

void* openSystemLibrary(SystemLibraryId id, const std::vector<EntryPoint>& entries) {
  return openSystemLibrary(id, entries, libraryLoader());
}

void* openSystemLibrary(SystemLibraryId id, const std::vector<EntryPoint>& entries, const LibraryLoader& loader) {
  const SystemLibrary& lib = systemLibrary(id);
  void* handle = nullptr;
  std::string opened;
  for (const std::string& name : lib.fileNames) {
    handle = loader.open(name.c_str());
    if (handle) {
      opened = name;
      break;
    }
  }
  if (!handle) throw LibraryError(lib.shown, "", "could not load: " + lib.shown);
  for (const EntryPoint& e : entries) {
    void* address = loader.symbol(handle, e.name);
    if (!address && e.required)
      throw LibraryError(opened, e.name, std::string("could not import: ") + e.name + " (" + opened + ")");
    // Every field is a pointer of the platform's one pointer size (entryPoint checks it).
    std::memcpy(e.slot, &address, sizeof address);
  }
  return handle;
}

void* openOptionalLibrary(SystemLibraryId id, const std::vector<EntryPoint>& entries, const LibraryLoader& loader) {
  try {
    return openSystemLibrary(id, entries, loader);
  } catch (const LibraryError&) {
    clearFields(entries);
    return nullptr;
  }
}

}  // namespace mirsel
