// The tool library the program ships with: common cutters and a laser, form tools and thread
// mills, each a new Tool with every value set. The application's tool library starts from it.
#pragma once

#include <vector>

#include "tools/tool.h"

namespace mirsel {

// The standard tools (ids 1 to 13), then the form tools (14 to 21) and the thread mills (22 to 25).
std::vector<Tool> defaultToolLibrary();
// The form tools alone, with id 0.
std::vector<Tool> formToolLibrary();
// The thread mills alone, with id 0; their sections are generated, none is stored.
std::vector<Tool> threadMillLibrary();

}  // namespace mirsel
