// Save Toolpaths: the chosen toolpaths become G-code through the chosen post processor, as one
// program or as one program per tool when the user changes tools by hand between programs. Also
// the two records every G-code producer hands to the writer: the output options from the
// preferences and the job header from the document. Main thread.
#pragma once

#include <string>
#include <vector>

#include "post/gcodewriter.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// Writes the enabled toolpaths with moves, in list order, to path (or beside it, one file per
// tool); the status line says what was written or why nothing was. True when every file was
// written; then the preference "lastPost" names the post used.
bool saveGcode(AppContext& app, const std::string& path, const std::vector<Toolpath>& toolpaths);
// The output options from a snapshot of the preferences; out-of-range values are clamped.
void postMachineOptions(const AppContext& app, GcodeOptions& out);
// The job header from the document: its name, notes, stock, origin, heights and avoid areas.
void postJobInfo(const AppContext& app, GcodeJob& out);
// The touch-plate corner the job origin stands at.
ProbeCorner jobProbeCorner(const AppContext& app);
// path with "_T" and the tool number of the group's first toolpath before its extension: what
// follows the file name's last "." when that "." is not the name's first character.
std::string perToolFileName(const std::string& path, const std::vector<Toolpath>& group);

}  // namespace mirsel
