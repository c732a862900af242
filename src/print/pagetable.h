// The general table of the quote pages: a band of column titles, then one row per entry with each
// cell wrapped inside its column and a thin rule under it. A row is never split: when it does not
// fit, the table goes on on a new page under the same column titles.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdfdoc.h"

namespace mirsel {

struct AppContext;
struct PageFlow;

struct TableColumn {
  std::string columnTitle;
  double width = 0;           // mm; 0 or less: the column takes the rest of the table's width
  bool rightAligned = false;  // text ends 1.5 mm before the right edge, else starts 1.5 mm after the left
};

// One table while it is drawn.
struct TableLayout {
  AppContext* app = nullptr;
  PageFlow* flow = nullptr;
  PdfDocPtr doc;
  double tableWidth = 0;
  std::vector<TableColumn> columns;
  std::vector<double> colX;
  std::vector<double> colWidths;
};

// Cell k of a row belongs to column k: missing cells are empty, extra ones are not drawn. Rows whose
// index is listed in boldRows are drawn in the bold face. The cursor ends 2 mm below the last rule.
void drawTable(AppContext& app, PageFlow& flow, std::span<const TableColumn> columns,
               const std::vector<std::vector<std::string>>& rows, const std::vector<int32_t>& boldRows);
// The title band at the cursor; the cursor moves below it.
void drawTableTitles(TableLayout& layout);
// One line of one cell, or a column title, at baseline y, 8.5 pt.
void drawTableCell(size_t column, std::string_view text, double y, PdfFace face, PdfColor color,
                   const TableLayout& layout);

}  // namespace mirsel
