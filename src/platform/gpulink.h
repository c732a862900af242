// What the window module asks of the GPU layer: which backend runs, the OpenGL entry points, the
// driver check and the Vulkan pipeline cache's file.
#pragma once

#include <string>
#include <vector>

namespace mirsel::gpulink {

// The process-wide backend selector (0 OpenGL, 1 Vulkan).
int backend();
void setBackend(int kind);
bool vulkanBackend();
// Fills the GPU layer's OpenGL table through the lookup; the names that stayed unresolved.
std::vector<std::string> loadGlEntryPoints(void* (*lookup)(const char* name, void* context));
// "" when the current OpenGL context can carry the program, else the message for the user.
std::string checkDriver(const std::vector<std::string>& missing);
void setPipelineCachePath(const std::string& path);

}  // namespace mirsel::gpulink
