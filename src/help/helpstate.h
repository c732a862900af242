// What the help keeps in the application context: the manual once loaded, the page being read with
// its history, the page view's scroll requests, and the manual's preview, save and print jobs that
// run on the manual builder's thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "help/helpbook.h"
#include "state/appcontext.h"

namespace mirsel {

struct PdfDoc;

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
};

// The context's help record, made on first use.
HelpState& helpOf(AppContext& app);

}  // namespace mirsel
