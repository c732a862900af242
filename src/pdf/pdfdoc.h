// The printable document being built: pages of drawing items and link boxes, the five faces'
// fonts, information strings and bookmarks. Nothing is written while a document is built; the
// previews replay its items and the file writer turns it into PDF bytes. Positions and lengths are
// millimetres from the top-left corner of the page, y growing downwards; text sizes are points.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct Font;
struct PdfImage;
using PdfImagePtr = std::shared_ptr<PdfImage>;

enum class PdfItemKind : uint8_t { text = 0, line = 1, rect = 2, path = 3, image = 4 };

// The five faces of every document, written under the resource names F1 to F5.
enum class PdfFace : uint8_t { regular = 0, bold = 1, italic = 2, boldItalic = 3, mono = 4 };
constexpr int kPdfFaceCount = 5;
// The slot of a face in per-face tables (glyph sets, resource names).
constexpr size_t pdfFaceIndex(PdfFace face) { return size_t(face); }

// Any value other than PdfAlign::left and PdfAlign::right centres.
enum class PdfAlign : uint8_t { left = 0, center = 1, right = 2 };

// Components in 0..1; values outside are clamped when written.
struct PdfColor {
  double r = 0, g = 0, b = 0;
};

// One record for every kind; fields a kind does not use stay zero.
struct PdfItem {
  PdfItemKind kind = PdfItemKind::text;
  double x = 0, y = 0;  // text: baseline start; line: first end; rect and image: top-left corner
  double w = 0, h = 0;  // rect and image: size; line: second end minus the first
  std::string text;
  PdfFace face = PdfFace::regular;
  double size = 0;  // points
  PdfColor color;
  bool fill = false;
  double lineWidth = 0;  // mm; a rectangle with 0 has no outline
  std::vector<Vec2> points;
  bool closed = false;
  bool dashed = false;
  PdfImagePtr image;
};

// A clickable box: a web link when uri is not empty, else a jump to targetPage at targetY.
struct PdfLink {
  double x = 0, y = 0, w = 0, h = 0;
  int32_t targetPage = -1;
  double targetY = 0;
  std::string uri;
};

// A bookmark nests under the nearest preceding one of a smaller level.
struct PdfOutline {
  std::string title;
  int32_t level = 1;
  int32_t page = 0;
  double y = 0;
};

struct PdfPage {
  double width = 0, height = 0;
  std::vector<PdfItem> items;  // in painting order
  std::vector<PdfLink> links;
};

struct PdfDoc {
  std::vector<PdfPage> pages;
  std::shared_ptr<Font> regularFont;  // never null
  std::shared_ptr<Font> boldFont;     // the regular font when the creator gave none
  std::shared_ptr<Font> italicFont;
  std::shared_ptr<Font> boldItalicFont;
  std::shared_ptr<Font> monoFont;
  std::string title;
  std::string author = "Mirsel";
  std::string subject;
  bool compress = true;
  std::vector<PdfOutline> outlines;
};

using PdfDocPtr = std::shared_ptr<PdfDoc>;

// Points per millimetre.
constexpr double kPdfPointsPerMm = 72.0 / 25.4;

// ---- creation and pages ----

// Raises ValueError without a regular font.
PdfDocPtr newPdfDoc(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold = nullptr);
int32_t addPage(PdfDoc& doc, double width, double height);

// ---- items and links ----
// A page index outside the document raises IndexError naming the index and the last valid one;
// nothing is added then.

void addText(PdfDoc& doc, int32_t page, double x, double y, std::string_view text, double size, PdfFace face,
             PdfColor color);
void addTextAligned(PdfDoc& doc, int32_t page, double x, double y, double boxWidth, std::string_view text,
                    double size, PdfAlign align, PdfFace face, PdfColor color);
void addLine(PdfDoc& doc, int32_t page, double x1, double y1, double x2, double y2, double width, PdfColor color,
             bool dashed);
void addRect(PdfDoc& doc, int32_t page, double x, double y, double w, double h, bool fill, PdfColor color,
             double lineWidth);
// Fewer than two points add nothing.
void addPath(PdfDoc& doc, int32_t page, const std::vector<Vec2>& points, double lineWidth, PdfColor color,
             bool closed, bool fill);
// A null image, or one without pixels, adds nothing and leaves the page index unchecked.
void addImage(PdfDoc& doc, int32_t page, const PdfImagePtr& image, double x, double y, double w, double h);
void addUriLink(PdfDoc& doc, int32_t page, double x, double y, double w, double h, std::string_view uri);
// The target page is clamped when the file is written.
void addPageLink(PdfDoc& doc, int32_t page, double x, double y, double w, double h, int32_t targetPage,
                 double targetY);

// ---- fonts and measuring ----
// Measuring may fill a font's kerning cache: one thread measures a font at a time.

std::shared_ptr<Font> fontForFace(const PdfDoc& doc, PdfFace face);
double pdfTextWidth(const PdfDoc& doc, std::string_view text, double size, PdfFace face);
// The widths of the text's prefixes, one per code point, in one pass: each equals pdfTextWidth of
// that prefix to the last bit. Stops after the first width above limit. widths is replaced.
void pdfPrefixWidths(const PdfDoc& doc, std::string_view text, double size, PdfFace face, double limit,
                     std::vector<double>& widths);
double pdfAscent(const PdfDoc& doc, double size, PdfFace face);
double pdfDescent(const PdfDoc& doc, double size, PdfFace face);
// The text, or its longest prefix followed by "…" that fits ("…" alone when nothing does).
std::string fitText(const PdfDoc& doc, std::string_view text, double maxWidth, double size, PdfFace face);
// Lines at word boundaries; each paragraph gives at least one line, a long word stands alone.
std::vector<std::string> pdfWrapText(const PdfDoc& doc, std::string_view text, double maxWidth, double size,
                                     PdfFace face);
double ptToMm(double pt);

}  // namespace mirsel
