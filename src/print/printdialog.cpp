/*
 * Carries a print from the choices in the dialog to the sending of the file, with everything kept
 * in the one PrintRequest of the printing state. Opening records the kind and page count and lists
 * the printers; each frame then draws the form straight onto the request. The Print button copies
 * the choices into the job's printer and options and starts printing. Sheets and quotes are
 * written and sent within that call, while the manual waits for the help's builder and is finished
 * by the per-frame poll. The busy flag spans both ways and keeps a second job from starting.
 */
#include "print/printdialog.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/fileio.h"
#include "help/helpstate.h"
#include "pdf/pdfwriter.h"
#include "print/cups.h"
#include "print/printjobs.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

constexpr double kPrintLabelWidth = 90;

// Made on first use, so the pointer is null until the dialog is first opened and other readers
// test it.
std::shared_ptr<DialogState>& printWindowOf(PrintRequest& request) {
  if (!request.printDialogWindow) request.printDialogWindow = std::make_shared<DialogState>();
  return request.printDialogWindow;
}

// The index of the last printer of the name, else 0.
int32_t printerIndexOf(const std::vector<PrinterInfo>& printers, const std::string& name) {
  int32_t index = 0;
  for (size_t i = 0; i < printers.size(); ++i)
    if (printers[i].name == name) index = int32_t(i);
  return index;
}

// With 3 printers a stale index 5 becomes 2. An empty list gives 0, which is no valid index, so
// callers rule out the empty list before they use the result.
void clampPrinter(PrintRequest& request) {
  const int32_t last = std::max(int32_t(request.printers.size()) - 1, 0);
  request.selectedPrinter = std::clamp(request.selectedPrinter, int32_t(0), last);
}

// The page list in force, checked: the typed list only while "Pages" is chosen.
PageRangeResult pagesInForce(const PrintRequest& request) {
  // Text left in the field is not parsed while all pages are chosen, so a bad list there does not
  // matter.
  return parsePageRanges(request.pageMode == PageMode::pages ? request.pagesText : std::string(), request.pageCount);
}

// Sizes are in millimetres, with 1 mm of tolerance on each side.
bool nearLetter(double w, double h) {
  return std::abs(w - 215.9) <= 1 && std::abs(h - 279.4) <= 1;
}

// The CUPS options of the job, in the order they are sent.
PrintOptions jobOptionsOf(AppContext& app, const PrintRequest& request, const std::string& ranges) {
  PrintOptions options;
  options.emplace_back("copies", request.copies < 2 ? "1" : std::to_string(request.copies));
  options.emplace_back("sides", request.bothSides ? "two-sided-long-edge" : "one-sided");
  if (!ranges.empty()) options.emplace_back("page-ranges", ranges);
  const PdfDocPtr doc = printDocOf(app, request.kind);
  // A Letter page goes out as Letter whichever way round it stands.
  if (doc && !doc->pages.empty()) {
    const PdfPage& first = doc->pages[0];
    // A landscape page of 279.4 x 215.9 fails the first test by 63.5 mm and passes the second with
    // its sides swapped. Only the first page decides for the whole job.
    const bool letter = nearLetter(first.width, first.height) || nearLetter(first.height, first.width);
    options.emplace_back("media", letter ? "Letter" : "A4");
  }
  if (request.copies > 1) options.emplace_back("collate", "true");
  return options;
}

void printerChoice(UiContext& ui, PrintRequest& request, double s) {
  if (request.printers.empty()) {
    label(ui, "No printers found", 0, 0, TextTone::normal, true);
    paragraph(ui,
              loadCups() ? "Add a printer in the system's printer settings, then click Refresh."
                         : "The printing system (CUPS) is not installed. Save PDF... keeps the pages to print elsewhere.",
              TextTone::muted);
    return;
  }
  std::vector<std::string> labels;
  for (const PrinterInfo& p : request.printers) labels.push_back(printerLabel(p) + (p.isDefault ? " (default)" : ""));
  comboRow(ui, "Printer", request.selectedPrinter, labels, kPrintLabelWidth * s);
  // The list may have become shorter since the index was set, so it is brought into range before
  // it picks the location.
  clampPrinter(request);
  const std::string& location = request.printers[size_t(request.selectedPrinter)].location;
  if (!location.empty()) label(ui, location, 0, 0, TextTone::muted);
}

