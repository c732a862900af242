// The PDF file writer: a finished document as the bytes of a PDF 1.4 file with a classic
// cross-reference table, its fonts embedded as subsets, its images, links and bookmarks.
#pragma once

#include <functional>
#include <string>

namespace mirsel {

struct PdfDoc;

// The local date and time as "yyyyMMddHHmmss", for /CreationDate.
using PdfClock = std::function<std::string()>;
std::string pdfLocalDateTime();

// The whole file. Only the images' numbers change in the document. Apart from the creation date two
// renderings are byte for byte the same. A font that cannot be embedded raises ValueError naming
// it, and no bytes are returned.
std::string renderPdf(const PdfDoc& doc, const PdfClock& clock = pdfLocalDateTime);

}  // namespace mirsel
