/*
 * Starts printed pages with their header and places headings and field grids below it. The flow
 * carries the current page and the cursor y through all of this: startPage adds a page and draws
 * the header, which sets y to the top of the content, and each drawing step moves y down. Blocks
 * ask ensureRoom before they draw, and it starts a new page when the rest of the current one is
 * too short.
 */
#include "print/pageflow.h"

#include <algorithm>
#include <ctime>
#include <exception>
#include <string>

#include "base/fileio.h"
#include "base/calendar.h"
#include "base/text.h"
#include "base/utf8.h"
#include "codecs/bitmap.h"
#include "codecs/imageload.h"
#include "pdf/pdfimage.h"
#include "print/printstate.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

constexpr double kLogoBoxWidth = 34;
constexpr double kLogoBoxHeight = 16;
constexpr double kHeaderLineStep = 3.8;

std::string twoDigits(int32_t v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string currentDateText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return headerDateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
}

// The company's lines under its name: the address pieces, then the contact line.
std::vector<std::string> companyLines(const Settings& settings) {
  std::vector<std::string> lines;
  // Semicolons separate the address lines and blank pieces are dropped, so "A; ;B" gives two
  // lines.
  for (std::string_view piece : splitText(settings.companyAddress, ';')) {
    std::string_view trimmed = trimSpace(piece);
    if (!trimmed.empty()) lines.emplace_back(trimmed);
  }
  std::string contact;
  for (const std::string* part : {&settings.companyPhone, &settings.companyEmail, &settings.companyWeb}) {
    if (part->empty()) continue;
    // The dot goes only between parts that are present, so a missing phone or web entry leaves no
    // stray separator.
    if (!contact.empty()) contact += "   \u00b7   ";
    contact += *part;
  }
  if (!contact.empty()) lines.push_back(std::move(contact));
  return lines;
}

// A chosen logo that is not a regular file falls back to the program's icon. The icon's own
// existence is left for pageLogo to check.
std::string logoPath(const AppContext& app) {
  const std::string& chosen = app.settings.companyLogo;
  if (!chosen.empty() && isRegularFile(chosen)) return chosen;
  if (app.assetsDir.empty()) return {};
  return app.assetsDir + "/icon_128.png";
}

// Breaks a line too wide for the width between code points; every piece holds one at least.
void breakLongLine(const PdfDoc& doc, std::string_view line, double maxWidth, double size, PdfFace face,
                   std::vector<std::string>& out) {
  while (!line.empty() && pdfTextWidth(doc, line, size, face) > maxWidth) {
    // The first code point is taken without measuring. Every pass therefore shortens the line, and
    // the loop ends even when one character is wider than the width. With characters 4 wide and a
    // width of 10, "abcde" breaks into "ab", "cd" and "e".
    size_t end = static_cast<size_t>(decodeUtf8At(line, 0).length);
    while (end < line.size()) {
      size_t next = end + static_cast<size_t>(decodeUtf8At(line, end).length);
      if (pdfTextWidth(doc, line.substr(0, next), size, face) > maxWidth) break;
      end = next;
    }
    out.emplace_back(line.substr(0, end));
    line.remove_prefix(end);
  }
  if (!line.empty()) out.emplace_back(line);
}

}  // namespace

// Creates the print state on first use, so callers need not test for it.
PrintState& printOf(AppContext& app) {
  if (!app.print) app.print = std::make_shared<PrintState>();
  return *app.print;
}

std::string headerDateText(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute) {
  return std::to_string(day) + " " + std::string(monthName(month)) + " " + std::to_string(year) +
         "  " + twoDigits(hour) + ":" + twoDigits(minute);
}

