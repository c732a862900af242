// Save Toolpaths: the chosen toolpaths become G-code through the chosen post processor, as one
// program or as one program per tool when the user changes tools by hand between programs. Also
// what every G-code producer (Save, the G-code preview, the job sent to the machine) hands to the
// writer, decided in one place: the toolpaths worth writing, the programs they make, the output
// options from the preferences and the job header from the document. Main thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "post/gcodewriter.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// One program of a plan: its toolpaths and the file it goes to ("" for one that is no file).
struct GcodeProgramPlan {
  std::vector<Toolpath> toolpaths;
  std::string path;
};

// Everything the writer takes for the toolpaths of one output.
struct GcodePlan {
  PostDef post;
  GcodeJob job;
  GcodeOptions options;
  std::vector<GcodeProgramPlan> programs;  // none when no toolpath is worth writing
};

// What is written for the toolpaths: the enabled ones with moves, in list order, through the
// chosen post (app.posts must not be empty). They make one program at path, or one per tool beside
// it (perToolFileName) when the preferences change tools by hand between programs. A job for the
// machine (oneProgram) is always one program: its tools are changed by hand within it, probed as
// at the start.
GcodePlan planGcode(const AppContext& app, const std::vector<Toolpath>& toolpaths, const std::string& path,
                    bool oneProgram);
// The writer's signature: generateMapped, or a test's stand-in for it.
using GcodeWriterFn = std::function<MappedGcode(const PostDef&, const std::vector<Toolpath>&, const GcodeJob&,
                                                const std::string&, const GcodeOptions&)>;
// Program k of the plan as the post writes it, with its map to the toolpaths.
MappedGcode postedGcode(const GcodePlan& plan, size_t k, const GcodeWriterFn& writer = generateMapped);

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
