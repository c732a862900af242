// The file work of machine jobs on one worker thread, so that the screen keeps drawing: writing
// and reading saved-job archives, building and writing the resume program, and reading a G-code
// file and preparing it as the job. The main thread posts one request at a time and collects the
// result in the frame after the worker finishes. A request owns everything it carries: its tools
// are copies, so an edit of the library while the worker runs cannot reach it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/recalc.h"
#include "base/json.h"
#include "codecs/zip.h"
#include "machinejobs/program.h"
#include "toolpaths/timeplan.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

enum class FileRequestKind : uint8_t { fkNone = 0, fkSaveJob = 1, fkLoadJob = 2, fkResume = 3, fkLoadGcode = 4 };

struct FileRequest {
  FileRequestKind kind = FileRequestKind::fkNone;
  std::string path;
  ZipEntries entries;       // a saved job's archive entries, in order
  std::vector<int> levels;  // the deflate level of each entry
  std::shared_ptr<const Json> job;  // the saved job to resume
  std::vector<Tool> jobTools;       // the saved job's tool of each toolpath; entries may be empty
  double safeZ = 10;
  double rapidRate = 3000;
  Kinematics motionLimits;
  bool pauseOnToolChange = false;
  bool grblHal = false;
  bool stripComments = false;
  std::vector<Tool> libraryTools;               // the library as it was when asked
  Tool defaultTool;                             // the tool for tool numbers not found
  std::vector<std::pair<int32_t, Tool>> picks;  // the user's tools for tool numbers of this file
  std::string name;
};

struct FileResult {
  std::string error;  // empty on success
  std::string jobJson;
  std::string programText;
  StockSnapshot stock;
  JobProgram program;
};

// The request with the machine context of the selected machine filled in.
FileRequest machineFileRequest(AppContext& app, FileRequestKind kind, const std::string& path,
                               const std::string& name);
// Hands the request to the worker; false (with "Still ...; please wait") while another is in flight.
bool postFileRequest(AppContext& app, FileRequest request, const std::string& label);
// A request is in flight.
bool fileWorkerBusy(const AppContext& app);
// Once per frame: collects a finished result and applies it by kind.
void takeFileResult(AppContext& app);
// The progress bar while the worker runs: its fraction and the stage's name.
std::pair<double, std::string> fileWorkProgress();
// Posts the reading of a G-code file; fitStock when the user opened it (the stock may follow it).
bool loadGcodeFile(AppContext& app, const std::string& path, bool fitStock);

// The worker's work for one request, on the calling thread: never raises; whatever goes wrong
// becomes the result's error.
FileResult runFileRequest(const FileRequest& request);

// What the worker calls between taking a request and doing it, replaceable by tests.
struct FileWorkerSeams {
  std::function<void(const FileRequest&)> beforeWork = [](const FileRequest&) {};
};
FileWorkerSeams& fileWorkerSeams();

}  // namespace mirsel
