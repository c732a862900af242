/*
 * Stores a paused job as a zip archive and brings it back. Saving gathers the program, stopping
 * point, tools, setup and stock on the calling side, posts them to the file worker and then stops
 * the controller. Loading posts a read request; readSavedJobArchive checks the archive's bytes,
 * and takeSavedJobResult passes the result on to takeLoadedJob, which replaces the saved job,
 * applies its stock setup and prepares the resume. Both ways meet in the machine jobs state, where
 * the saved job and its stock are what the resume works from. Line numbers in the archive are
 * send-line indices, which skip the empty program lines.
 */
#include "machinejobs/savedjob.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/lifecycle.h"
#include "base/errors.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "document/docjson.h"
#include "document/document.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/resume.h"
#include "simulation/stocksim.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/machines.h"

namespace mirsel {

namespace {

std::string savedJobLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The send line as the archive stores it: a pause marker becomes an M0 with its message.
std::string savedJobLine(const std::string& sent) {
  // The first character is the marker itself and is dropped. The message lands in a comment behind
  // M0, where jobResumedAtToolpath later looks for the word "tool".
  if (isMarkerLine(sent)) return "M0 (" + sent.substr(1) + ")";
  return sent;
}

// The count of non-empty lines before the program line c; the send-line count when c is past the end.
int32_t sendIndexOfLine(const JobProgram& program, int32_t c) {
  int32_t n = 0;
  const int32_t end = std::min<int32_t>(c, static_cast<int32_t>(program.lines.size()));
  for (int32_t i = 0; i < end; ++i)
    if (!program.lines[static_cast<size_t>(i)].text.empty()) ++n;
  if (c >= static_cast<int32_t>(program.lines.size())) return static_cast<int32_t>(program.sendLines.size());
  return n;
}

// The toolpath of the send line at index (the non-empty program lines counted), -1 for none.
int32_t toolpathOfSendLine(const JobProgram& program, int32_t index) {
  // This has to count as sendIndexOfLine does, since saveJobAtPause passes that function's result
  // in here.
  int32_t n = 0;
  for (const ProgramLine& line : program.lines) {
    if (line.text.empty()) continue;
    if (n == index) return line.tool;
    ++n;
  }
  return -1;
}

// The floats are written as they lie in memory, four bytes each, and readSavedJobArchive copies
// them back the same way.
std::string floatBytes(const std::vector<float>& v) {
  std::string out(v.size() * 4, '\0');
  if (!v.empty()) std::memcpy(out.data(), v.data(), out.size());
  return out;
}

// Sets the job setup to the saved job's stock; answers "Job setup set to ..." or the older file's
// note, "" when the setup is already the saved one.
std::string applySavedSetup(AppContext& app, const Json& job, const StockSnapshot& stock) {
  DocumentData& doc = *app.document;
  const Job open = doc.job;
  // Starting from the open setup means that an older file, which stores only the stock, keeps the
  // open job's origin, material and skin.
  Job saved = open;
  const bool older = !(jsonObject(job, "job") && jsonObject(job, "job")->is_object());
  if (!older) {
    saved = jobFromJson(*jsonObject(job, "job"));
  } else {
    // Without a usable grid there is no size to derive, so the setup stays as it is. The negated
    // comparison also catches a NaN cell size.
    if (stock.cols < 1 || !(stock.cell > 0)) return {};
    saved.width = stock.cols * stock.cell;
    saved.height = stock.rows * stock.cell;
    saved.thickness = stock.zTop - stock.zBottom;
    // The height of the stock top tells where Z zero lies. A top at 0 with the bottom at -18 gives
    // 18 thick, zeroed on the surface; a top at 18 with the bottom at 0 gives the same thickness,
    // zeroed on the bed.
    saved.zZero = std::fabs(stock.zTop) >= 1e-6 ? ZZero::machineBed : ZZero::materialSurface;
    if (!(saved.thickness > 0)) return {};
  }
  // Sizes are compared with a tolerance, since columns times cell size rarely hits the typed value
  // exactly. Material and skin are not compared, so a difference in those alone changes nothing.
  const bool differs = std::fabs(saved.width - open.width) > 1e-6 || std::fabs(saved.height - open.height) > 1e-6 ||
                       std::fabs(saved.thickness - open.thickness) > 1e-6 || saved.origin != open.origin ||
                       saved.zZero != open.zZero;
  if (!differs)
    return older ? "Saved job from an older version: no stock setup or tool map in it; save the job again at its "
                   "next pause"
                 : "";
  // The undo step is pushed before the first change to the document, so that it can hold the setup
  // as it was.
  pushDocUndo(doc, "Saved job's stock");
  setStockSetup(doc, saved.width, saved.height, saved.thickness, saved.origin, saved.zZero);
  doc.job.material = saved.material;
  doc.job.skin = saved.skin;
  syncReliefToStock(app);
  markModelChanged(app);
  markVectorsChanged(app);
  doc.modified = true;
  actionHooks(app).fitViewsNextFrame(app);
  std::string message = "Job setup set to the saved job's stock: " + formatJobLength(doc.job, saved.width, 1) +
                        " x " + formatJobLength(doc.job, saved.height, 1) + " x " +
                        formatJobLength(doc.job, saved.thickness, 1);
  if (older)
    message += " (a file from an older version: its origin is taken as the open job's; save the job again at its "
               "next pause)";
  return message;
}

// The program text as lines: line ends of every kind, none empty at the end.
Json savedJobLines(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  Json lines = Json::array();
  if (text.empty()) return lines;
  size_t start = 0;
  // The loop runs one step past the text so that the last line, which has no line end left, is
  // added too. Blank lines inside the text are kept, because dropping one would shift every index
  // after it.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != '\n' && text[i] != '\r') continue;
    lines.push_back(std::string(text.substr(start, i - start)));
    // A "\r\n" pair is one line end; without this skip it would add an empty line after each line
    // of such a file.
    if (i + 1 < text.size() && text[i] == '\r' && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  return lines;
}

void takeLoadedJob(AppContext& app, const std::string& path, FileResult& result) {
  const std::string name = lastPathPart(path);
  Json job;
  try {
    job = parseJson(result.jobJson);
  } catch (const std::exception& e) {
    setStatus(app, "Not a saved job: " + name + " (" + e.what() + ")");
    return;
  }
  if (!job.is_object()) {
    setStatus(app, "Not a saved job: " + name);
    return;
  }
  // The archive keeps the lines only in program.gcode, so they are put into the job here, where
  // buildResumeProgram expects them.
  job["lines"] = savedJobLines(result.programText);
  MachineJobsState& mj = machineJobsOf(app);
  mj.savedJob = std::make_shared<Json>(std::move(job));
  mj.savedStock = std::move(result.stock);
  mj.savedJobPath = path;
  // A toolpath picked for the previous job means nothing in this one; 0 leaves the point at the
  // saved "resumeIndex".
  mj.resumeToolpath = 0;
  // The setup is applied before the resume is prepared below. Without an open document there is
  // nothing to set, and the message stays empty.
  const std::string setup = app.document ? applySavedSetup(app, *mj.savedJob, mj.savedStock) : std::string();
  mj.startStock = mj.savedStock;
  mj.liveEnabled = false;
  mj.stockPlaced = true;
  if (machineConnected(app)) app.edit.mainView = MainView::machine;
  // The setup message stays in view while the resume is prepared, rather than its "Preparing...";
  // a job that cannot be resumed says so instead.
  if (prepareResume(app) && !setup.empty()) setStatus(app, setup);
}

}  // namespace

int32_t savePointLine(AppContext& app) {
  const MachineJobsState& mj = machineJobsOf(app);
  if (!mj.job || mj.job->codeLines.empty()) return 0;
  const JobProgram& program = *mj.job;
  // The acknowledged count serves as an index into codeLines: 40 picks the entry after the first
  // 40. Once all are acknowledged that would be one past the end, so the clamp holds it on the
  // last entry. sendIndexOfLine then turns the program line found there into a send line.
  const int32_t k =
      std::clamp<int32_t>(app.machineStatus.linesAcked, 0, static_cast<int32_t>(program.codeLines.size()) - 1);
  return sendIndexOfLine(program, program.codeLines[static_cast<size_t>(k)]);
}

bool saveJobAtPause(AppContext& app, const std::string& path) {
  MachineJobsState& mj = machineJobsOf(app);
  if (!mj.job) return false;
  // This second owner keeps the program alive to the end of the function, so the reference below
  // stays valid even if the state takes another job meanwhile.
  const std::shared_ptr<const JobProgram> keep = mj.job;
  const JobProgram& program = *keep;
  if (app.machineStatus.jobState != JobState::paused || program.sendLines.empty()) return false;
  // Refusing here, before anything is gathered, leaves the job paused and lets the user try again.
  if (mj.fileBusy != 0) {
    setStatus(app, "Still " + lowerText(mj.fileLabel) + "; please wait");
    return false;
  }
  const int32_t count = static_cast<int32_t>(program.sendLines.size());
  // sendIndexOfLine can answer the full send-line count, which is one past the last line, so the
  // index is held to a line that exists.
  const int32_t resumeIndex = std::clamp(savePointLine(app), 0, count - 1);
  // The lines are kept apart from the job object until the archive's job.json has been written, so
  // the program is stored only once.
  Json lines = Json::array();
  for (const std::string& sent : program.sendLines) lines.push_back(savedJobLine(sent));

  std::string toolName;
  Json toolJson;
  if (!program.lines.empty() && !program.codeLines.empty()) {
    const int32_t tp = toolpathOfSendLine(program, resumeIndex);
    if (tp >= 0 && static_cast<size_t>(tp) < program.toolpaths.size() && program.toolpaths[size_t(tp)] &&
        program.toolpaths[size_t(tp)]->tool) {
      const Tool& tool = program.toolpaths[size_t(tp)]->tool;
      toolName = tool->name;
      toolJson = toolToJson(*tool);
    }
  }
  Json job = Json::object();
  job["name"] = program.name;
  job["savedAt"] = savedJobLocalTime();
  job["resumeIndex"] = resumeIndex;
  job["total"] = count;
  job["tool"] = toolName;
  job["inches"] = program.inches;
  job["source"] = program.source;
  job["path"] = program.path;
  if (!toolJson.is_null()) job["toolJson"] = toolJson;
  job["job"] = app.document ? jobToJson(app.document->job) : Json::object();
  Json tools = Json::array(), names = Json::array(), lineTools = Json::array();
  // Both lists get one entry per toolpath, null or empty where there is none, because the
  // "lineTools" values are indices into them.
  for (const Toolpath& tp : program.toolpaths) {
    tools.push_back(tp && tp->tool ? toolToJson(*tp->tool) : Json());
    names.push_back(tp ? tp->name : std::string());
  }
  // Empty program lines are skipped here as they are in the send-line index, so entry k belongs to
  // send line k.
  for (const ProgramLine& line : program.lines)
    if (!line.text.empty()) lineTools.push_back(line.tool);
  job["tools"] = std::move(tools);
  job["toolpathNames"] = std::move(names);
  job["lineTools"] = std::move(lineTools);

  FileRequest request;
  request.kind = FileRequestKind::fkSaveJob;
  request.path = path;
  std::string programText;
  for (const Json& line : lines) {
    programText += line.get<std::string>();
    programText += '\n';
  }
  request.entries.emplace_back("job.json", jsonPrettyText(job));
  request.entries.emplace_back("program.gcode", std::move(programText));
  // There is one level for each entry, in the same order; adding an entry means adding its level,
  // as the stock does below.
  request.levels = {6, 6};
  StockSnapshot snapshot;
  // Without a live simulation the archive gets no stock entries, and the snapshot kept in the
  // state below is an empty one.
  if (mj.jobSim && mj.liveEnabled) {
    StockSim& sim = *mj.jobSim;
    snapshot.cols = sim.cols;
    snapshot.rows = sim.rows;
    snapshot.heights = readStockHeights(sim);
    snapshot.colours = readStockColours(sim);
    Json stock = Json::object();
    stock["width"] = snapshot.cols;
    stock["height"] = snapshot.rows;
    stock["zTop"] = sim.zTop;
    stock["zBottom"] = sim.zBottom;
    stock["cell"] = sim.cell;
    request.entries.emplace_back("stock.json", jsonText(stock));
    request.entries.emplace_back("stock.f32", floatBytes(snapshot.heights));
    request.entries.emplace_back("stock.rgba",
                                 std::string(snapshot.colours.begin(), snapshot.colours.end()));
    request.levels.insert(request.levels.end(), {6, 1, 1});
  }
  const std::string name = lastPathPart(path);
  // If the worker does not take the request, the function ends before the state is changed or the
  // stop is sent, and the job stays paused.
  if (!postFileRequest(app, std::move(request), "Saving " + name)) return false;
  // job.json is already text by now, so adding the lines changes only the copy in memory, which
  // then has the same form as a loaded job.
  job["lines"] = std::move(lines);
  mj.savedJob = std::make_shared<Json>(std::move(job));
  // The copy has to come before the move on the next line, which empties the snapshot.
  mj.savedStock = snapshot;
  mj.startStock = std::move(snapshot);
  mj.savedJobPath = path;
  mj.resumeToolpath = 0;
  postToLink(MsgKind::mkStop);
  setStatus(app, "Job stopped at line " + std::to_string(resumeIndex + 1) + " of " + std::to_string(count) +
                     "; saving " + name + "...");
  return true;
}

// Posting is all that happens here; the finished read comes back through takeSavedJobResult.
bool loadSavedJob(AppContext& app, const std::string& path) {
  FileRequest request;
  request.kind = FileRequestKind::fkLoadJob;
  request.path = path;
  return postFileRequest(app, std::move(request), "Loading " + lastPathPart(path));
}

bool openJobFile(AppContext& app, const std::string& path) {
  if (fileKindOf(path) == FileKind::savedJob) return loadSavedJob(app, path);
  return loadGcodeFile(app, path, true);
}

void readSavedJobArchive(std::string_view bytes, FileResult& result, const ProgressFn& progress) {
  // Entries with other names are passed over, so an archive may hold more than these.
  static const char* const kUsed[] = {"job.json", "program.gcode", "stock.json", "stock.f32", "stock.rgba"};
  const ZipEntries entries = unzipSelected(
      bytes,
      [](std::string_view name) {
        return std::find(std::begin(kUsed), std::end(kUsed), name) != std::end(kUsed);
      },
      progress);
  StockSnapshot& stock = result.stock;
  // The entries may come in any order, so the sizes are held here and compared with the heights
  // and colours only after the loop. The result gets them once they have passed.
  int64_t cols = 0, rows = 0;
  for (const auto& [name, data] : entries) {
    if (name == "job.json") {
      result.jobJson = data;
    } else if (name == "program.gcode") {
      result.programText = data;
    } else if (name == "stock.f32") {
      // The division drops an incomplete last float: 10 bytes give two heights, and only 8 bytes
      // are copied.
      stock.heights.assign(data.size() / 4, 0.0f);
      if (!stock.heights.empty()) std::memcpy(stock.heights.data(), data.data(), stock.heights.size() * 4);
    } else if (name == "stock.rgba") {
      stock.colours.assign(data.begin(), data.end());
    } else if (name == "stock.json") {
      const Json s = parseJson(data);
      // Sizes past 32 bits read as 0, so the grid is dropped below rather than overflowing.
      cols = jsonInt32Or(s, "width", 0);
      rows = jsonInt32Or(s, "height", 0);
      stock.cell = jsonNumber(s, "cell");
      stock.zTop = jsonNumber(s, "zTop");
      stock.zBottom = jsonNumber(s, "zBottom");
    }
  }
  if (result.jobJson.empty() || result.programText.empty()) throw ValueError("not a saved job");
  // Stock is optional. Without stock.json both sizes are still 0, and the job loads with an empty
  // snapshot.
  if (cols < 1 || rows < 1) {
    stock = StockSnapshot{};
    return;
  }
  // The sizes are multiplied in 64 bits, where two 32-bit values cannot overflow.
  const int64_t cells = cols * rows;
  // A grid the simulation cannot index, or colours short of four bytes a cell, which it would read
  // past their end: the file is refused. A grid that does not match its heights is only dropped.
  if (cells > INT32_MAX)
    throw ValueError("its stock grid of " + std::to_string(cols) + " x " + std::to_string(rows) +
                     " cells is too large");
  if (cells != static_cast<int64_t>(stock.heights.size())) {
    stock = StockSnapshot{};
    return;
  }
  // A grid of 400 x 300 has 120000 cells and needs 480000 bytes of colour; extra bytes are
  // accepted.
  if (static_cast<int64_t>(stock.colours.size()) < cells * 4)
    throw ValueError("its stock colours (\"stock.rgba\") are shorter than its grid of " + std::to_string(cols) +
                     " x " + std::to_string(rows) + " cells");
  stock.cols = static_cast<int32_t>(cols);
  stock.rows = static_cast<int32_t>(rows);
}

void takeSavedJobResult(AppContext& app, FileRequestKind kind, const std::string& path, FileResult& result) {
  const std::string name = lastPathPart(path);
  MachineJobsHooks& hooks = machineJobsHooks();
  if (kind == FileRequestKind::fkSaveJob) {
    if (!result.error.empty()) {
      setStatus(app, "Could not save the job: " + result.error);
      // A failed save takes step 3 back to 0, so the quit does not go on to step 4 without the
      // file.
      if (hooks.quitSaveStep(app) == 3) hooks.setQuitSaveStep(app, 0);
      return;
    }
    // At step 3 the save belongs to quitting: the step moves on to 4 and no resume is prepared.
    if (hooks.quitSaveStep(app) == 3) {
      hooks.setQuitSaveStep(app, 4);
      setStatus(app, "Job saved to " + name + "; Load saved job... carries on from the point");
      return;
    }
    setStatus(app, "Job saved to " + name + "; Start carries on from the point, now or after loading it another day");
    // saveJobAtPause has already put the job into the state, so the resume is built from there
    // without reading the archive back.
    prepareResume(app);
    return;
  }
  if (!result.error.empty()) {
    setStatus(app, "Cannot open " + name + ": " + result.error);
    return;
  }
  takeLoadedJob(app, path, result);
}

}  // namespace mirsel
