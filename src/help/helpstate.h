// What the help keeps in the application context: the manual once loaded, the page being read with
// its history, the page view's scroll requests, and the manual's preview, save and print jobs that
// run on the manual builder's thread. The builder sits above the help, so the help reaches it
// through a table of functions that the builder fills when the program starts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "help/helpbook.h"
#include "state/appcontext.h"

namespace mirsel {

struct PdfDoc;
struct DialogState;
struct Rect;

enum ManualKind : uint8_t { mkHelpBook = 0, mkManual = 1 };

// A job for the manual builder; copied whole into its queue.
struct ManualRequest {
  uint8_t kind = mkHelpBook;
  // File bytes of the regular, bold, italic, bold italic and monospaced faces; empty for none.
  std::array<std::string, 5> fonts;
  std::array<double, 2> paper{0, 0};  // width, height in mm
  std::string logo;                   // path of the title page's picture; empty for none
  std::string version;
  std::string outputPath;  // empty: keep the pages in memory (a preview)
  int32_t number = 0;      // a preview's number, handed back unchanged
};

// What the builder hands back for each finished job.
struct ManualResult {
  uint8_t kind = mkHelpBook;
  std::string error;  // empty on success
  HelpBookRef book;   // a load's manual
  std::shared_ptr<PdfDoc> pages;  // a preview's pages
  std::string path;               // the request's outputPath
  int32_t pageCount = 0;
  int32_t number = 0;
};

// The job running (or last run): its kind, and chapters laid out of all.
struct ManualProgress {
  uint8_t kind = mkHelpBook;
  int32_t done = 0;
  int32_t total = 0;
};

// The builder's side, filled at start-up by the module that runs it; empty until then. Without a
// builder the help loads its manual on the main thread and posts nothing.
struct ManualBuilderHooks {
  std::function<void(const ManualRequest&)> submit;
  std::function<std::vector<ManualResult>()> takeResults;
  std::function<ManualProgress()> progress;
  std::function<bool()> busy;  // a job queued or running
  // The Print Manual window's page preview: page `page` into the screen rectangle at `scale` pixels
  // per mm; the file chooser asked where to save the manual (its answer comes to saveManualPdf);
  // and the print dialog, opened for the manual's pages.
  std::function<void(AppContext&, const PdfDoc&, int32_t page, const Rect& rect, double scale)> drawPage;
  std::function<void(AppContext&)> chooseManualPdfPath;
  std::function<void(AppContext&)> openPrintDialog;
};
ManualBuilderHooks& manualBuilderHooks();

struct HelpState {
  HelpBookRef helpBook;  // null until loaded
  bool helpLoadRequested = false;
  int32_t helpPage = 0;
  double helpScroll = 0.0;
  int32_t helpScrollTo = -1;  // a page whose heading the view scrolls to when next drawn
  int32_t pendingTopic = -1;
  std::string pendingAnchor;
  std::vector<int32_t> backStack, forwardStack;
  int32_t pageChangeCount = 0;
  std::vector<std::string> highlightTerms;

  // The manual as pages: the last preview, and the jobs awaited.
  std::shared_ptr<PdfDoc> manualPages;
  bool manualBuildPending = false;
  bool pdfSavePending = false;
  // The print flow's file of the manual: set with printPdfRequest by the print dialog, which
  // prints the file once printPdfReady is set, or reports printPdfError.
  std::string printPdfPath;
  bool printPdfRequest = false;
  bool printPdfReady = false;
  std::string printPdfError;

  // The Print Manual window, and its preview zoom in screen pixels per mm (0 fits the width).
  std::shared_ptr<DialogState> manualWindow;
  double manualZoom = 0;
};

// The context's help record, made on first use.
HelpState& helpOf(AppContext& app);

// The number of the newest preview; every preview build takes the next one.
int32_t& manualRequestCount();

// A request to lay the manual out with the interface's fonts, the chosen paper, the program's icon
// and version; outputPath empty for a preview, whose number the caller sets.
ManualRequest manualRequestFor(const AppContext& app, const std::string& outputPath);

// Posts a load of the manual unless one is loaded or asked for.
void requestHelpLoad(AppContext& app);
// Every navigation to a help page: a page outside the book is ignored; with pushHistory a move to
// another page keeps the one left on the back stack and forgets the forward one.
void goToHelpPage(AppContext& app, int32_t page, bool pushHistory);
// The manual, loaded first when needed (blocks; builds it on this thread when nothing is coming).
HelpBookRef waitForHelpBook(AppContext& app);
// Takes a loaded manual into use and opens the page or id asked for before it came.
void installHelpBook(AppContext& app, const HelpBookRef& book);
// Once per frame: posts the print flow's job and collects the builder's finished jobs.
void pollManualResults(AppContext& app);
// Collects results until no manual work is pending or maxSeconds have passed.
void waitForManualWork(AppContext& app, double maxSeconds);
// The print flow's file of the manual is asked for and not yet written or failed.
bool printPdfPending(AppContext& app);

}  // namespace mirsel
