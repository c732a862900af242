// What only the PDF module's own files use.
#pragma once

#include <cstdint>
#include <string>

#include "pdf/pdfdoc.h"

namespace mirsel {

// The page at an index, or IndexError naming the index and the last valid one.
PdfPage& checkedPage(PdfDoc& doc, int32_t page);

// "x y" in points from the bottom of a page pageHeight mm high.
std::string pagePoint(double x, double y, double pageHeight);

}  // namespace mirsel