void pageChoice(UiContext& ui, PrintRequest& request, double s) {
  beginRow(ui, rowHeight(ui), {kPrintLabelWidth * s, 80 * s});
  label(ui, "Copies");
  intField(ui, "printcopies", request.copies, 1, 999);
  endRow(ui);
  // The radio buttons work on a plain integer, so the mode is copied out here and written back
  // once the row is done.
  int32_t mode = int32_t(request.pageMode);
  radioButton(ui, "All pages (" + std::to_string(request.pageCount) + ")", mode, PageMode::all);
  beginRow(ui, rowHeight(ui), {kPrintLabelWidth * s, -1});
  radioButton(ui, "Pages", mode, PageMode::pages);
  const Rect field = nextRect(ui, rowHeight(ui), 0);
  const TextInputResult typed = textInput(ui, widgetId(ui, "printpages"), request.pagesText, field, "1-3, 5",
                                          PageMode(mode) == PageMode::all, false, "", false);
  endRow(ui);
  // The field may still hold the focus from before: typing there means the typed pages count.
  if (typed == TextInputResult::committed || typed == TextInputResult::submitted) mode = int32_t(PageMode::pages);
  // Written back before the check below, so the hint already follows a choice made in this frame.
  request.pageMode = PageMode(mode);
  if (!pagesInForce(request).ok)
    label(ui, "Pages from 1 to " + std::to_string(request.pageCount) + ", like 1-3, 5", 0, 0, TextTone::muted);
  checkbox(ui, "Print on both sides", request.bothSides);
}

void printFooter(AppContext& app, PrintRequest& request, DialogState& window, double s) {
  UiContext& ui = *app.ui;
  dialogFooter(ui, window.footerHeight);
  beginRow(ui, rowHeight(ui), {kPrintLabelWidth * s, -1, kPrintLabelWidth * s, kPrintLabelWidth * s});
  if (button(ui, "Refresh", ButtonKind::normal, Icon::reset)) {
    // The choice is carried over by name because positions can shift in the new list; a printer
    // that is gone falls back to the first one.
    std::string remembered;
    if (!request.printers.empty()) {
      clampPrinter(request);
      remembered = request.printers[size_t(request.selectedPrinter)].name;
    }
    request.printers = listPrinters();
    request.selectedPrinter = printerIndexOf(request.printers, remembered);
  }
  // Fills the second of the four columns, which puts Print and Cancel in the last two.
  label(ui, "");
  // The same conditions that confirmPrint tests again, so a disabled button and a refused job
  // agree.
  const bool cannot = request.printers.empty() || !pagesInForce(request).ok || request.busy;
  const bool print = button(ui, "Print", ButtonKind::primary, Icon::print, 0, cannot);
  const bool cancel = button(ui, "Cancel");
  endRow(ui);
  if (cancel) window.open = false;
  if (print) confirmPrint(app);
}

// Writes the kind's document to the temporary file and sends it; true when there was one.
void sendDocument(AppContext& app, PrintKind kind) {
  const PdfDocPtr doc = printDocOf(app, kind);
  if (!doc) return;
  const std::string path = tempPrintPath();
  writeFileReplacing(path, renderPdf(*doc));
  sendPdfToPrinter(app, path);
}

}  // namespace

std::string printDialogTitle(AppContext& app, PrintKind kind) {
  if (kind == PrintKind::sheets) return "Print Sheets";
  if (kind == PrintKind::manual) return "Print Manual";
  const PdfDocPtr& quote = printOf(app).quoteWindow.quoteDoc;
  return quote && quote->subject == "Invoice" ? "Print Invoice" : "Print Quote";
}

// Null while the kind's document has not been built; callers must test for it.
PdfDocPtr printDocOf(AppContext& app, PrintKind kind) {
  switch (kind) {
    case PrintKind::sheets: return printOf(app).sheetsDoc;
    case PrintKind::manual: return helpOf(app).manualPages;
    case PrintKind::quote: return printOf(app).quoteWindow.quoteDoc;
  }
  return nullptr;
}

// The document passed in is read only for its page count, and the job later fetches its own
// through printDocOf, so pass that same one. Refusing while busy matters because a waiting manual
// job still reads the kind from this request for its title.
void openPrintDialog(AppContext& app, PrintKind kind, const PdfDocPtr& doc) {
  PrintRequest& request = printOf(app).request;
  if (request.busy || !doc || doc->pages.empty()) return;
  request.kind = kind;
  request.pageCount = int32_t(doc->pages.size());
  refreshPrinters(app);
}

