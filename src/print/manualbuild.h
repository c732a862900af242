// The manual builder: one worker thread that loads the help book and lays the user manual out as
// PDF pages (kept in memory for the preview, or written to a file), taking its jobs from a queue
// and publishing each result for the main thread to collect once per frame.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codecs/image.h"
#include "fonts/ttf.h"
#include "help/helpbook.h"
#include "help/helpstate.h"
#include "pdf/pdfimage.h"

namespace mirsel {

struct ManualStatus {
  bool buildingManual = false;  // the job last started lays out the manual
  int32_t done = 0;
  int32_t total = 0;
};

// Main thread: queue a job (a preview replaces the previews still waiting; jobs that write files
// are all kept), collect the results published so far in order, and ask what is going on.
void submitManualRequest(const ManualRequest& request);
std::vector<ManualResult> takeManualResults();
ManualStatus manualStatus();
bool manualBusy();  // a job queued or running

// Ends the worker after the job it runs; the next request starts it again.
void stopManualBuilder();

// Gives the help the builder, the page preview and the print dialog.
void installManualBuilder(std::function<void(AppContext&)> openPrintDialog);

// One job, as the worker runs it; errors come back in the result.
ManualResult runJob(const ManualRequest& request);

// What a job runs instead of runJob; tests put in one that they can hold.
std::function<ManualResult(const ManualRequest&)>& manualJobRunner();

// The five faces of a job: missing ones take a present face (bold and italic the regular, bold
// italic the bold, monospaced the regular). Raises ValueError "no font for the manual" without a
// regular font.
struct ManualFonts {
  FontPtr regular, bold, italic, boldItalic, mono;
};
ManualFonts parseManualFonts(const std::array<std::string, 5>& fonts);

// The units of a job's progress: one per chapter, and for writing a file 2 when the book has fewer
// than 6 chapters, else half of them.
int32_t manualProgressTotal(int32_t chapters, bool writesFile);

// The pictures of one job, each converted once (a picture that failed is remembered as none).
struct ManualJobContext {
  HelpBookRef book;
  FontPtr regular, bold, italic, boldItalic;  // for text inside SVG pictures
  std::map<std::string, PdfImagePtr> pictures;
};
// A picture of the manual by its source: "help:" + a name in the book's picture table; anything
// else, and a picture that cannot be read, gives none.
PdfImagePtr manualHelpImage(ManualJobContext& context, const std::string& path);

// The picture's pixels as red, green, blue, alpha bytes row by row.
std::string imageRgbaBytes(const ImageData& image);

}  // namespace mirsel
