// The calculation bar and the toolpath counts around it: the running batch's fraction and label,
// its Cancel, whether a toolpath is among those being calculated, how many of the sheet's
// toolpaths are out of date or drive the shank into the material, and the automatic toolpath
// colours. These read the batch the project commands keep and change nothing else. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// What the bar shows, made fresh for every call.
struct CalcProgress {
  double fraction = 0;  // 0..1
  std::string label;
};

// The bar's fraction never moves backwards within a batch.
CalcProgress calcProgress(AppContext& app);
// The bar's text: the label, two blanks and the whole percent ("Calculating Profile 1  42%").
std::string calcBarText(const CalcProgress& progress);
// The bar with its "Cancel calculation" button, for one frame; its callers draw it while a
// calculation runs.
void calcBar(AppContext& app);
// The bar's Cancel: every entry of the batch is asked to stop; nothing while no batch runs.
void cancelCalculation(AppContext& app);
// A batch runs and every entry of it was asked to stop.
bool calculationCancelling(AppContext& app);
// The toolpath with the id gets new moves from the running batch.
bool toolpathInCalculation(AppContext& app, int32_t id);
// Of the sheet's toolpaths (and in a double-sided job the side's): the out-of-date ones, and those
// whose tool shank meets standing material.
int32_t countOutdatedToolpaths(AppContext& app);
int32_t countShankWarnings(AppContext& app);
// Where the toolpath's shank meets the material, lengths in the user's units with 2 decimals;
// empty when it does not.
std::string shankWarningDetails(AppContext& app, const ToolpathData& toolpath);
// The running 3D-model import's progress, 0..1.
double meshImportProgress();

// The toolpath list's colour row: a colour chosen (colorSet true) or the automatic one.
void setToolpathColour(AppContext& app, ToolpathData& toolpath, const std::array<float, 3>& colour, bool colorSet);
// The palette colour of the toolpath's place in the list (of the list's end when it is not in it).
std::array<float, 3> autoToolpathColour(AppContext& app, const ToolpathData& toolpath);

}  // namespace mirsel
