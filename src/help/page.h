// Rich text on paper: the layout host whose widths come from a PDF document's fonts and whose
// lengths are millimetres (font sizes stay points), and the drawer that turns laid-out items into
// page operations in fixed paper colours. Callers pick pages, margins and page breaks themselves.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "help/richlayout.h"

namespace mirsel {

struct PdfDoc;
struct PdfImage;
using PdfDocPtr = std::shared_ptr<PdfDoc>;
using PdfImagePtr = std::shared_ptr<PdfImage>;

// The caller's picture loader: a source text to a raster, or null when there is none. What it needs
// (a help book, a project's note files, its own cache) it holds in its captures, shared by every
// copy of the layout context.
using PdfImageFunction = std::function<PdfImagePtr(const std::string& src)>;

struct PaperRgb {
  double r = 0.0, g = 0.0, b = 0.0;
};

// Millimetres per point.
constexpr double kPaperMmPerPoint = 1.0 / 2.834645669291339;

// The paper colour of a role; a value outside the roles gives the muted grey.
PaperRgb roleRgb(ColorRole role);

// "help:" sources ending in ".svg" in any letter case: help drawings, rasterised at twice their size.
bool isHelpSvg(const std::string& src);
double helpImageScale(const std::string& src);

// A picture's size on paper in millimetres: help drawings at 110 pixels per inch of their natural
// size, other pictures at 150; (0, 0) when the loader has none.
ImageExtent pdfImageSize(const PdfImageFunction& images, const std::string& src);

// Measuring through the pdf's fonts (text widths in mm from sizes in points), the one-pass prefix
// widths, and pdfImageSize; baseSize is the body size in points.
LayoutContext makePdfLayoutContext(const PdfDocPtr& pdf, PdfImageFunction images, double baseSize);

// Adds one item's operations to a page; (dx, dy) is where its band's origin lies on the page, in mm.
// The page must exist.
void drawItemPdf(PdfDoc& pdf, int32_t page, const DrawItem& item, double dx, double dy,
                 const PdfImageFunction& images);

}  // namespace mirsel
