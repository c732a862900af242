/*
 * Builds the printable PDF of the whole project, keeps it in the print state and saves it to disk.
 * buildSheets walks the printed sheet sides through a single PageFlow, adds the project notes and
 * stamps the footers last, once the page count is final. rebuildSheets stores the result and opens
 * its dialog, while saveSheetsPdf writes the stored document and builds one only when there is
 * none.
 */
#include "print/sheetdoc.h"

#include <exception>

#include "base/fileio.h"
#include "base/text.h"
#include "base/version.h"
#include "document/sheets.h"
#include "gpu/glyphatlas.h"
#include "pdf/pdfwriter.h"
#include "print/notespages.h"
#include "print/pageflow.h"
#include "print/printstate.h"
#include "print/setupsheet.h"
#include "print/toolsheet.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "ui/dialogs.h"

namespace mirsel {

namespace {

FontPtr sheetFont(AppContext& app, int style) {
  std::shared_ptr<GlyphAtlas> atlas = uiFont(app, style);
  return atlas ? atlas->font : nullptr;
}

// The company name goes in as the author, with the program's name in its place when it is empty.
PdfDocPtr newSheetsDoc(AppContext& app) {
  PdfDocPtr doc = newPdfDoc(sheetFont(app, 0), sheetFont(app, 1));
  doc->italicFont = sheetFont(app, 2);
  doc->boldItalicFont = sheetFont(app, 3);
  doc->monoFont = sheetFont(app, 4);
  doc->title = sheetsBaseName(app) + " - setup sheet";
  doc->author = app.settings.companyName.empty() ? "Mirsel" : app.settings.companyName;
  doc->subject = "CNC setup and tool sheets";
  return doc;
}

// Notes of nothing but white space count as none, so they get no page of their own.
bool holdsText(const std::string& text) { return !trimSpace(text).empty(); }

// The toolpaths are fetched once, so the setup sheet and the tool sheet show the same list.
// Finding a sheet's last side relies on its sides being adjacent in pairs: for sheets 0, 0, 1 the
// notes follow the second and the third entry.
void drawSheetSide(AppContext& app, PageFlow& flow, const SheetOptions& options, const std::vector<SheetSide>& pairs,
                   size_t index) {
  const SheetSide& pair = pairs[index];
  std::vector<Toolpath> toolpaths = sheetToolpaths(app, pair.sheet, pair.side);
  flow.sheetLabel = sheetSideLabel(app, pair.sheet, pair.side);
  if (options.setupSheet) drawSetupSheet(app, flow, pair.sheet, pair.side, toolpaths);
  if (options.toolSheet) {
    flow.title = "Tool Sheet";
    startPage(app, flow);
    drawHeading(app, flow, "Tools used by this job");
    drawToolSheet(app, flow, toolpaths);
  }
  // A double-sided sheet prints its notes once, after its last side.
  bool lastOfSheet = index + 1 == pairs.size() || pairs[index + 1].sheet != pair.sheet;
  std::string notes = sheetNotesAt(*app.document, pair.sheet);
  if (options.includeNotes && lastOfSheet && holdsText(notes)) {
    flow.title = "Sheet Notes";
    // The notes belong to the sheet and not to a side, so the label drops the side. The next call
    // sets it again.
    flow.sheetLabel = sheetName(*app.document, pair.sheet);
    startPage(app, flow);
    drawNotesPages(app, flow, notes);
  }
}

std::string fileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Call it after the last page is added, since the count is taken once here. Every page is given
// the flow's size, so the document must not mix page sizes.
void drawPageFooters(AppContext& app, const PageFlow& flow, const std::string& footer) {
  const int32_t count = static_cast<int32_t>(flow.doc->pages.size());
  for (int32_t i = 0; i < count; ++i) {
    PageFlow page;
    page.doc = flow.doc;
    page.page = i;
    page.pageNumber = i + 1;
    page.pageWidth = flow.pageWidth;
    page.pageHeight = flow.pageHeight;
    drawPageFooter(app, page, count, footer);
  }
}

// Millimetres: paper 1 is US Letter and any other value A4. Landscape swaps the sides, so A4
// becomes 297 x 210.
Vec2 sheetPageSize(int32_t paper, bool landscape) {
  Vec2 size = paper == 1 ? Vec2{215.9, 279.4} : Vec2{210, 297};
  return landscape ? Vec2{size.y, size.x} : size;
}

// Only the last extension goes: "/jobs/sign.v2.abc" gives "sign.v2". A name whose only dot comes
// first, such as ".abc", is kept whole. An unsaved project uses its job name.
std::string sheetsBaseName(const AppContext& app) {
  if (!app.document) return {};
  const std::string& path = app.document->path;
  if (path.empty()) return app.document->job.name;
  std::string name = fileNameOf(path);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

PdfDocPtr buildSheets(AppContext& app) {
  if (!app.document) app.document = makeDocument();
  SheetOptions options = printOf(app).sheetOptions;
  PageFlow flow;
  flow.doc = newSheetsDoc(app);
  Vec2 size = sheetPageSize(app.settings.sheetPaper, app.settings.sheetLandscape);
  flow.pageWidth = size.x;
  flow.pageHeight = size.y;
  std::vector<SheetSide> pairs = printedSheetSides(app);
  for (size_t i = 0; i < pairs.size(); ++i) drawSheetSide(app, flow, options, pairs, i);
  // The project notes belong to no sheet, so the last side's label must not stay on their pages.
  flow.sheetLabel.clear();
  if (options.includeNotes && holdsText(app.document->notes)) {
    flow.title = "Project Notes";
    startPage(app, flow);
    drawNotesPages(app, flow, app.document->notes);
  }
  // With no sides to print, or every option off, nothing has been drawn yet; one page is started
  // so that the document is never empty.
  if (flow.doc->pages.empty()) {
    flow.title = "Setup Sheet";
    startPage(app, flow);
  }
  drawPageFooters(app, flow, app.settings.sheetFooter);
  return flow.doc;
}

// The document is built before the print state is touched, so a build that throws leaves the
// previous pages and dialog as they were.
void rebuildSheets(AppContext& app) {
  PdfDocPtr doc = buildSheets(app);
  PrintState& print = printOf(app);
  print.sheetsDoc = std::move(doc);
  if (!print.sheetsDialog) print.sheetsDialog = std::make_shared<DialogState>();
  print.sheetsDialog->open = true;
  print.sheetsDialog->placed = false;
  print.showSheetPages = false;
}

// A stored document is written as it was last built, without picking up later edits. Building,
// rendering and writing all sit inside the try, so a standard exception from them ends as a status
// message.
void saveSheetsPdf(AppContext& app, const std::string& path) {
  PrintState& print = printOf(app);
  try {
    if (!print.sheetsDoc) print.sheetsDoc = buildSheets(app);
    const PdfDoc& doc = *print.sheetsDoc;
    writeFileReplacing(path, renderPdf(doc));
    setStatus(app, "Saved " + fileNameOf(path) + " (" + std::to_string(doc.pages.size()) + " page(s))");
  } catch (const std::exception& e) {
    setStatus(app, std::string("PDF failed: ") + e.what());
  }
}

// y runs down the page: on a 297 high page the text sits at 285 and the rule at 281. The three
// texts share that line, at the left, centre and right.
void drawPageFooter(AppContext& app, PageFlow& flow, int32_t pageCount, const std::string& footer) {
  (void)app;
  PdfDoc& doc = *flow.doc;
  double w = flow.pageWidth, y = flow.pageHeight - 12;
  double box = w - 2 * kPageMargin;
  addLine(doc, flow.page, kPageMargin, y - 4, w - kPageMargin, y - 4, 0.2, ruleColor, false);
  if (!footer.empty()) addText(doc, flow.page, kPageMargin, y, footer, 8, PdfFace::regular, mutedColor);
  addTextAligned(doc, flow.page, kPageMargin, y, box,
                 "Page " + std::to_string(flow.pageNumber) + " of " + std::to_string(pageCount), 8, PdfAlign::center,
                 PdfFace::regular, mutedColor);
  addTextAligned(doc, flow.page, kPageMargin, y, box, std::string("Mirsel ") + kProgramVersion, 8, PdfAlign::right, PdfFace::regular, mutedColor);
}

}  // namespace mirsel
