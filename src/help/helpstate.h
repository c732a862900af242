// What the help keeps in the application context: the manual once loaded, the page being read with
// its history, the page view's scroll requests, and the manual's preview, save and print jobs that
// run on the manual builder's thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "gpu/gpu.h"
#include "help/helpbook.h"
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
};

// The context's help record, made on first use.
HelpState& helpOf(AppContext& app);

}  // namespace mirsel
