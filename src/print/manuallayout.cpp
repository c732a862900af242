#include "print/manuallayout.h"

namespace mirsel {

// Placeholder until the layout lands: a document with one empty page per chapter.
PdfDocPtr layoutManual(const ManualLayoutInput& input) {
  PdfDocPtr doc = newPdfDoc(input.regular, input.bold);
  if (input.progress) input.progress(0);
  const int32_t chapters = input.book ? int32_t(input.book->chapters.size()) : 0;
  for (int32_t i = 0; i < chapters; ++i) {
    addPage(*doc, input.paperWidth, input.paperHeight);
    if (input.progress) input.progress(i + 1);
  }
  return doc;
}

void drawManualPageHeader(PdfDoc&, int32_t, const std::string&) {}

}  // namespace mirsel
