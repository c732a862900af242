/*
 * Walks the project's toolpaths sheet by sheet and condenses them into the record a quote prices,
 * and compares two such records exactly. Each sheet gets a fresh tally of time, used sides and
 * tool changes, while one tool list runs through the whole walk, so a tool's seconds add up across
 * sheets. A sheet without a toolpath that counts gets no entry; when no sheet has one, the active
 * sheet is entered with its stock alone.
 */
#include "print/quotejob.h"

#include <algorithm>
#include <string>

#include "document/sheets.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "tools/material.h"

namespace mirsel {

namespace {

// What one sheet gathers while its toolpaths are walked.
struct SheetTally {
  // Indexed by side; a single-sided job puts everything in slot 0.
  double seconds[2] = {0, 0};
  bool used[2] = {false, false};
  int32_t toolChanges = 0;
  // Starts empty, which no real key is, so a side's first toolpath counts as a tool change.
  std::string lastKey[2];
};

QuoteSheet quoteSheetStock(AppContext& app, const DocumentData& doc, int32_t sheet) {
  const Job job = sheetJob(doc, sheet);
  QuoteSheet out;
  out.index = sheet;
  out.name = sheetName(doc, sheet);
  out.material = sheetMaterial(doc, sheet);
  out.width = job.width;
  out.height = job.height;
  out.thickness = job.thickness;
  out.autoCost = materialCost(findMaterialByName(app.materials, out.material), job.width, job.height, job.thickness);
  return out;
}

// The tool test guards tallyToolpath, which dereferences tp.tool without asking again.
bool countsForQuote(const ToolpathData& tp, int32_t sheet) {
  return tp.sheet == sheet && tp.enabled && !tp.moves.empty() && tp.tool;
}

void addToolTime(AppContext& app, std::vector<QuoteTool>& tools, const Tool& tool, double time) {
  for (QuoteTool& t : tools)
    if (t.name == tool->name && t.number == tool->toolNumber) {
      t.seconds += time;
      return;
    }
  // A matching library tool supplies price and life, else the toolpath's own copy does. Name,
  // number and kind come from the toolpath's copy either way.
  const Tool priced = libraryToolFor(app, tool);
  const ToolData& source = priced ? *priced : *tool;
  QuoteTool entry;
  entry.name = tool->name;
  entry.number = tool->toolNumber;
  entry.seconds = time;
  entry.price = source.price;
  entry.life = source.lifeHours;
  entry.laser = tool->kind == ToolKind::laser;
  tools.push_back(std::move(entry));
}

void tallyToolpath(AppContext& app, const ToolpathData& tp, bool doubleSided, SheetTally& tally,
                   std::vector<QuoteTool>& tools) {
  // The side indexes two-element arrays, so it is forced into 0 to 1: a stored 3 counts as side 1.
  const int side = doubleSided ? std::clamp(tp.side, int32_t(0), int32_t(1)) : 0;
  const double time = toolpathTime(app, tp);
  tally.seconds[side] += time;
  tally.used[side] = true;
  const std::string key = std::to_string(tp.tool->toolNumber) + "|" + tp.tool->name;
  // Changes are counted per side in the order of the toolpaths: A, A, B, A on one side makes 3,
  // and A on the other side adds a fourth.
  if (key != tally.lastKey[side]) {
    ++tally.toolChanges;
    tally.lastKey[side] = key;
  }
  addToolTime(app, tools, tp.tool, time);
}

bool sameJobFloat(double a, double b) {
  return a == b;  // a NaN is unequal to everything, itself included
}

// The material cost is compared too, so a new material price alone makes two snapshots differ.
bool sameSnapshotSheet(const QuoteSheet& a, const QuoteSheet& b) {
  return a.index == b.index && a.name == b.name && a.material == b.material && sameJobFloat(a.width, b.width) &&
         sameJobFloat(a.height, b.height) && sameJobFloat(a.thickness, b.thickness) &&
         sameJobFloat(a.seconds[0], b.seconds[0]) && sameJobFloat(a.seconds[1], b.seconds[1]) && a.setups == b.setups &&
         a.toolChanges == b.toolChanges && sameJobFloat(a.autoCost, b.autoCost);
}

bool sameSnapshotTool(const QuoteTool& a, const QuoteTool& b) {
  return a.name == b.name && a.number == b.number && sameJobFloat(a.seconds, b.seconds) && sameJobFloat(a.price, b.price) &&
         sameJobFloat(a.life, b.life) && a.laser == b.laser;
}

}  // namespace

Tool libraryToolFor(const AppContext& app, const Tool& tool) {
  for (const Tool& candidate : app.tools)
    if (sameTool(candidate, tool)) return candidate;
  return nullptr;
}

QuoteJob projectQuoteJob(AppContext& app) {
  if (!app.document) app.document = makeDocument();
  // Held for the whole walk: toolpath timing may not swap the document under it.
  const Document held = app.document;
  const DocumentData& doc = *held;
  QuoteJob out;
  const int32_t sheets = static_cast<int32_t>(doc.sheets.size());
  for (int32_t s = 0; s < sheets; ++s) {
    const bool doubleSided = sheetJob(doc, s).doubleSided;
    SheetTally tally;
    for (const Toolpath& tp : doc.toolpaths)
      if (tp && countsForQuote(*tp, s)) tallyToolpath(app, *tp, doubleSided, tally, out.tools);
    if (!tally.used[0] && !tally.used[1]) continue;
    QuoteSheet sheet = quoteSheetStock(app, doc, s);
    sheet.seconds[0] = tally.seconds[0];
    sheet.seconds[1] = tally.seconds[1];
    // One setup for each side used: 1 or 2, since a sheet with neither was skipped above.
    sheet.setups = int32_t(tally.used[0]) + int32_t(tally.used[1]);
    sheet.toolChanges = tally.toolChanges;
    out.sheets.push_back(std::move(sheet));
  }
  if (out.sheets.empty()) out.sheets.push_back(quoteSheetStock(app, doc, doc.activeSheet));
  return out;
}

bool sameQuoteJob(const QuoteJob& a, const QuoteJob& b) {
  // Lists of different lengths are unequal, and so are equal entries in another order.
  return std::equal(a.sheets.begin(), a.sheets.end(), b.sheets.begin(), b.sheets.end(), sameSnapshotSheet) &&
         std::equal(a.tools.begin(), a.tools.end(), b.tools.begin(), b.tools.end(), sameSnapshotTool);
}

}  // namespace mirsel
