// The demonstration project, and the unattended modes that make pictures of the program: the
// demonstration walks through views, forms and windows and saves a screenshot at each stop, then
// nests a set of parts; the recording plays the project's stock simulation in a slowly turning 3D
// view and writes every frame as a numbered PNG file. The main loop runs the scripts after each
// presented frame. Main thread, with the drawing context current.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "state/formkind.h"

namespace mirsel {

struct AppContext;
struct MainLoopState;
struct Operation;

// Replaces the open project, without asking, with a small sign: vectors, a text, a dome component
// and five calculated toolpaths; nothing selected, not modified. Raises the first error of a step
// (a toolpath that cannot be made included).
void buildDemoProject(AppContext& app);
// The open form becomes the operation of that kind with its defaults, the name and the tool, then the
// changes, and is calculated at once for the selection, as the form's Calculate button makes it.
// Raises when the toolpath is not made.
void demoToolpath(AppContext& app, FormKind kind, const std::string& name, int32_t tool,
                  const std::function<void(Operation&)>& change);
// The demonstration's step after frame loop.frameNumber was presented.
void runDemoScript(AppContext& app, MainLoopState& loop);
// The recording's step after frame loop.frameNumber was presented.
void recordStep(AppContext& app, MainLoopState& loop);
// The main window's picture as an RGBA PNG file, top row first. Raises when it cannot be written.
void saveScreenshot(AppContext& app, const std::string& path);
// The recording's file for an image number: "frame_" with at least four digits, ".png".
std::string recordFileName(int32_t index);
// The recording's simulation speed for the loaded moves' total length and count over N frames.
double recordSpeed(double totalLength, int32_t moveCount, int32_t recordFrames);

// The built-in tools the demonstration's toolpaths use, in the order they are made.
inline constexpr int32_t kDemoToolIndices[5] = {1, 6, 4, 11, 0};

}  // namespace mirsel
