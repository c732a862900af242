// What the help keeps in the application context: the manual once loaded, the page being read with
// its history, the page view's scroll requests, and the manual's preview, save and print jobs that
// run on the manual builder's thread. The builder sits above the help, so the help reaches it
// through a table of functions that the builder fills when the program starts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/gpu.h"
#include "help/helpbook.h"
#include "help/helpsearch.h"
#include "help/richlayout.h"
#include "help/richeditor.h"
#include "state/appcontext.h"

namespace mirsel {

struct PdfDoc;
struct DocumentData;

// One picture of the views' texture cache; texture null and 0 x 0 when it could not be had.
struct ImageEntry {
  GpuTexture texture;
  int32_t width = 0;   // logical pixels: the texture's size over its raster scale, rounded
  int32_t height = 0;
};

// The views' pictures by image key. Entries stay until exit, failures included, so that a broken
// picture is tried once; the textures are freed with the table.
struct ViewImageCache {
  ViewImageCache() = default;
  ~ViewImageCache();
  ViewImageCache(const ViewImageCache&) = delete;
  ViewImageCache& operator=(const ViewImageCache&) = delete;
  std::unordered_map<std::string, ImageEntry> entries;
};

// A note file's content hash, with the bytes it was taken of, so that a file drawn every frame is
// hashed once per content rather than once per frame.
struct NoteFileHash {
  std::string bytes;
  uint64_t hash = 0;
};
struct DialogState;
struct Rect;
struct LaidOut;

// The notes text area's layout and what it was made from.
struct NotesLaidCache {
  RichDocRef doc;
  int32_t version = -1;
  double width = 0, scale = 0, size = 0;
  size_t pictures = 0;
  std::shared_ptr<const LaidOut> laid;
};

enum class ManualKind : uint8_t { mkHelpBook = 0, mkManual = 1 };

// A job for the manual builder; copied whole into its queue.
struct ManualRequest {
  ManualKind kind = ManualKind::mkHelpBook;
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
  ManualKind kind = ManualKind::mkHelpBook;
  std::string error;  // empty on success
  HelpBookRef book;   // a load's manual
  std::shared_ptr<PdfDoc> pages;  // a preview's pages
  std::string path;               // the request's outputPath
  int32_t pageCount = 0;
  int32_t number = 0;
};

// The job running (or last run): its kind, and chapters laid out of all.
struct ManualProgress {
  ManualKind kind = ManualKind::mkHelpBook;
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
  // The clock (seconds) and the sleep of the main thread's waits for the builder; empty for the
  // steady clock and a real sleep. Tests give their own to run a minute's wait at once.
  std::function<double()> waitClock;
  std::function<void(double seconds)> waitSleep;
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

  // The pictures of the Markdown views, and the per-frame time budget of rasterising help
  // drawings: the frame time it belongs to and the milliseconds spent in it.
  ViewImageCache imageCache;
  double svgBudgetStamp = -1.0;
  double svgBudgetSpent = 0.0;
  // Milliseconds on a monotonic clock; tests give their own.
  std::function<double()> viewClock;
  std::unordered_map<std::string, NoteFileHash> noteHashes;

  // The Project Notes: which notes are edited (0 the project's, n the notes of sheet n - 1), the
  // formatted editor and the document it was made from, the Markdown source editor while shown.
  int32_t notesTarget = 0;
  RichEditorRef notesEditor;
  std::shared_ptr<DocumentData> notesOwner;
  RichEditorRef notesSourceEditor;
  // The picture sources the notes held when they were read from the project: they came with the
  // project, not from this session's editing, so they are never copied into it.
  std::set<std::string> notesProjectSources;
  bool notesFocusRequest = false;
  // The Project Notes window: its dialog, the link row and the address typed into it.
  std::shared_ptr<DialogState> notesWindow;
  bool notesLinkOpen = false;
  std::string notesLinkUrl;
  // The link field asks for the keyboard focus when next drawn; its identity as last drawn.
  bool notesLinkFocusRequest = false;
  int64_t notesLinkFieldId = 0;
  // Its text area: the widget's identity (made each frame), a drag selection going on, the scroll
  // (kept across openings and targets) and the scroll bar's drag; and the height the formatting
  // toolbar's rows took in the last frame.
  int64_t notesEditorId = 0;
  bool notesSelecting = false;
  double notesScroll = 0;
  bool notesThumbDrag = false;
  double notesThumbStartY = 0;
  double notesThumbStartScroll = 0;
  double notesToolbarHeight = 0;
  NotesLaidCache notesLaid;
  // The Print Manual window, and its preview zoom in screen pixels per mm (0 fits the width).
  std::shared_ptr<DialogState> manualWindow;
  double manualZoom = 0;

  // The help window's search box and its conversation with the search thread: the book whose
  // pages the thread holds, the query last handed to it, the results last taken with their query,
  // and the result snippets wrapped for the list's width.
  std::string helpQuery;
  bool focusSearch = false;
  bool tocOpen = false;  // narrow layout: the contents stand in place of the page
  HelpBookRef searchCorpusBook;
  std::string sentQuery;
  std::vector<SearchResult> searchResults;
  std::string resultsQuery;
  std::vector<std::vector<std::string>> resultLines;
  std::string resultLinesQuery;
  double resultLinesWidth = -1;

  // The page view: the chapter laid out at a width, where its (0, 0) and the view were last drawn,
  // and the drag of its scroll bar.
  LaidOut pageLayout;
  int32_t pageChapter = -1;
  double pageWidth = 0;
  double pageOriginX = 0, pageOriginY = 0;
  Rect pageView;
  bool scrollDragging = false;
  double scrollDragY = 0, scrollDragOffset = 0;

  // The help card: the laid-out body of the last card with its topic and width, and the page whose
  // card this frame drew (-1 none).
  int32_t cardTopic = -1;
  double cardWidth = 0;
  LaidOut cardLayout;
  int32_t cardShown = -1;
  // F1 was pressed in the main window this frame: its page is chosen once the frame's controls have
  // drawn, from the one under the pointer now.
  bool keyPressed = false;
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
