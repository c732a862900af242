// The Save Toolpaths form: which post processor writes the G-code, which toolpaths go out, how tool
// changes are handled and whether a touch-plate routine is written, with the warnings about what
// would come out wrong. The form writes nothing itself: "Save..." opens the file chooser, whose
// handler writes the file. Every value it edits lives in the preferences. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "post/gcodewriter.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The tools of the toolpaths to write, in order of first appearance by tool number.
struct SaveToolSummary {
  std::vector<std::string> tools;  // "T" + number + " " + name of the first tool with that number
  int32_t changes = 0;             // neighbouring toolpaths whose tool numbers differ
  // One warning per tool number that stands for tools that are not the same: the program changes
  // no tool between them.
  std::vector<std::string> sharedNumbers;
};
// Toolpaths without a tool are passed over.
SaveToolSummary saveToolSummary(const std::vector<Toolpath>& toolpaths);

// The extension of the chosen post for the default file name and the chooser's filter: the post's
// own when it is a plain name part (letters, digits, "_", "-", at most 16), else "nc".
std::string saveFileExtension(const AppContext& app);
// The default file name: the project file's name without folder and extension ("toolpaths" for a
// project never saved), a point and the extension.
std::string saveDefaultFileName(const AppContext& app);
// "Writing Sheet 1, bottom side; switch sheet or side for the others." for a job of several sheets
// or two sides; empty otherwise.
std::string saveSheetLine(const AppContext& app);
// The probe setup the writer gets from the preferences, as the form pictures it.
ProbeSetup saveProbeSetup(const AppContext& app);
// The paragraph on how the touch-plate routine runs for the setup.
std::string probeExplanation(const ProbeSetup& setup);
// The laser notice for the toolpaths to write and the chosen post; empty when they agree.
std::string saveLaserNotice(const AppContext& app, const std::vector<Toolpath>& toolpaths);
// The "Axes" row: X, Y and Z tick boxes; with zAlone, Z excludes X and Y both ways and a Z ticked
// with X or Y is cleared first. True when any changed.
bool probeAxisTicks(AppContext& app, bool& x, bool& y, bool& z, bool zAlone);

// The form for one frame (form kind 28).
void saveToolpathsForm(AppContext& app);
// Registers the form with the open-form dispatch.
void registerSaveToolpathsForm(AppContext& app);

}  // namespace mirsel
