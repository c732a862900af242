// "Machining time by toolpath": the estimated time of every toolpath of the current sheet, grouped
// by side, with the total of the ticked ones and the choice of what the estimates are based on (a
// machine controller's motion settings, live or as saved, or the preferences' feed rates). The
// Preview Toolpaths form opens it; the shell draws it with the main window's dialogs. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// What the window lists this frame: a heading per side in a double-sided job, then its rows.
struct MachiningTimeRow {
  bool heading = false;  // a side's heading: text only
  std::string text;      // the heading, or the toolpath's name
  Toolpath toolpath;
  double seconds = 0;
  bool counted = false;  // ticked: part of the total
};
struct MachiningTimeTable {
  std::vector<MachiningTimeRow> rows;
  int32_t toolpathRows = 0;
  double total = 0;
  std::string basis;  // the paragraph naming what the estimates come from
};
MachiningTimeTable machiningTimeTable(AppContext& app);
// The paragraph for the source in use.
std::string machiningTimeBasis(AppContext& app);

// Opens the window, to be placed afresh.
void openMachiningTimeWindow(AppContext& app);
bool machiningTimeWindowOpen(AppContext& app);
// The window for one frame, when it is open.
void machiningTimeWindow(AppContext& app);

}  // namespace mirsel
