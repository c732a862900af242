/*
 * Draws a table down the flow's pages, moving flow.y past each part. drawTable fixes the column
 * positions once in a TableLayout, draws the title band and then the rows. drawTableRow wraps its
 * cells before it draws, because their height decides whether a new page and another title band
 * come first. The flow's page width must be set beforehand, as the layout is computed from it.
 */
#include "print/pagetable.h"

#include <algorithm>

#include "print/pageflow.h"

namespace mirsel {

namespace {

constexpr double kTableTextSize = 8.5;
constexpr double kTableLineStep = 3.9;
constexpr double kTableRowHeight = 5.8;  // a row of one line
constexpr double kTableCellPad = 1.5;
constexpr double kTableMinRest = 20;

// On a page 210 mm wide the table is 182 wide. Columns of 40, 0 and 30 leave 112 for the middle
// one and start at 14, 54 and 166, ending at the right margin, 196. The rest is not shared out:
// each column of width 0 or less gets all of it.
TableLayout layoutTable(AppContext& app, PageFlow& flow, std::span<const TableColumn> columns) {
  TableLayout layout;
  layout.app = &app;
  layout.flow = &flow;
  layout.doc = flow.doc;
  layout.tableWidth = flow.pageWidth - 2 * kPageMargin;
  layout.columns.assign(columns.begin(), columns.end());
  double fixed = 0;
  for (const TableColumn& c : columns) fixed += c.width;
  // The flexible column keeps a readable width even when the fixed ones leave less: the table then
  // runs past the right margin rather than squeezing its text into nothing.
  double rest = layout.tableWidth - fixed;
  // Written as a negated test so that a rest that is not a number also becomes the minimum.
  if (!(rest >= kTableMinRest)) rest = kTableMinRest;
  double x = kPageMargin;
  for (const TableColumn& c : columns) {
    const double w = c.width > 0 ? c.width : rest;
    layout.colX.push_back(x);
    layout.colWidths.push_back(w);
    x += w;
  }
  return layout;
}

// The row is compared as a signed number, so a negative entry in boldRows matches no row.
bool isBoldRow(const std::vector<int32_t>& boldRows, size_t row) {
  return std::find(boldRows.begin(), boldRows.end(), static_cast<int64_t>(row)) != boldRows.end();
}

void drawTableRow(TableLayout& layout, const std::vector<std::string>& cells, PdfFace face) {
  PageFlow& flow = *layout.flow;
  const size_t n = layout.columns.size();
  std::vector<std::vector<std::string>> lines(n);
  size_t count = 1;
  for (size_t k = 0; k < n; ++k) {
    const std::string_view text = k < cells.size() ? std::string_view(cells[k]) : std::string_view();
    lines[k] = wrapToWidth(*layout.doc, text, layout.colWidths[k] - 2 * kTableCellPad, kTableTextSize, face);
    count = std::max(count, lines[k].size());
  }
  // A row of three lines is 2 * 3.9 + 5.8 = 13.6 mm high.
  const double height = double(count - 1) * kTableLineStep + kTableRowHeight;
  // The lines wrapped above stay valid after the break, because the column widths do not change
  // within a table. The titles move flow.y, so they must be drawn before the row's baselines are
  // taken from it.
  if (flow.y + height > flow.pageHeight - kPageBottomRoom) {
    startPage(*layout.app, flow);
    drawTableTitles(layout);
  }
  for (size_t k = 0; k < n; ++k)
    for (size_t i = 0; i < lines[k].size(); ++i)
      drawTableCell(k, lines[k][i], flow.y + double(i) * kTableLineStep, face, inkColor, layout);
  // The row's top lies 4 mm above its first baseline: a one-line row at 100 has its rule at 101.8
  // and the next baseline at 105.8.
  const double ruleY = flow.y - 4 + height;
  addLine(*layout.doc, flow.page, kPageMargin, ruleY, kPageMargin + layout.tableWidth, ruleY, 0.1, ruleColor,
          false);
  flow.y += height;
}

}  // namespace

void drawTableTitles(TableLayout& layout) {
  PageFlow& flow = *layout.flow;
  // Covers the band's step of 6.5 mm and a one-line row of 5.8 mm under it, so that the titles do
  // not end a page alone.
  ensureRoom(*layout.app, flow, 14);
  addRect(*layout.doc, flow.page, kPageMargin, flow.y - 4, layout.tableWidth, 6, true, bandColor, 0);
  for (size_t k = 0; k < layout.columns.size(); ++k)
    drawTableCell(k, layout.columns[k].columnTitle, flow.y, PdfFace::bold, inkColor, layout);
  flow.y += 6.5;
}

// Draws the text as given, on one line: row cells arrive wrapped, column titles do not.
void drawTableCell(size_t column, std::string_view text, double y, PdfFace face, PdfColor color,
                   const TableLayout& layout) {
  const int32_t page = layout.flow->page;
  if (layout.columns[column].rightAligned)
    addTextAligned(*layout.doc, page, layout.colX[column], y, layout.colWidths[column] - kTableCellPad, text,
                   kTableTextSize, PdfAlign::right, face, color);
  else
    addText(*layout.doc, page, layout.colX[column] + kTableCellPad, y, text, kTableTextSize, face, color);
}

void drawTable(AppContext& app, PageFlow& flow, std::span<const TableColumn> columns,
               const std::vector<std::vector<std::string>>& rows, const std::vector<int32_t>& boldRows) {
  TableLayout layout = layoutTable(app, flow, columns);
  drawTableTitles(layout);
  for (size_t r = 0; r < rows.size(); ++r)
    drawTableRow(layout, rows[r], isBoldRow(boldRows, r) ? PdfFace::bold : PdfFace::regular);
  flow.y += 2;
}

}  // namespace mirsel
