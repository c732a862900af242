/*
 * Turns the loaded program into a stock block: the header text, the extent of the cuts and their
 * top go into guessStock, and the guess is written to the document's job. fitStockAfterLoad
 * applies it to an empty document and otherwise only adds a warning, while fitStockToProgram
 * applies it on request with an undo step. Both take the program from the machine-jobs state.
 * applyStockFit leaves a note there together with a key of the setup, and stockNote shows the note
 * while that key still matches.
 */
#include "machinejobs/stockfit.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <string>

#include "actions/actionhooks.h"
#include "actions/importstate.h"
#include "actions/lifecycle.h"
#include "base/floattext.h"
#include "base/text.h"
#include "document/docjson.h"
#include "document/document.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/program.h"
#include "relief/relief.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// The first 64 KiB of the file the job was read from; empty when it cannot be read.
std::string stockFitHeaderText(const std::string& path) {
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string text(65536, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file shorter than 64 KiB ends the read early, yet gcount still gives the bytes that arrived.
  // Without this cut the text would end in a run of zero bytes.
  text.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
  return text;
}

}  // namespace

// Walks each toolpath from its home position and compares the X and Y of a move with the end of
// the move before. From a home at 0,0 a feed to X0 Y0 Z-2 is a plunge and is skipped, while a
// following feed to X10 Y0 Z-2 counts and gives -2.
double topOfProgramCuts(const JobProgram& program) {
  double top = -std::numeric_limits<double>::infinity();
  for (const Toolpath& tp : program.toolpaths) {
    if (!tp) continue;
    double px = tp->homeX, py = tp->homeY;
    for (const Move& m : tp->moves) {
      if (m.kind != MoveKind::rapid && (std::fabs(m.x - px) > 1e-9 || std::fabs(m.y - py) > 1e-9)) top = std::max(top, m.z);
      // The position follows rapids too; otherwise the plunge after a rapid would look like a
      // sideways feed from the old place.
      px = m.x;
      py = m.y;
    }
  }
  return top;
}

StockGuess stockFromProgram(AppContext& app) {
  const MachineJobsState& mj = machineJobsOf(app);
  if (!mj.job || !app.document) return {};
  const JobProgram& program = *mj.job;
  const HeaderInfo header = gcodeHeaderInfo(stockFitHeaderText(mj.jobFilePath), program.inches, 200);
  // The top is -infinity when no feed goes sideways, so guessStock has to accept that value.
  return guessStock(header, program.cuttingBounds, topOfProgramCuts(program), program.inches,
                    app.document->defaultStock.thickness);
}

std::string stockSourceText(const StockGuess& fit) {
  // The size decides first: without a size from the header the text says "guessed", whatever the
  // other two flags hold.
  if (fit.sizeFromHeader && (fit.thicknessFromHeader || fit.zZeroFromHeader)) return "from the program's header";
  if (fit.sizeFromHeader) return "size from the program's header, the rest guessed from the cuts";
  return "guessed from the program's cuts";
}

// The bars keep neighbouring numbers apart, so that 1 and 23 cannot read like 12 and 3. Any field
// of the stock setup that should make the note out of date must be part of this text.
std::string jobSetupKey(AppContext& app) {
  if (!app.document) return {};
  const Job& job = app.document->job;
  return formatFloat(job.width) + "|" + formatFloat(job.height) + "|" + formatFloat(job.thickness) + "|" +
         originText(job.origin) + "|" + zZeroText(job.zZero);
}

// Needs an open document. The undo entry is pushed before the setup changes, so that it can hold
// the old stock; with undoable false, neither that entry nor the modified flag is set here.
void applyStockFit(AppContext& app, const StockGuess& fit, bool undoable) {
  DocumentData& doc = *app.document;
  if (undoable) pushDocUndo(doc, "Stock fitted to the G-code");
  setStockSetup(doc, fit.width, fit.height, fit.thickness, fit.origin, fit.zZero);
  syncReliefToStock(app);
  markModelChanged(app);
  markVectorsChanged(app);
  if (undoable) doc.modified = true;
  actionHooks(app).fitViewsNextFrame(app);
  MachineJobsState& mj = machineJobsOf(app);
  mj.stockNote = stockSourceText(fit);
  // The key is taken after setStockSetup so that it describes the new stock. Taken earlier, it
  // would hold the old setup, and stockNote would hide the note whenever the fit changed
  // something.
  mj.stockNoteKey = jobSetupKey(app);
}

std::string describeStockFit(AppContext& app, const StockGuess& fit) {
  const Job& job = app.document->job;
  return formatJobLength(job, fit.width, 1) + " x " + formatJobLength(job, fit.height, 1) + " x " +
         formatJobLength(job, fit.thickness, 1) + ", XY datum " + lowerText(originText(fit.origin)) +
         ", Z zero on the " + (fit.zZero == ZZero::machineBed ? "machine bed" : "material surface");
}

bool documentHasContent(AppContext& app) {
  const DocumentData& doc = *app.document;
  // A second sheet counts as content even when it is empty; a relief counts only with components
  // on the active side.
  if (!doc.objects.empty() || !doc.toolpaths.empty() || doc.sheets.size() > 1) return true;
  const ReliefPtr model = sideModel(app, doc.activeSide);
  return model && !model->components.empty();
}

std::string fitStockAfterLoad(AppContext& app) {
  const StockGuess fit = stockFromProgram(app);
  if (!fit.valid) return {};
  if (!documentHasContent(app)) {
    applyStockFit(app, fit, false);
    return ". Stock " + stockSourceText(fit) + ": " + describeStockFit(app, fit) + " (check it in Stock setup)";
  }
  // The job is used unchecked, which relies on the empty guess that stockFromProgram returns
  // without a job not being valid.
  const Bounds3& cuts = machineJobsOf(app).job->cuttingBounds;
  const Bounds stock = stockRect(app.document->job);
  // Half a millimetre of slack on each side: on a stock from X0 to X100, cuts reaching X100.4 pass
  // and X100.6 brings the warning. Z is not compared.
  if (cuts.min.x < stock.minX - 0.5 || cuts.min.y < stock.minY - 0.5 || cuts.max.x > stock.maxX + 0.5 ||
      cuts.max.y > stock.maxY + 0.5)
    return ". Its cuts run past the job's stock: Fit stock to program sizes it for them";
  return {};
}

std::string stockNote(AppContext& app) {
  // An outdated note is hidden, not erased: setting the same size, origin and Z zero again brings
  // it back.
  const MachineJobsState& mj = machineJobsOf(app);
  return !mj.stockNote.empty() && mj.stockNoteKey == jobSetupKey(app) ? mj.stockNote : std::string();
}

bool fitStockToProgram(AppContext& app) {
  const StockGuess fit = stockFromProgram(app);
  if (!fit.valid) return false;
  applyStockFit(app, fit, true);
  setStatus(app, "Stock set to " + describeStockFit(app, fit) + " (" + stockSourceText(fit) + ")");
  return true;
}

}  // namespace mirsel