void refreshPrinters(AppContext& app) {
  PrintRequest& request = printOf(app).request;
  request.printers = listPrinters();
  request.selectedPrinter = printerIndexOf(request.printers, request.printerName);
  if (request.copies < 1) request.copies = 1;
  // A list typed for an earlier document is no longer in force, though its text stays in the
  // field; copies and both sides are kept too.
  request.pageMode = PageMode::all;
  DialogState& window = *printWindowOf(request);
  window.open = true;
  window.placed = false;
  window.moved = false;
  window.fitted = false;
}

bool printDialogOpen(AppContext& app) {
  const std::shared_ptr<DialogState>& window = printOf(app).request.printDialogWindow;
  return window && window->open;
}

void printDialog(AppContext& app) {
  PrintRequest& request = printOf(app).request;
  if (!printDialogOpen(app) || !app.ui) return;
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // A copy of the pointer keeps the window state alive until the frame is drawn.
  const std::shared_ptr<DialogState> window = request.printDialogWindow;
  // One row plus spacing above and below, set only once: a row of 30 with spacing 8 at scale 1.5
  // gives 54.
  if (window->footerHeight <= 0) window->footerHeight = rowHeight(ui) + 2 * ui.theme.spacing * s;
  if (!beginDialog(ui, "print", printDialogTitle(app, request.kind), window, 440 * s, 270 * s, kStandardDialog))
    return;
  ui.contextLabel = "print";
  printerChoice(ui, request, s);
  pageChoice(ui, request, s);
  printFooter(app, request, *window, s);
  endDialog(ui);
}

void confirmPrint(AppContext& app) {
  PrintRequest& request = printOf(app).request;
  if (request.printers.empty() || request.busy) return;
  const PageRangeResult pages = pagesInForce(request);
  if (!pages.ok) return;
  clampPrinter(request);
  request.printerName = request.printers[size_t(request.selectedPrinter)].name;
  // Printer and options are fixed here because the manual is sent in a later frame, when the
  // dialog's choices may have changed.
  request.jobPrinter = request.printerName;
  request.jobOptions = jobOptionsOf(app, request, pages.ranges);
  if (request.printDialogWindow) request.printDialogWindow->open = false;
  startPrint(app);
}

void startPrint(AppContext& app) {
  PrintRequest& request = printOf(app).request;
  request.busy = true;
  try {
    if (request.kind == PrintKind::manual) {
      // The help's manual builder writes the file; pollPrint sends it once it is there.
      HelpState& help = helpOf(app);
      // Making the path can throw, so it comes before the request is raised; on failure the
      // builder is never asked and busy is cleared below.
      help.printPdfPath = tempPrintPath();
      help.printPdfReady = false;
      help.printPdfError.clear();
      // Raised after the old answer is cleared, so pollPrint cannot take the last job's result for
      // this one. The return then leaves busy set until pollPrint is done.
      help.printPdfRequest = true;
      setStatus(app, "Preparing the manual for the printer...");
      return;
    }
    sendDocument(app, request.kind);
  } catch (const std::exception& e) {
    setStatus(app, std::string("Printing failed: ") + e.what());
  }
  request.busy = false;
}

void pollPrint(AppContext& app) {
  HelpState& help = helpOf(app);
  // An empty path means no manual job; a path with neither the ready flag nor an error means the
  // builder is still at work.
  if (help.printPdfPath.empty() || (!help.printPdfReady && help.printPdfError.empty())) return;
  const std::string path = std::move(help.printPdfPath);
  // A moved-from string has no guaranteed content, and a leftover path would look like a waiting
  // job.
  help.printPdfPath.clear();
  if (help.printPdfError.empty()) {
    try {
      sendPdfToPrinter(app, path);
    } catch (const std::exception& e) {
      setStatus(app, std::string("Printing failed: ") + e.what());
    }
  } else {
    setStatus(app, "Printing failed: " + help.printPdfError);
  }
  help.printPdfReady = false;
  help.printPdfError.clear();
  // Reached after success and failure alike, which lets the next job start.
  printOf(app).request.busy = false;
}

bool isPrinting(AppContext& app) { return printOf(app).request.busy; }

std::string printHint(AppContext&) { return {}; }

std::pair<double, double> manualPageSize(AppContext& app) {
  if (app.settings.sheetPaper == 1) return {215.9, 279.4};
  return {210, 297};
}

std::pair<double, double> sheetPageSize(AppContext& app) {
  // The literals are doubles so that both arms are pairs of the same type. A4 in landscape comes
  // out as 297 x 210.
  std::pair<double, double> size = app.settings.sheetPaper == 1 ? std::pair{215.9, 279.4} : std::pair{210.0, 297.0};
  if (app.settings.sheetLandscape) std::swap(size.first, size.second);
  return size;
}

}  // namespace mirsel
