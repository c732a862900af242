/*
 * Lays out the toolpath table and paints it over as many pages as it needs. drawToolpathTable
 * works out the columns and draws the header, then drawRow wraps the cells of each toolpath, takes
 * the height from the tallest cell and moves flow.y past the row. The drawing functions reach the
 * page and the application through the pointers in ToolpathTable, so both must be set before the
 * first of them is called.
 */
#include "print/toolpathtable.h"

#include <algorithm>

#include "actions/spoilboard.h"
#include "document/document.h"
#include "print/pageflow.h"
#include "print/pagepainter.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/numbers.h"

namespace mirsel {

namespace {

constexpr double kRowLineStep = 3.6;
constexpr double kIconCellOffset = 6;  // the operation icon sits in front of the name
constexpr PdfColor kStripeColor{0.985, 0.985, 0.99};
const char* const kColumnTitles[7] = {"#", "Toolpath", "Operation", "Tool", "Z range", "Feed / plunge / rpm",
                                      "Time"};

// The icon starts 1 mm into the name column and is 4 mm wide, so text at 6 mm clears it by 1 mm.
double cellOffset(size_t column) { return column == 1 ? kIconCellOffset : 1; }

// Puts the state and the warnings behind the name, so they wrap with it and add to the row's
// height.
std::string nameCell(AppContext& app, const ToolpathData& tp) {
  std::string text = tp.name;
  if (!tp.enabled) text += " (off)";
  if (tp.shankCheck.hit > 0)
    text += std::string(" - shank ") + (tp.shankCheck.rubs != 0 ? "rubs" : "hits") + " the material!";
  double depth = spoilboardDepth(app, tp);
  if (depth > 0) text += " - cuts " + formatJobLength(app.document->job, depth, 2) + " into the spoilboard";
  return text;
}

std::string zRangeCell(const AppContext& app, const ToolpathData& tp) {
  Bounds3 b = cutBounds(tp);
  // A minimum above the maximum means the bounds took in no cutting move, so there is no range to
  // print.
  if (b.min.x > b.max.x) return "-";
  return formatJobLength(app.document->job, b.min.z, 2) + " .. " + formatJobLength(app.document->job, b.max.z, 2);
}

std::string feedCell(const AppContext& app, const ToolData& tool) {
  std::string text = speedNumberText(app, feedRateMmPerMin(tool)) + " / " +
                     speedNumberText(app, plungeRateMmPerMin(tool)) + " " + speedUnitName(app);
  // A laser shows its power where other tools show the spindle speed.
  if (tool.kind == ToolKind::laser) return text + " \u00b7 " + formatNumber(tool.power, 0) + "%";
  return text + " / " + formatNumber(tool.spindleSpeed, 0);
}

// Splits each cell into lines that fit its column less 1 mm on the right. A negative inset takes
// each column's own offset, as the rows need for the icon; the header passes 1 because its titles
// have none. The first column is 8 mm wide and so leaves 6 mm for text.
std::vector<std::vector<std::string>> wrapCells(const ToolpathTable& table, const std::vector<std::string>& cells,
                                                double size, PdfFace face, double inset) {
  std::vector<std::vector<std::string>> lines;
  for (size_t c = 0; c < cells.size(); ++c) {
    double offset = inset < 0 ? cellOffset(c) : inset;
    lines.push_back(wrapToWidth(*table.flow->doc, cells[c], table.colWidths[c] - 1 - offset, size, face));
  }
  return lines;
}

// The base is the height of a single line, and each further line of the tallest cell adds one
// step: three lines on a base of 5.6 give 12.8. Empty cells still count as one line.
double linesHeight(const std::vector<std::vector<std::string>>& lines, double base) {
  size_t most = 1;
  for (const auto& cell : lines) most = std::max(most, cell.size());
  return double(most - 1) * kRowLineStep + base;
}

void drawRow(ToolpathTable& table, const ToolpathData& tp, size_t index, double& total) {
  PageFlow& flow = *table.flow;
  PdfDoc& doc = *flow.doc;
  std::vector<std::vector<std::string>> lines =
      wrapCells(table, toolpathRowCells(*table.app, tp, index), 8, PdfFace::regular, -1);
  double height = linesHeight(lines, 5.6);
  // The height is known before anything is painted, so the row moves to the next page whole. The
  // header has to follow at once, since it sets the flow.y the row starts from.
  if (flow.y + height > flow.pageHeight - kPageBottomRoom) {
    startPage(*table.app, flow);
    drawTableHeader(table);
  }
  // flow.y is the baseline of the first text line and the row's box starts 4 mm above it, which
  // the closing rule below relies on too. The stripe goes first so that the icon and text lie over
  // it.
  if (index % 2 == 1) addRect(doc, flow.page, kPageMargin, flow.y - 4, table.tableWidth, height, true, kStripeColor, 0);
  drawIconOnPdf(flow, operationIcon(tp), table.colX[1] + 1, flow.y - 3.4, 4, tp.color[0], tp.color[1], tp.color[2]);
  for (size_t c = 0; c < lines.size(); ++c)
    for (size_t k = 0; k < lines[c].size(); ++k)
      addText(doc, flow.page, table.colX[c] + cellOffset(c), flow.y + double(k) * kRowLineStep, lines[c][k], 8,
              PdfFace::regular, inkColor);
  double bottom = flow.y - 4 + height;
  addLine(doc, flow.page, kPageMargin, bottom, table.tableWidth + kPageMargin, bottom, 0.1, ruleColor, false);
  // A toolpath that is switched off keeps its row and its own time but adds nothing to the total.
  if (tp.enabled) total += toolpathTime(*table.app, tp);
  flow.y += height;
}

}  // namespace

ToolpathTable toolpathTableColumns(double pageWidth) {
  ToolpathTable table;
  double f = pageWidth - 2 * kPageMargin;
  table.tableWidth = f;
  // The first two edges are fixed, the middle ones take shares of the table width, and the last
  // column is 16 mm wide. For a table width of 180 the edges are 14, 22, 59.8, 81.4, 115.6, 139
  // and 178, and the last column ends at 194.
  table.colX = {14, 22, 22 + 0.21 * f, 22 + 0.33 * f, 22 + 0.52 * f, 22 + 0.65 * f, f - 2};
  for (size_t c = 0; c + 1 < table.colX.size(); ++c) table.colWidths.push_back(table.colX[c + 1] - table.colX[c]);
  table.colWidths.push_back(16);
  return table;
}

std::vector<std::string> toolpathRowCells(AppContext& app, const ToolpathData& tp, size_t index) {
  // Stands in for a toolpath without a tool, so that its row still has all seven cells.
  static const ToolData kNoTool;
  const ToolData& tool = tp.tool ? *tp.tool : kNoTool;
  return {std::to_string(index + 1),
          nameCell(app, tp),
          tp.opKind,
          "T" + std::to_string(tool.toolNumber) + " " + tool.name,
          zRangeCell(app, tp),
          feedCell(app, tool),
          formatDuration(toolpathTime(app, tp))};
}

void drawTableHeader(ToolpathTable& table) {
  PageFlow& flow = *table.flow;
  std::vector<std::string> titles(std::begin(kColumnTitles), std::end(kColumnTitles));
  std::vector<std::vector<std::string>> lines = wrapCells(table, titles, 8, PdfFace::bold, 1);
  double height = linesHeight(lines, 6);
  if (flow.y + height + 2 > flow.pageHeight - kPageBottomRoom) startPage(*table.app, flow);
  addRect(*flow.doc, flow.page, kPageMargin, flow.y - 4, table.tableWidth, height, true, bandColor, 0);
  for (size_t c = 0; c < lines.size(); ++c)
    for (size_t k = 0; k < lines[c].size(); ++k)
      addText(*flow.doc, flow.page, table.colX[c] + 1, flow.y + double(k) * kRowLineStep, lines[c][k], 8, PdfFace::bold,
              inkColor);
  flow.y += height + 0.5;
}

void drawToolpathTable(AppContext& app, PageFlow& flow, const std::vector<Toolpath>& toolpaths) {
  ToolpathTable table = toolpathTableColumns(flow.pageWidth);
  table.app = &app;
  table.flow = &flow;
  drawTableHeader(table);
  double total = 0;
  for (size_t i = 0; i < toolpaths.size(); ++i) drawRow(table, *toolpaths[i], i, total);
  flow.y += 1;
  addTextAligned(*flow.doc, flow.page, kPageMargin, flow.y, table.tableWidth,
                 "Total estimated machining time: " + formatDuration(total), 9, PdfAlign::right, PdfFace::bold, inkColor);
  flow.y += 6;
}

}  // namespace mirsel
