/*
 * Names the temporary file and the job, then hands the file to CUPS with the printer and options
 * fixed in the print request.
 */
#include "print/printjobs.h"

#include <unistd.h>

#include <filesystem>

#include "base/fileio.h"
#include "print/cups.h"
#include "print/printstate.h"
#include "print/sheetdoc.h"
#include "state/appcontext.h"

namespace mirsel {

// The path is the same for every job of this process, so one job must be finished with the file
// before the next writes it.
std::string tempPrintPath() {
  return joinPath(privateTempFolder(), "mirsel-print-" + std::to_string(::getpid()) + ".pdf");
}

std::string printJobTitle(AppContext& app, PrintKind kind) {
  if (kind == PrintKind::quote) {
    const PdfDocPtr& quote = printOf(app).quoteWindow.quoteDoc;
    return quote && !quote->title.empty() ? quote->title : "Quote";
  }
  if (kind == PrintKind::manual) return "Mirsel User Manual";
  const std::string name = sheetsBaseName(app);
  return name.empty() ? "Setup and Tool Sheets" : name + " - Setup and Tool Sheets";
}

void sendPdfToPrinter(AppContext& app, const std::string& pdfPath) {
  const PrintRequest& request = printOf(app).request;
  const std::string title = printJobTitle(app, request.kind);
  const PrintResult result = printFile(request.jobPrinter, pdfPath, title, request.jobOptions);
  // The file goes whether or not printing worked, and a failed deletion is ignored so that the
  // status still reports the print result.
  std::error_code ignored;
  std::filesystem::remove(pdfPath, ignored);
  if (result.ok) setStatus(app, "Sent " + title + " to " + request.jobPrinter);
  else setStatus(app, "Printing failed: " + result.message);
}

}  // namespace mirsel
