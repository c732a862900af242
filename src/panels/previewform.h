// The Preview Toolpaths form: which toolpaths the material-removal simulation cuts, the transport
// (previous and next toolpath, play, pause), the position in the simulation, the stock's look and
// resolution, and the estimated machining time. The simulation itself runs in the 3D view; this
// form starts it, moves it and shows where it stands. Main thread, drawing context current.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The form; true when it drew itself (the form kind is the Preview's).
bool previewToolpathsForm(AppContext& app);
// The colour row of a toolpath, shared with the Toolpaths tab: its colour picker and "Automatic".
void toolpathColourRow(AppContext& app, ToolpathData& toolpath);
// While a calculation runs, its bar; otherwise, when toolpaths of the sheet are out of date, their
// count with the ending and "Recalculate out of date" (with the primary look when asked).
void calcBarOrOutOfDate(AppContext& app, const std::string& ending, bool primary);
// The sixteen colours the picker offers: the automatic palette, then eight more.
const std::vector<std::array<float, 3>>& toolpathSwatches();

// The toolpaths the form lists: the current sheet's, by side (the other side first).
std::vector<Toolpath> previewListed(AppContext& app);

// Restarts the simulation with that toolpath alone, selected, keeping play as it was.
void previewRestartAt(AppContext& app, const Toolpath& toolpath);
// Previous (direction < 0) or Next toolpath of a simulation of several toolpaths: a jump to that
// toolpath's first move (Next past the last: the end).
void previewStepToolpath(AppContext& app, int direction);

// What the transport row works out before its buttons.
struct PreviewTransport {
  bool loaded = false;    // a current simulation with moves
  bool single = false;    // one toolpath loaded as the selected one
  int32_t index = -1;     // single: its place in the listed toolpaths
  bool started = false;   // moves done or a jump pending
  bool finished = false;  // every move done, or a jump to the end pending
  bool previousPossible = false, nextPossible = false;
  // The buttons' enabled states.
  bool previous = false, play = false, pause = false, next = false;
};
PreviewTransport previewTransport(AppContext& app, const std::vector<Toolpath>& listed);
// The transport buttons' clicks.
void previewPreviousClicked(AppContext& app, const std::vector<Toolpath>& listed);
void previewPlayClicked(AppContext& app, const std::vector<Toolpath>& listed);
void previewNextClicked(AppContext& app, const std::vector<Toolpath>& listed);

// Where the simulation stands, 0..1: by path length when the moves have any, else by moves.
double previewPositionFraction(AppContext& app);

}  // namespace mirsel
