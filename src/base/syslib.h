// The one way the program opens system libraries. It links none of them: every window-system,
// graphics and desktop library is opened by name at run time and its entry points are copied into
// our own tables. Which files each library may be is written once, in systemLibraries(); each
// user lists the entry points it needs beside its own declarations and calls openSystemLibrary.
// Failures come back as a LibraryError naming the library and the entry point; what a failure
// means (stop, fall back, lose a feature) is the caller's to decide.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "base/errors.h"

namespace mirsel {

enum class SystemLibraryId : uint8_t {
  x11 = 0,
  gl,
  xInput,
  xss,
  waylandClient,
  xkbCommon,
  waylandCursor,
  egl,
  waylandEgl,
  dbus,
  cups,
  count,
};
inline constexpr size_t kSystemLibraryCount = size_t(SystemLibraryId::count);

// A library's name as messages show it, and the file names tried in order (the first that opens
// serves).
struct SystemLibrary {
  std::string shown;
  std::vector<std::string> fileNames;
};

// Every library the program opens; tests change the file names to reach the "could not load"
// paths, and put the defaults back with resetSystemLibraries.
std::array<SystemLibrary, kSystemLibraryCount>& systemLibraries();
SystemLibrary& systemLibrary(SystemLibraryId id);
void resetSystemLibraries();

// How libraries are opened and their entry points found; tests swap either to reach the failure
// paths.
struct LibraryLoader {
  std::function<void*(const char* name)> open;                   // dlopen with immediate binding
  std::function<void*(void* library, const char* name)> symbol;  // dlsym
};
LibraryLoader systemLibraryLoader();
// The loader openSystemLibrary uses when none is given (the system's, unless a test put another).
LibraryLoader& libraryLoader();

// A library that would not open, or lacks an entry point the caller needs. `symbol` is empty when
// the library itself is missing. The text is "could not load: " + the library's shown name, or
// "could not import: " + the entry point + " (" + the file that opened + ")".
class LibraryError : public OSError {
 public:
  LibraryError(std::string library, std::string symbol, const std::string& message)
      : OSError(message), library(std::move(library)), symbol(std::move(symbol)) {}
  std::string library;  // the shown name, or the file that opened when an entry point is missing
  std::string symbol;
};

// One entry point to copy into a function-pointer (or data-pointer) field of a table.
struct EntryPoint {
  const char* name;
  void* slot;  // the address of the field
  bool required;
};
template <class Pointer>
EntryPoint entryPoint(const char* name, Pointer& field, bool required = true) {
  static_assert(std::is_pointer_v<Pointer> && sizeof(Pointer) == sizeof(void*));
  return {name, &field, required};
}

// Opens the library's first file that opens and copies every entry point, in the order given,
// into its field; an optional entry point that is missing leaves its field null. Throws
// LibraryError when no file opens or a required entry point is missing; the fields filled before
// the failure keep their values. Returns the library's handle.
void* openSystemLibrary(SystemLibraryId id, const std::vector<EntryPoint>& entries = {});
void* openSystemLibrary(SystemLibraryId id, const std::vector<EntryPoint>& entries, const LibraryLoader& loader);

// For a library that only turns a feature on: nullptr (and every field null) where
// openSystemLibrary would throw.
void* openOptionalLibrary(SystemLibraryId id, const std::vector<EntryPoint>& entries,
                          const LibraryLoader& loader);

}  // namespace mirsel