// A project never saved goes by its job name, a saved one by its file name with the extension.
std::string projectName(const AppContext& app) {
  if (!app.document) return {};
  const std::string& path = app.document->path;
  if (path.empty()) return app.document->job.name;
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Fits a picture into the 34 by 16 box and keeps its proportions: 400 by 100 pixels fill the width
// and give 34 by 8.5, while 128 by 128 would be 34 high and is cut back to 16 by 16. The lower
// limits of 1 avoid a division by zero.
Vec2 logoBoxSize(int32_t width, int32_t height) {
  double h = height * kLogoBoxWidth / std::max(width, 1);
  if (h > kLogoBoxHeight) return {width * kLogoBoxHeight / std::max(height, 1), kLogoBoxHeight};
  return {kLogoBoxWidth, h};
}

PdfImagePtr pageLogo(AppContext& app) {
  std::string path = logoPath(app);
  if (path.empty() || !isRegularFile(path)) return nullptr;
  LogoCache& cache = printOf(app).logoCache;
  // One logo is kept. Comparing the path makes a newly chosen logo load at the next page.
  if (cache.image && cache.path == path) return cache.image;
  try {
    Image decoded = loadImage(path);
    std::vector<uint8_t> rgba = toRgba(decoded);
    PdfImagePtr image = newPdfImage(decoded->width, decoded->height,
                                    std::string_view(reinterpret_cast<const char*>(rgba.data()), rgba.size()));
    // The cache changes only after decoding has succeeded, so a failure leaves the earlier entry
    // whole.
    cache.path = std::move(path);
    cache.image = image;
    return image;
  } catch (const std::exception&) {
    // A header without the logo is better than no page; the next page tries the file again.
    return nullptr;
  }
}

// The flow must already hold its document and page size. The cursor needs no setting by the
// caller, as the header does that.
void startPage(AppContext& app, PageFlow& flow) {
  flow.page = addPage(*flow.doc, flow.pageWidth, flow.pageHeight);
  flow.pageNumber += 1;
  drawPageHeader(app, flow);
}

void drawPageHeader(AppContext& app, PageFlow& flow) {
  PdfDoc& doc = *flow.doc;
  double textX = kPageMargin;
  if (PdfImagePtr logo = pageLogo(app)) {
    Vec2 box = logoBoxSize(logo->width, logo->height);
    addImage(doc, flow.page, logo, kPageMargin, kPageMargin, box.x, box.y);
    textX = kPageMargin + box.x + 5;
  }
  const Settings& settings = app.settings;
  // Without a company name the smaller lines move up into its place.
  double lineY = 19.5;
  if (!settings.companyName.empty()) {
    addText(doc, flow.page, textX, 19.5, settings.companyName, 14, PdfFace::bold, inkColor);
    lineY = 25.5;
  }
  for (const std::string& line : companyLines(settings)) {
    addText(doc, flow.page, textX, lineY, line, 8, PdfFace::regular, mutedColor);
    lineY += kHeaderLineStep;
  }

  double boxX = flow.pageWidth / 2;
  double boxWidth = flow.pageWidth / 2 - kPageMargin;
  addTextAligned(doc, flow.page, boxX, 21, boxWidth, flow.title, 18, PdfAlign::right, PdfFace::bold, inkColor);
  std::string dateLine = flow.dateLine.empty() ? currentDateText() : flow.dateLine;
  addTextAligned(doc, flow.page, boxX, 26.5, boxWidth, dateLine, 8.5, PdfAlign::right, PdfFace::regular, mutedColor);
  // A reference line set by the caller wins; otherwise it is made from the project's name and, if
  // there is one, the sheet label.
  std::string refLine = flow.refLine;
  if (refLine.empty()) {
    refLine = projectName(app);
    if (!flow.sheetLabel.empty()) refLine += "  \u00b7  " + flow.sheetLabel;
  }
  addTextAligned(doc, flow.page, boxX, 31.5, boxWidth, refLine, 9, PdfAlign::right, PdfFace::regular, inkColor);

  addLine(doc, flow.page, kPageMargin, kHeaderRuleY, flow.pageWidth - kPageMargin, kHeaderRuleY, 0.4, accentColor,
          false);
  // Content begins at a fixed height, whatever the number of company lines, so all pages of a flow
  // start alike.
  flow.y = kContentTop;
}

// A block that ends exactly at the limit still stays. At most one page is started, however great
// the height asked for.
void ensureRoom(AppContext& app, PageFlow& flow, double height) {
  if (flow.y + height > flow.pageHeight - kPageBottomRoom) startPage(app, flow);
}

void drawHeading(AppContext& app, PageFlow& flow, std::string_view text) {
  // The heading itself moves the cursor by 10.5 mm; asking for 12 leaves a little room beneath it.
  ensureRoom(app, flow, 12);
  flow.y += 4;
  addText(*flow.doc, flow.page, kPageMargin, flow.y, text, 11, PdfFace::bold, accentColor);
  flow.y += 1.5;
  addLine(*flow.doc, flow.page, kPageMargin, flow.y, flow.pageWidth - kPageMargin, flow.y, 0.25, ruleColor, false);
  flow.y += 5;
}

// Wraps first, then splits by characters what is still too wide, such as a long file name. Empty
// lines are dropped, yet the result holds at least one string, so a blank value still takes up a
// row.
std::vector<std::string> wrapToWidth(const PdfDoc& doc, std::string_view text, double maxWidth, double size,
                                     PdfFace face) {
  std::vector<std::string> lines;
  for (const std::string& line : pdfWrapText(doc, text, maxWidth, size, face)) {
    if (line.empty()) continue;
    breakLongLine(doc, line, maxWidth, size, face, lines);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

void drawFieldGrid(AppContext& app, PageFlow& flow, const std::vector<FieldItem>& items, int32_t columns) {
  columns = std::max(columns, 1);
  const int32_t n = static_cast<int32_t>(items.size());
  // Items fill column by column, with the row count rounded up: 7 items in 3 columns give 3 rows
  // and columns of 3, 3 and 1. Without items this is 0, but the loops that divide by it do not
  // run.
  const int32_t rows = (n + columns - 1) / columns;
  const double columnWidth = (flow.pageWidth - 2 * kPageMargin) / columns;
  std::vector<std::vector<std::string>> values;
  std::vector<double> columnHeight(static_cast<size_t>(columns), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    // Values start 34 mm into the column; wrapping at 38 mm less than its width keeps 4 mm free
    // before the next.
    values.push_back(wrapToWidth(*flow.doc, items[size_t(i)].value, columnWidth - 38, 9, PdfFace::bold));
    // The first line of a value counts 5.2 mm and each further one 4.2, so three lines take 13.6.
    // The drawing loop advances by the same sum and must be changed with it.
    columnHeight[size_t(i / rows)] += (double(std::max<size_t>(values.back().size(), 1)) - 1) * 4.2 + 5.2;
  }
  // The tallest column sets the height, and the room is claimed before anything is drawn, so the
  // grid is not split by a page break.
  double height = *std::max_element(columnHeight.begin(), columnHeight.end()) + 2;
  ensureRoom(app, flow, height);

  std::vector<double> offset(static_cast<size_t>(columns), 0.0);
  for (int32_t i = 0; i < n; ++i) {
    int32_t column = i / rows;
    double& c = offset[size_t(column)];
    double x = kPageMargin + column * columnWidth;
    addText(*flow.doc, flow.page, x, flow.y + c, items[size_t(i)].label, 8.5, PdfFace::regular, mutedColor);
    const std::vector<std::string>& lines = values[size_t(i)];
    for (size_t k = 0; k < lines.size(); ++k)
      addText(*flow.doc, flow.page, x + 34, flow.y + c + double(k) * 4.2, lines[k], 9, PdfFace::bold, inkColor);
    c += (double(std::max<size_t>(lines.size(), 1)) - 1) * 4.2 + 5.2;
  }
  flow.y += height;
}

}  // namespace mirsel
