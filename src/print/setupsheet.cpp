/*
 * Turns one sheet side and its toolpaths into setup sheet pages appended to a shared PageFlow. The
 * flow carries the document, the current page and the y position from section to section, so the
 * sections must be drawn from top to bottom, after startPage. The job grid and the notes are first
 * worked out as plain text by functions that draw nothing, then handed to the drawing calls. The
 * document must exist, since it is read without a check.
 */
#include "print/setupsheet.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "actions/postlist.h"
#include "base/text.h"
#include "document/docjson.h"
#include "document/sheets.h"
#include "print/layoutdrawing.h"
#include "print/printstate.h"
#include "print/toolpathtable.h"
#include "state/appcontext.h"
#include "state/machines.h"

namespace mirsel {

namespace {

std::string savedProjectName(const AppContext& app) {
  const std::string& path = app.document->path;
  if (path.empty()) return "(unsaved)";
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Toolpaths without a tool all count as number 0, and tools that share a number count once:
// numbers 3, 3, 5 and one toolpath with no tool give 3.
int32_t distinctToolCount(const std::vector<Toolpath>& toolpaths) {
  std::set<int32_t> numbers;
  for (const Toolpath& tp : toolpaths) numbers.insert(tp->tool ? tp->tool->toolNumber : 0);
  return static_cast<int32_t>(numbers.size());
}

double enabledTime(AppContext& app, const std::vector<Toolpath>& toolpaths) {
  double total = 0;
  for (const Toolpath& tp : toolpaths)
    if (tp->enabled) total += toolpathTime(app, *tp);
  return total;
}

// A portrait or square page gives the drawing a fixed height of 110. A landscape page gives it
// what is left below the heading, but at least 55.
void drawLayoutSection(AppContext& app, PageFlow& flow, int32_t sheet, int32_t side,
                       const std::vector<Toolpath>& toolpaths) {
  drawHeading(app, flow, "Layout");
  if (flow.pageWidth <= flow.pageHeight) {
    layoutBlock(app, flow, sheet, side, toolpaths, 110);
    return;
  }
  double rest = flow.pageHeight - kPageMargin - 10 - flow.y - 4;
  // The NaN test is needed because std::max(rest, 55.0) returns its first argument when the
  // comparison fails, and so would pass NaN on.
  double height = std::isnan(rest) ? 55 : std::max(rest, 55.0);
  int32_t startedOn = flow.page;
  layoutBlock(app, flow, sheet, side, toolpaths, height);
  // The table then begins on a page of its own rather than squeezed under the drawing.
  if (flow.page == startedOn && flow.y > kContentTop) startPage(app, flow);
}

// Room is tested before each line rather than after it, so text that ends exactly at the bottom
// leaves no empty page behind.
void drawNotesSection(AppContext& app, PageFlow& flow, const std::string& text) {
  drawHeading(app, flow, "Notes");
  for (const std::string& line : pdfWrapText(*flow.doc, text, flow.pageWidth - 2 * kPageMargin, 9, PdfFace::regular)) {
    if (flow.y + 5 > flow.pageHeight - kPageBottomRoom) startPage(app, flow);
    addText(*flow.doc, flow.page, kPageMargin, flow.y, line, 9, PdfFace::regular, inkColor);
    flow.y += 4.8;
  }
}

}  // namespace

std::vector<FieldItem> setupJobGrid(AppContext& app, int32_t sheet, int32_t side,
                                    const std::vector<Toolpath>& toolpaths) {
  const DocumentData& doc = *app.document;
  Job job = sheetJob(doc, sheet);
  auto len = [&job](double v, int32_t n) { return formatJobLength(job, v, n); };
  int32_t sheetCount = static_cast<int32_t>(doc.sheets.size());
  bool manySheets = sheetCount >= 2;
  std::vector<FieldItem> grid;
  grid.push_back({"Job", job.name});
  grid.push_back({"Project", savedProjectName(app)});
  std::string material = sheetMaterial(doc, sheet);
  if (material.empty()) material = "-";
  // With one sheet its name adds nothing, so the material stands alone.
  if (manySheets) material += " (" + sheetName(doc, sheet) + ")";
  grid.push_back({"Material", material});
  grid.push_back({"Size", len(job.width, 2) + " x " + len(job.height, 2) + " x " + len(job.thickness, 2)});
  grid.push_back({"XY datum", originText(job.origin)});
  grid.push_back({"Z zero", zZeroText(job.zZero)});
  grid.push_back({"Units", unitsText(job.units)});
  if (job.doubleSided)
    grid.push_back({"Side", std::string(side == 0 ? "Top" : "Bottom") + ", flip " +
                                (job.flipHorizontal ? "horizontal" : "vertical")});
  if (manySheets)
    grid.push_back({"Sheet", sheetName(doc, sheet) + " (" + std::to_string(sheet + 1) + " of " +
                                 std::to_string(sheetCount) + ")"});
  std::vector<std::string> posts = postNames(app);
  // The empty list is ruled out first because the clamp would otherwise get an upper bound of -1.
  // With three posts, a postIndex of 7 gives the last and -1 the first.
  if (!posts.empty())
    grid.push_back({"Post processor", posts[size_t(std::clamp<int32_t>(app.postIndex, 0, int32_t(posts.size()) - 1))]});
  // Home and safe heights are kept relative to the top of the stock: a top at 18 and a safeZ of 5
  // print as 23.
  double top = jobStockTopZ(job);
  grid.push_back({"Home", "X" + len(app.homeX, 1) + " Y" + len(app.homeY, 1) + " Z" + len(top + app.homeZ, 1)});
  grid.push_back({"Safe Z", len(top + app.safeZ, 2)});
  grid.push_back({"Toolpaths", std::to_string(toolpaths.size()) + " using " +
                                   std::to_string(distinctToolCount(toolpaths)) + " tool(s)"});
  // Disabled toolpaths add no time here, though the row above counts them.
  grid.push_back({"Est. time", formatDuration(enabledTime(app, toolpaths))});
  return grid;
}

std::string setupNotesText(const std::string& jobNotes, const std::string& operatorNotes) {
  std::string job(trimSpace(jobNotes));
  std::string op(trimSpace(operatorNotes));
  if (op.empty()) return job;
  return job.empty() ? op : job + "\n" + op;
}

void drawSetupSheet(AppContext& app, PageFlow& flow, int32_t sheet, int32_t side,
                    const std::vector<Toolpath>& toolpaths) {
  SheetOptions options = printOf(app).sheetOptions;
  flow.title = "Setup Sheet";
  startPage(app, flow);
  std::vector<FieldItem> grid = setupJobGrid(app, sheet, side, toolpaths);
  drawHeading(app, flow, "Job");
  drawFieldGrid(app, flow, grid, 2);
  if (options.layoutDrawing) drawLayoutSection(app, flow, sheet, side, toolpaths);
  drawHeading(app, flow, "Toolpaths");
  drawToolpathTable(app, flow, toolpaths);
  // These are the document's own job notes, not those of the job sheetJob returned for the grid,
  // so each sheet side prints the same ones.
  std::string notes = setupNotesText(app.document->job.notes, options.operatorNotes);
  if (!notes.empty()) drawNotesSection(app, flow, notes);
}

}  // namespace mirsel
