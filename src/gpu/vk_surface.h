// Windows on the Vulkan backend: the window modules make one surface per top-level window from
// their native handles, resize it with the window, use it before a frame is drawn and present it
// to show the frame (gpuDestroyWindowSurface tears it down). Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gpu/gpu.h"

namespace mirsel {

// The file the Vulkan pipeline cache is kept in between runs; empty keeps no file. Set before the
// Vulkan device starts.
extern std::string pipelineCachePath;

// OSError "Vulkan here cannot draw into an X11 window" (or "... a Wayland window") when the
// surface cannot be made, "Vulkan's GPU here cannot show its pictures in a window" when the GPU
// cannot present to it; any error of starting the device passes through.
std::shared_ptr<WindowSurface> newXlibSurface(void* display, unsigned long window, int32_t width, int32_t height,
                                              bool vsync);
std::shared_ptr<WindowSurface> newWaylandSurface(void* display, void* surface, int32_t width, int32_t height,
                                                 bool vsync);
void resizeWindowSurface(WindowSurface& surface, int32_t width, int32_t height);
void useWindowSurface(WindowSurface& surface);
void presentWindowSurface(WindowSurface& surface);

}  // namespace mirsel
