// The printable user manual: the help book laid out as PDF pages, with a title page, contents
// with page numbers and links, running headers and footers, links inside the manual and to the
// web, and outlines. Runs on the manual builder's thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "fonts/ttf.h"
#include "help/helpbook.h"
#include "help/page.h"
#include "pdf/pdfdoc.h"

namespace mirsel {

struct ManualLayoutInput {
  HelpBookRef book;
  // All five present (the builder has already put a present face in place of a missing one).
  FontPtr regular, bold, italic, boldItalic, mono;
  double paperWidth = 210.0, paperHeight = 297.0;  // mm
  PdfImagePtr logo;                                // none: the title page has no logo
  PdfImageFunction pictures;                       // a picture's path to its image, or null
  std::string version;
  std::function<void(int32_t done)> progress;  // chapters laid out so far; may be empty
  std::time_t now = 0;                          // the title page's date; 0 reads the clock
};

// Errors of the layout propagate to the caller.
PdfDocPtr layoutManual(const ManualLayoutInput& input);

// The running header of a chapter page: the title and the rule beneath it.
void drawManualPageHeader(PdfDoc& doc, int32_t page, const std::string& title);

// A date as the title page writes it: "5 March 2026".
std::string manualDateText(int32_t year, int32_t month, int32_t day);

}  // namespace mirsel
