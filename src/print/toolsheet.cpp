/*
 * Draws a framed block for each tool a list of toolpaths uses, with its diagram, a grid of its
 * values and the toolpaths that run it. drawToolSheet groups the toolpaths and hands each group to
 * drawToolBlock, which measures the text, the grid and the used-by lines before it asks for room
 * and paints. The measures reach the painting helpers in a ToolBlockPlace, so all of them work
 * from the same numbers. Each block leaves flow.y below itself for the next one.
 */
#include "print/toolsheet.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "print/pagepainter.h"
#include "print/tooldiagram.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "tools/cutter.h"
#include "ui/numbers.h"

namespace mirsel {

namespace {

// Must stay to the right of kPageMargin plus kToolPanelWidth, or the text would run over the
// diagram panel.
constexpr double kToolContentX = 72;
constexpr double kToolPanelWidth = 54;
constexpr double kToolRowPitch = 4.6;
constexpr double kUsedByPitch = 4.4;
// The icon's 3.6 mm and a gap of 1 mm before the text.
constexpr double kUsedByIconRoom = 4.6;
constexpr const char* kUsedByLabel = "Used by: ";

Job sheetUnitsJob(const AppContext& app) { return app.document ? app.document->job : Job{}; }

// The text column ends 17 mm before the page's right edge: a page 210 mm wide leaves 121 mm, one
// of 297 mm leaves 208 mm.
double gridWidthFor(double pageWidth) { return pageWidth - 17 - kToolContentX; }

// Compares by content and not by pointer, so that separate copies of a tool share one block. The
// small tolerance absorbs rounding in the diameter.
bool sameGroupTool(const ToolData& a, const ToolData& b) {
  return a.toolNumber == b.toolNumber && a.name == b.name && std::fabs(a.diameter - b.diameter) < 1e-9;
}

// Adds the values that depend on the kind of cutter. There is no default case, so a kind not
// listed in the switch adds no row.
void addCutterRows(const Job& job, const ToolData& tool, std::vector<FieldItem>& rows) {
  auto len = [&job](double v, int32_t n) { return formatJobLength(job, v, n); };
  switch (tool.kind) {
    case ToolKind::vBit:
    case ToolKind::engraving:
    case ToolKind::drill:
      rows.push_back({"Included angle", formatNumber(tool.includedAngle, 1) + "\u00b0"});
      rows.push_back({"Tip diameter", len(tool.tipDiameter, 3)});
      break;
    case ToolKind::taperedBallNose:
      rows.push_back({"Ball diameter", len(tool.tipDiameter, 3)});
      rows.push_back({"Taper angle", formatNumber(tool.includedAngle, 1) + "\u00b0"});
      break;
    case ToolKind::radiusedEndMill:
      rows.push_back({"Corner radius", len(tool.cornerRadius, 3)});
      break;
    case ToolKind::threadMill:
      // A thread mill without a set pitch is shown as a single-point cutter that can cut any
      // pitch.
      rows.push_back({"Pitch", tool.threadPitch > 0 ? len(tool.threadPitch, 3) : "any (single point)"});
      rows.push_back({"Rows of teeth", std::to_string(threadMillTeeth(tool))});
      rows.push_back({"Flutes", std::to_string(tool.numFlutes)});
      break;
    case ToolKind::laser:
      rows.push_back({"Power", formatNumber(tool.power, 0) + "%"});
      break;
    case ToolKind::endMill:
    case ToolKind::ballNose:
    case ToolKind::formTool:
      rows.push_back({"Flutes", std::to_string(tool.numFlutes)});
      break;
  }
}

void addLengthRows(const Job& job, const ToolData& tool, std::vector<FieldItem>& rows) {
  rows.push_back({"Flute length", formatJobLength(job, tool.fluteLength, 1)});
  rows.push_back({"Shank", formatJobLength(job, 2 * shankRadius(tool), 3)});
  // A length of zero or less counts as not given and gets no row, so the number of rows varies
  // from tool to tool.
  if (tool.neckLength > 0) rows.push_back({"Neck length", formatJobLength(job, tool.neckLength, 1)});
  if (tool.overallLength > 0) rows.push_back({"Overall", formatJobLength(job, tool.overallLength, 1)});
  rows.push_back({"Spindle", formatNumber(tool.spindleSpeed, 0) + " rpm"});
  rows.push_back({"Pass depth", formatJobLength(job, tool.passDepth, 3)});
}

std::vector<UsedByEntry> usedByEntries(const AppContext& app, const PdfDoc& doc, const ToolGroup& group) {
  Job job = sheetUnitsJob(app);
  std::vector<UsedByEntry> entries;
  for (const Toolpath& tp : group.toolpaths) {
    UsedByEntry entry;
    entry.toolpath = tp;
    entry.text = tp->name;
    Bounds3 box = cutBounds(*tp);
    // Adds the deepest cut to the name; inverted bounds mean there is no cut, and the name stands
    // alone.
    if (box.min.z <= box.max.z) entry.text += " (to Z " + formatJobLength(job, box.min.z, 2) + ")";
    // The icon's room is part of the width, since both packUsedBy and the step in drawUsedBy count
    // icon and text as one piece.
    entry.width = pdfTextWidth(doc, entry.text, 8, PdfFace::regular) + kUsedByIconRoom;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// A block's measures in page millimetres. All but top are known before the page is settled; top is
// read after room has been made.
struct ToolBlockPlace {
  double top = 0, height = 0, gridWidth = 0, available = 0, labelWidth = 0;
  int32_t columns = 2;
  size_t gridRows = 0;
};

void drawBlockFrame(AppContext& app, PageFlow& flow, const ToolData& tool, const ToolBlockPlace& at) {
  PdfDoc& doc = *flow.doc;
  double w = flow.pageWidth;
  addRect(doc, flow.page, kPageMargin, at.top, w - 2 * kPageMargin, at.height, false, ruleColor, 0.25);
  addRect(doc, flow.page, kPageMargin, at.top, kToolPanelWidth, at.height, true, toolPanelColor, 0);
  // Four millimetres less than the panel each way, which leaves at least 2 mm on every side once
  // the diagram is centred.
  ToolDiagram diagram = layoutToolDiagram(app, doc, tool, 50, at.height - 4);
  drawToolDiagram(doc, flow.page, diagram, kPageMargin + (kToolPanelWidth - diagram.width) / 2,
                  at.top + (at.height - diagram.height) / 2);
  std::string title = "T" + std::to_string(tool.toolNumber) + "   " + tool.name;
  addText(doc, flow.page, kToolContentX, at.top + 7, fitText(doc, title, at.gridWidth, 11, PdfFace::bold), 11, PdfFace::bold,
          inkColor);
}

// Fills the grid row by row. With 2 columns, index 5 lands in the second column of the third row,
// 13 + 2 * 4.6 = 22.2 mm below the block's top. One label width serves the whole grid, so the
// values line up, and a value too long for its column is shortened.
void drawValueGrid(PageFlow& flow, const std::vector<FieldItem>& rows, const ToolBlockPlace& at) {
  PdfDoc& doc = *flow.doc;
  double columnWidth = at.gridWidth / at.columns;
  for (size_t i = 0; i < rows.size(); ++i) {
    double x = kToolContentX + double(i % size_t(at.columns)) * columnWidth;
    double y = at.top + 13 + double(i / size_t(at.columns)) * kToolRowPitch;
    addText(doc, flow.page, x, y, rows[i].label, 7.5, PdfFace::regular, mutedColor);
    std::string value = fitText(doc, rows[i].value, columnWidth - (at.labelWidth + 2.5) - 2, 8, PdfFace::bold);
    addText(doc, flow.page, x + at.labelWidth + 2.5, y, value, 8, PdfFace::bold, inkColor);
  }
}

// Returns the baseline of the last line.
double drawUsedBy(PageFlow& flow, const std::vector<std::vector<UsedByEntry>>& lines, const ToolBlockPlace& at) {
  PdfDoc& doc = *flow.doc;
  double y = at.top + 13 + double(at.gridRows) * kToolRowPitch + 1.5;
  addText(doc, flow.page, kToolContentX, y, kUsedByLabel, 8, PdfFace::regular, inkColor);
  double startX = kToolContentX + pdfTextWidth(doc, kUsedByLabel, 8, PdfFace::regular);
  for (size_t k = 0; k < lines.size(); ++k) {
    if (k > 0) y += kUsedByPitch;
    double x = startX;
    for (const UsedByEntry& entry : lines[k]) {
      const ToolpathData& tp = *entry.toolpath;
      drawIconOnPdf(flow, operationIcon(tp), x, y - 3.1, 3.6, tp.color[0], tp.color[1], tp.color[2]);
      addText(doc, flow.page, x + kUsedByIconRoom, y,
              fitText(doc, entry.text, at.available - kUsedByIconRoom, 8, PdfFace::regular), 8, PdfFace::regular, inkColor);
      // The gap of 4 must equal the one packUsedBy reckons with, or a packed line would run past
      // the available width.
      x += entry.width + 4;
    }
  }
  return y;
}

void drawToolBlock(AppContext& app, PageFlow& flow, const ToolGroup& group) {
  PdfDoc& doc = *flow.doc;
  const ToolData& tool = *group.tool;
  ToolBlockPlace at;
  at.gridWidth = gridWidthFor(flow.pageWidth);
  at.columns = toolGridColumns(flow.pageWidth);
  at.available = (flow.pageWidth - 17) - (kToolContentX + pdfTextWidth(doc, kUsedByLabel, 8, PdfFace::regular));
  std::vector<std::vector<UsedByEntry>> lines = packUsedBy(usedByEntries(app, doc, group), at.available);
  std::vector<FieldItem> rows = toolValueRows(app, tool);
  for (const FieldItem& row : rows) at.labelWidth = std::max(at.labelWidth, pdfTextWidth(doc, row.label, 7.5, PdfFace::regular));
  // Rounds up, so a last row that is only partly filled still gets its height.
  at.gridRows = (rows.size() + size_t(at.columns) - 1) / size_t(at.columns);
  at.height = toolBlockHeight(rows.size(), at.columns, lines.size());
  // Must run before top is read, because making room can move the flow to a new page. Reading
  // flow.y earlier would place the block by the old page's position.
  ensureRoom(app, flow, at.height + 4);
  at.top = flow.y - 3;
  drawBlockFrame(app, flow, tool, at);
  drawValueGrid(flow, rows, at);
  double lastLine = drawUsedBy(flow, lines, at);
  // The notes go one line under the last used-by line and are cut to a single line, the only one
  // toolBlockHeight has room for.
  if (!tool.notes.empty())
    addText(doc, flow.page, kToolContentX, lastLine + kUsedByPitch, fitText(doc, tool.notes, at.gridWidth, 7.5, PdfFace::regular),
            7.5, PdfFace::regular, mutedColor);
  flow.y = at.top + at.height + 5;
}

}  // namespace

std::vector<ToolGroup> groupToolpathsByTool(const std::vector<Toolpath>& toolpaths) {
  static const Tool kMissingTool = std::make_shared<ToolData>();
  std::vector<ToolGroup> groups;
  for (const Toolpath& tp : toolpaths) {
    const Tool& tool = tp->tool ? tp->tool : kMissingTool;
    auto found = std::find_if(groups.begin(), groups.end(),
                              [&tool](const ToolGroup& g) { return sameGroupTool(*g.tool, *tool); });
    if (found == groups.end()) {
      groups.push_back({tool, {}});
      // Taken anew after push_back, which may move the vector's storage and leave the old iterator
      // dangling.
      found = groups.end() - 1;
    }
    found->toolpaths.push_back(tp);
  }
  return groups;
}

std::vector<FieldItem> toolValueRows(AppContext& app, const ToolData& tool) {
  Job job = sheetUnitsJob(app);
  bool laser = tool.kind == ToolKind::laser;
  std::vector<FieldItem> rows;
  rows.push_back({"Type", toolKindName(tool.kind)});
  rows.push_back({laser ? "Beam width" : "Diameter", formatJobLength(job, tool.diameter, 3)});
  addCutterRows(job, tool, rows);
  // A laser has no flutes, shank, spindle or plunge, so these rows are left out for it.
  if (!laser) addLengthRows(job, tool, rows);
  rows.push_back({"Feed", formatSpeed(app, feedRateMmPerMin(tool))});
  if (!laser) rows.push_back({"Plunge", formatSpeed(app, plungeRateMmPerMin(tool))});
  std::string stepover = formatJobLength(job, tool.stepover, 3);
  // A share of a zero diameter has no meaning, so the percentage appears only for a positive one.
  if (tool.diameter > 0) stepover += " (" + formatNumber(stepoverPercent(tool), 0) + "%)";
  rows.push_back({"Stepover", stepover});
  return rows;
}

// Fills each line in order until the next entry no longer fits. With 100 mm available, widths 40
// and 50 share a line at 94 including the gap, and a following 30 starts a new one. An entry wider
// than the line still gets a line of its own, which drawUsedBy shortens to fit. The result has at
// least one line, even for no entries.
std::vector<std::vector<UsedByEntry>> packUsedBy(std::vector<UsedByEntry> entries, double available) {
  std::vector<std::vector<UsedByEntry>> lines(1);
  double width = 0;
  for (UsedByEntry& entry : entries) {
    double gap = lines.back().empty() ? 0 : 4;
    if (!lines.back().empty() && width + gap + entry.width > available) {
      lines.emplace_back();
      width = 0;
      gap = 0;
    }
    width += gap + entry.width;
    lines.back().push_back(std::move(entry));
  }
  return lines;
}

// Three columns need a page at least 239 mm wide.
int32_t toolGridColumns(double pageWidth) { return gridWidthFor(pageWidth) >= 150 ? 3 : 2; }

double toolBlockHeight(size_t rows, int32_t columns, size_t usedByLines) {
  size_t gridRows = (rows + size_t(columns) - 1) / size_t(columns);
  // The base of 38 holds three grid rows, one used-by line and the notes, whose baseline then lies
  // 32.7 mm down. Twelve values in 2 columns make six grid rows, and with two used-by lines the
  // height is 38 + 13.8 + 4.4 = 56.2. The floor of 46 keeps room for the diagram when there are
  // few values.
  double h = 38 + double(std::max<size_t>(gridRows, 3) - 3) * kToolRowPitch +
             double(std::max<size_t>(usedByLines, 1) - 1) * kUsedByPitch;
  return std::max(46.0, h);
}

void drawToolSheet(AppContext& app, PageFlow& flow, const std::vector<Toolpath>& toolpaths) {
  if (toolpaths.empty()) {
    addText(*flow.doc, flow.page, kPageMargin, flow.y, "No toolpaths yet.", 9, PdfFace::regular, mutedColor);
    flow.y += 6;
    return;
  }
  for (const ToolGroup& group : groupToolpathsByTool(toolpaths)) drawToolBlock(app, flow, group);
}

}  // namespace mirsel
