// The layout kit every sheet and quote page is built with: a cursor running down the pages of one
// document, the company header at the top of each page, the page-break rule, headings, wrapping
// to a width and a grid of labelled fields. Millimetres from the top-left corner, y down; a
// text's y is its baseline; text sizes in points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/pdfdoc.h"

namespace mirsel {

struct AppContext;

inline constexpr PdfColor inkColor{0.12, 0.13, 0.15};
inline constexpr PdfColor mutedColor{0.42, 0.45, 0.5};
inline constexpr PdfColor accentColor{0.18, 0.5, 0.88};
inline constexpr PdfColor ruleColor{0.72, 0.75, 0.79};
inline constexpr PdfColor bandColor{0.94, 0.95, 0.97};

// The page frame: side margins, the header rule, the first content line, and the room kept at the
// bottom for the margin and the footer.
inline constexpr double kPageMargin = 14;
inline constexpr double kHeaderRuleY = 36;
inline constexpr double kContentTop = 42;
inline constexpr double kPageBottomRoom = 24;

struct PageFlow {
  PdfDocPtr doc;
  int32_t page = -1;  // -1 until the first page is started
  double y = 0;
  double pageWidth = 0;
  double pageHeight = 0;
  std::string title;
  std::string sheetLabel;
  int32_t pageNumber = 0;  // 1-based; 0 before the first page
  std::string dateLine;    // empty: the current date and time
  std::string refLine;     // empty: the project name, and the sheet label when there is one
};

using PageFlowPtr = std::shared_ptr<PageFlow>;

struct FieldItem {
  std::string label;
  std::string value;
};

void startPage(AppContext& app, PageFlow& flow);
void drawPageHeader(AppContext& app, PageFlow& flow);
// The header's logo, or null; a file that cannot be read leaves the cache alone and is tried again.
PdfImagePtr pageLogo(AppContext& app);
// The logo's size on the page: fitted into 34 × 16 mm keeping its proportions.
Vec2 logoBoxSize(int32_t width, int32_t height);
void ensureRoom(AppContext& app, PageFlow& flow, double height);
void drawHeading(AppContext& app, PageFlow& flow, std::string_view text);
// Never empty; a word wider than the width is broken between code points.
std::vector<std::string> wrapToWidth(const PdfDoc& doc, std::string_view text, double maxWidth, double size,
                                     PdfFace face);
// Items fill the columns top to bottom, column by column; columns is at least 1.
void drawFieldGrid(AppContext& app, PageFlow& flow, const std::vector<FieldItem>& items, int32_t columns);

// "5 March 2026  14:07" for a local time, as the header writes the current time.
std::string headerDateText(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute);
// The last component of the project file's path, or the job's name before the first save.
std::string projectName(const AppContext& app);

}  // namespace mirsel
