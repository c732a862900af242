// A job paused on the machine saved as a ".mirseljob" zip archive (its program, where it stopped,
// its tools, the job setup and the cut stock) and loaded again another day to carry on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "machinejobs/fileworker.h"

namespace mirsel {

struct AppContext;

// Saves the paused job to path and stops it on the controller; true when the save was posted.
bool saveJobAtPause(AppContext& app, const std::string& path);
// The index into the job's send lines at which the job carries on.
int32_t savePointLine(AppContext& app);
// Posts the reading of a saved job; true when posted.
bool loadSavedJob(AppContext& app, const std::string& path);
// A file chosen for running: a saved job by its extension, else a G-code file.
bool openJobFile(AppContext& app, const std::string& path);

// The worker's reading of an archive's bytes into the result (job text, program text, stock).
void readSavedJobArchive(std::string_view bytes, FileResult& result, const ProgressFn& progress = nullptr);
// The main thread's steps with a finished save or load.
void takeSavedJobResult(AppContext& app, FileRequestKind kind, const std::string& path, FileResult& result);

}  // namespace mirsel
