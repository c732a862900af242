// Tool files: the container of kind "tools" whose JSON lists tools in their JSON form, and the
// plain JSON tool lists read the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/tool.h"

namespace mirsel {

// The bytes of a tool file; firstBlob is stored as its first blob (a picture of the tools).
std::string toolsToFile(const std::vector<Tool>& tools, std::string_view firstBlob);
// Reads a tool file or a plain JSON tool list. Raises ValueError "not a Mirsel tool file" when the
// JSON is not a tool list, the JSON reader's error for bad JSON text, and the container's
// FileFormatError for a damaged container or one of another kind.
std::vector<Tool> toolsFromMirstool(std::string_view bytes);

}  // namespace mirsel
