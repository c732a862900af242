// The OpenGL entry points and the driver check. The window code makes the first OpenGL context
// current, hands its window system's lookup to loadGl once per process, and asks checkGlDriver
// for every window whether the driver can carry the program.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace mirsel {

// From an entry-point name to its address in the current context, or nullptr.
using GlProcLookup = std::function<void*(const char* name)>;

// Fills the entry-point table; returns the names whose lookup gave nullptr, in table order.
std::vector<std::string> loadGl(const GlProcLookup& lookup);

// "" when the current context can carry the program, otherwise the message for the user.
std::string checkGlDriver(const std::vector<std::string>& missing);

// (major, minor) from a GL_VERSION text; (0, 0) when it cannot be read.
std::pair<int32_t, int32_t> parseGlVersion(std::string_view text);

// The driver lists the extension (whole names, case-sensitive).
bool hasGlExtension(std::string_view name);

// The names of the entry-point table, in order.
const std::vector<std::string>& glEntryPointNames();

}  // namespace mirsel
