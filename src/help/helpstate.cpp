/*
 * Connects the application to a manual builder that is reached through hooks: requests are posted
 * to it, and finished results are collected and carried into HelpState. pollManualResults takes
 * the results, and takeManualResult sorts them into a loaded book, a print, a saved PDF or a
 * preview. HelpState records what is still awaited, and a poll with nothing awaited leaves the
 * results untaken. The waiting functions repeat that poll with short sleeps, and waitForHelpBook
 * loads the book on the calling thread when an idle builder does not deliver it.
 */
#include "help/helpstate.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/fileio.h"
#include "base/version.h"
#include "gpu/glyphatlas.h"
#include "state/dock.h"
#include "state/settings.h"
#include "ui/dialogs.h"

namespace mirsel {

ViewImageCache::~ViewImageCache() {
  for (auto& [key, entry] : entries) {
    if (!entry.texture) continue;
    try {
      gpuDestroyTexture(entry.texture);
    } catch (...) {
      // The backend that made the texture is gone, and its context with it: nothing is left to free.
    }
  }
}

namespace {

// A load whose result the builder never delivers (a builder that lost it, or none at all) must not
// hang the caller: after this many passes with the builder idle the manual is built here.
constexpr int kIdlePassesBeforeLocalLoad = 3;

std::string uiFontBytes(const AppContext& app, size_t face) {
  const std::shared_ptr<GlyphAtlas>& atlas = app.uiFonts[face];
  if (!atlas || !atlas->font || !atlas->font->bytes) return {};
  return *atlas->font->bytes;
}

// A face the program carries beside its interface fonts; none when the file is missing.
std::string assetFontBytes(const AppContext& app, const std::string& name) {
  const std::string path = app.assetsDir + "/fonts/" + name;
  if (!isRegularFile(path)) return {};
  try {
    return readFileBytes(path);
  } catch (const std::exception&) {
    return {};
  }
}

void askRedraw(AppContext& app) {
  app.redrawRequested = true;
}

bool builderPresent() {
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  return hooks.submit && hooks.takeResults && hooks.busy;
}

bool builderBusy() {
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  return hooks.busy && hooks.busy();
}

double waitNow() {
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  if (hooks.waitClock) return hooks.waitClock();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void waitSleep(double seconds) {
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  if (hooks.waitSleep) hooks.waitSleep(seconds);
  else std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

void postManualRequest(const ManualRequest& request) {
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  if (hooks.submit) hooks.submit(request);
}

// A result that carries no manual is made good on this thread, which falls back to the built-in
// chapters when a help folder fails.
void takeLoadedBook(AppContext& app, const ManualResult& result) {
  if (result.error.empty() && result.book) installHelpBook(app, result.book);
  else installHelpBook(app, loadHelpBook());
}

// A print has no flag for being under way: a path with neither a result nor an error means that it
// is. takePrintResult ends it by setting one of the two and leaves the path in place.
bool printingPending(const HelpState& help) {
  return !help.printPdfPath.empty() && !help.printPdfReady && help.printPdfError.empty();
}

void takePrintResult(HelpState& help, const ManualResult& result) {
  if (!result.error.empty()) help.printPdfError = result.error;
  else help.printPdfReady = true;
}

void takeSaveResult(AppContext& app, HelpState& help, const ManualResult& result) {
  help.pdfSavePending = false;
  if (!result.error.empty()) {
    setStatus(app, "PDF failed: " + result.error);
    return;
  }
  const std::string name = std::filesystem::path(result.path).filename().string();
  setStatus(app, "Saved " + name + " (" + std::to_string(result.pageCount) + " pages)");
}

void takePreviewResult(AppContext& app, HelpState& help, ManualResult& result) {
  // With previews 4 and 5 asked for, the count is 5 and result 4 is dropped here, before
  // manualBuildPending is cleared, so polling goes on until result 5 arrives.
  if (result.number != manualRequestCount()) return;  // a newer preview was asked for since
  help.manualBuildPending = false;
  if (!result.error.empty()) {
    setStatus(app, "Could not lay out the manual: " + result.error);
    if (help.manualWindow) help.manualWindow->open = false;
    return;
  }
  help.manualPages = std::move(result.pages);
}

// The order of the tests matters: a print result also has a path and must be matched against
// printPdfPath before the save case, or it would be reported as a saved file. A manual result
// without a path is a preview.
void takeManualResult(AppContext& app, HelpState& help, ManualResult& result) {
  if (result.kind == ManualKind::mkHelpBook) {
    takeLoadedBook(app, result);
  } else if (!result.path.empty() && result.path == help.printPdfPath) {
    takePrintResult(help, result);
  } else if (!result.path.empty()) {
    takeSaveResult(app, help, result);
  } else {
    takePreviewResult(app, help, result);
  }
}

void showManualProgress(AppContext& app, const HelpState& help) {
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  if (!hooks.progress) return;
  const ManualProgress p = hooks.progress();
  if (p.kind != ManualKind::mkManual || p.total <= 0) return;
  const std::string what =
      help.pdfSavePending ? "Saving the manual as a PDF... " : "Preparing the manual for the printer... ";
  setStatus(app, what + std::to_string(int64_t(p.done) * 100 / p.total) + "%");
}

bool manualWorkPending(const HelpState& help) {
  return help.helpLoadRequested || help.manualBuildPending || help.pdfSavePending || help.printPdfRequest ||
         printingPending(help);
}

}  // namespace

ManualBuilderHooks& manualBuilderHooks() {
  static ManualBuilderHooks hooks;
  return hooks;
}

HelpState& helpOf(AppContext& app) {
  if (!app.help) app.help = std::make_shared<HelpState>();
  return *app.help;
}

int32_t& manualRequestCount() {
  static int32_t count = 0;
  return count;
}

ManualRequest manualRequestFor(const AppContext& app, const std::string& outputPath) {
  ManualRequest request;
  request.kind = ManualKind::mkManual;
  // A face that cannot be read stays in the list as an empty string, so the others keep their
  // positions.
  request.fonts = {uiFontBytes(app, 0), uiFontBytes(app, 1), assetFontBytes(app, "DejaVuSans-Oblique.ttf"),
                   assetFontBytes(app, "DejaVuSans-BoldOblique.ttf"), assetFontBytes(app, "DejaVuSansMono.ttf")};
  if (app.settings.sheetPaper == 1) request.paper = {215.9, 279.4};
  else request.paper = {210.0, 297.0};
  request.logo = app.assetsDir + "/icon.png";
  request.version = kProgramVersion;
  request.outputPath = outputPath;
  return request;
}

// helpLoadRequested keeps a second call from posting the load again; installHelpBook clears it.
// Without a builder it stays false, which spares waitForHelpBook the idle passes.
void requestHelpLoad(AppContext& app) {
  HelpState& help = helpOf(app);
  if (help.helpBook || help.helpLoadRequested || !builderPresent()) return;
  help.helpLoadRequested = true;
  ManualRequest request;
  request.kind = ManualKind::mkHelpBook;
  postManualRequest(request);
}

void installHelpBook(AppContext& app, const HelpBookRef& book) {
  HelpState& help = helpOf(app);
  // The book is stored before goToHelpPage is called below, because that function goes through
  // waitForHelpBook, which returns at once only when a book is in place.
  help.helpBook = book;
  help.helpLoadRequested = false;
  help.helpScrollTo = -1;
  help.cardShown = -1;
  help.cardTopic = -1;
  const int32_t pages = book ? int32_t(book->pages.size()) : 0;
  if (!help.pendingAnchor.empty()) {
    // A pending anchor wins over a pending topic. A negative answer from findAnchor, or no book,
    // leads to page 0.
    const int32_t target = book ? std::max(findAnchor(*book, help.pendingAnchor), 0) : 0;
    help.pendingTopic = -1;
    help.pendingAnchor.clear();
    goToHelpPage(app, target, false);
  } else {
    const int32_t target = help.pendingTopic;
    help.pendingTopic = -1;
    help.pendingAnchor.clear();
    if (target >= 0) {
      goToHelpPage(app, target, false);
    } else if (help.helpPage < 0 || help.helpPage >= pages) {
      // With nothing pending, the current page survives a new book if it still exists there: page
      // 12 in a book of 10 pages goes back to page 0.
      help.helpPage = 0;
      help.helpScrollTo = 0;
    }
  }
  askRedraw(app);
}

HelpBookRef waitForHelpBook(AppContext& app) {
  HelpState& help = helpOf(app);
  if (help.helpBook) return help.helpBook;
  requestHelpLoad(app);
  int idlePasses = 0;
  for (;;) {
    pollManualResults(app);
    if (help.helpBook) return help.helpBook;
    const bool busy = builderBusy();
    // Passes with idlePasses at 0, 1 and 2 sleep, and the next idle pass loads the book on this
    // thread. Busy passes wait without a limit and leave the count alone.
    if (busy || (help.helpLoadRequested && idlePasses < kIdlePassesBeforeLocalLoad)) {
      if (!busy) idlePasses += 1;
      waitSleep(0.001);
      continue;
    }
    installHelpBook(app, loadHelpBook());
    return help.helpBook;
  }
}

void goToHelpPage(AppContext& app, int32_t page, bool pushHistory) {
  // This can block until a book is loaded, and installing it can itself change helpPage, so the
  // history code below reads helpPage only afterwards.
  const HelpBookRef book = waitForHelpBook(app);
  HelpState& help = helpOf(app);
  const int32_t pages = book ? int32_t(book->pages.size()) : 0;
  if (page < 0 || page >= pages) return;
  for (const std::shared_ptr<OwnWindow>& window : app.ownWindowList)
    if (window && window->key == kHelpTab) window->redrawRequested = true;
  // Moving from page 2 to page 5 puts 2 on the back stack and empties the forward one; asking for
  // the page already shown leaves the history alone.
  if (pushHistory && page != help.helpPage && help.helpPage >= 0 && help.helpPage < pages) {
    help.backStack.push_back(help.helpPage);
    help.forwardStack.clear();
  }
  help.helpPage = page;
  help.helpScrollTo = page;
  help.pageChangeCount += 1;
}

void pollManualResults(AppContext& app) {
  HelpState& help = helpOf(app);
  if (help.printPdfRequest) {
    help.printPdfRequest = false;
    ManualRequest request = manualRequestFor(app, help.printPdfPath);
    postManualRequest(request);
  }
  const bool printing = printingPending(help);
  if (!help.helpLoadRequested && !help.manualBuildPending && !help.pdfSavePending && !printing) return;
  askRedraw(app);
  const ManualBuilderHooks& hooks = manualBuilderHooks();
  if (hooks.takeResults) {
    std::vector<ManualResult> results = hooks.takeResults();
    for (ManualResult& result : results) takeManualResult(app, help, result);
  }
  // Asked anew instead of reusing printing, since a result just taken may have ended the work, and
  // a percentage would then replace the "Saved" message.
  if (help.pdfSavePending || printingPending(help)) showManualProgress(app, help);
}

// Returns when the work is done or the time is up without telling which. The limit is tested
// before each poll, so a maxSeconds of 0 does not poll at all.
void waitForManualWork(AppContext& app, double maxSeconds) {
  const double start = waitNow();
  HelpState& help = helpOf(app);
  while (manualWorkPending(help)) {
    if (waitNow() - start >= maxSeconds) break;
    pollManualResults(app);
    if (!manualWorkPending(help)) break;
    waitSleep(0.002);
  }
}

// printPdfRequest covers the time until a poll posts the print, printingPending the time from then
// to its result or error.
bool printPdfPending(AppContext& app) {
  const HelpState& help = helpOf(app);
  return help.printPdfRequest || printingPending(help);
}

}  // namespace mirsel
