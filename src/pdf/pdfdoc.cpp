/*
 * Builds a PDF document in memory and measures text for its layout; nothing is written out here.
 * newPdfDoc comes first, addPage returns the index the add functions take, and those append an
 * item or link to that page in call order. Positions are millimetres from the top left of the
 * page, text sizes are points. Measuring uses the same face fallbacks and kerning as
 * textOperators, so widths found here fit the printed text.
 */
#include "pdf/pdfdoc.h"

#include <utility>

#include "base/errors.h"
#include "base/text.h"
#include "base/utf8.h"
#include "fonts/ttf.h"
#include "pdf/pdf_internal.h"
#include "pdf/pdfimage.h"

namespace mirsel {

PdfDocPtr newPdfDoc(std::shared_ptr<Font> regular, std::shared_ptr<Font> bold) {
  if (!regular) throw ValueError("A PDF document needs a regular font");
  auto doc = std::make_shared<PdfDoc>();
  // The bold fallback copies regular, so it has to come before regular is moved from. The italic
  // and mono fonts are not set here; fontForFace finds a substitute for them.
  doc->boldFont = bold ? std::move(bold) : regular;
  doc->regularFont = std::move(regular);
  return doc;
}

int32_t addPage(PdfDoc& doc, double width, double height) {
  PdfPage page;
  page.width = width;
  page.height = height;
  doc.pages.push_back(std::move(page));
  return static_cast<int32_t>(doc.pages.size()) - 1;
}

PdfPage& checkedPage(PdfDoc& doc, int32_t page) {
  if (page < 0 || static_cast<size_t>(page) >= doc.pages.size()) {
    // Handled apart because size() - 1 would wrap round to a huge number for an empty document.
    if (doc.pages.empty())
      throw IndexError("page " + std::to_string(page) + " is out of range: the document has no pages");
    throw IndexError("page " + std::to_string(page) + " is out of range: the last page is " +
                     std::to_string(doc.pages.size() - 1));
  }
  return doc.pages[static_cast<size_t>(page)];
}

void addText(PdfDoc& doc, int32_t page, double x, double y, std::string_view text, double size, PdfFace face,
             PdfColor color) {
  // Checked before empty text is dropped, so a wrong page index throws even when there is nothing
  // to draw. y is the baseline, as it becomes the text origin.
  PdfPage& target = checkedPage(doc, page);
  if (text.empty()) return;
  PdfItem item;
  item.kind = PdfItemKind::text;
  item.x = x;
  item.y = y;
  item.text = std::string(text);
  item.size = size;
  item.face = face;
  item.color = color;
  target.items.push_back(std::move(item));
}

void addTextAligned(PdfDoc& doc, int32_t page, double x, double y, double boxWidth, std::string_view text,
                    double size, PdfAlign align, PdfFace face, PdfColor color) {
  checkedPage(doc, page);
  if (text.empty()) return;
  const double width = pdfTextWidth(doc, text, size, face);
  // With x 20 and a box of 50, a text 30 wide starts at 40 when right aligned and at 30 when
  // centred. A text 60 wide is not cut: it starts at 10 or 15, left of the box.
  double start = x;
  if (align == PdfAlign::right) start = x + boxWidth - width;
  else if (align != PdfAlign::left) start = x + (boxWidth - width) * 0.5;
  addText(doc, page, start, y, text, size, face, color);
}

void addLine(PdfDoc& doc, int32_t page, double x1, double y1, double x2, double y2, double width, PdfColor color,
             bool dashed) {
  PdfPage& target = checkedPage(doc, page);
  PdfItem item;
  item.kind = PdfItemKind::line;
  item.x = x1;
  item.y = y1;
  item.w = x2 - x1;
  item.h = y2 - y1;
  item.lineWidth = width;
  item.color = color;
  item.dashed = dashed;
  target.items.push_back(std::move(item));
}

void addRect(PdfDoc& doc, int32_t page, double x, double y, double w, double h, bool fill, PdfColor color,
             double lineWidth) {
  PdfPage& target = checkedPage(doc, page);
  PdfItem item;
  item.kind = PdfItemKind::rect;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.fill = fill;
  item.color = color;
  item.lineWidth = lineWidth;
  target.items.push_back(std::move(item));
}

void addPath(PdfDoc& doc, int32_t page, const std::vector<Vec2>& points, double lineWidth, PdfColor color,
             bool closed, bool fill) {
  PdfPage& target = checkedPage(doc, page);
  if (points.size() < 2) return;
  PdfItem item;
  item.kind = PdfItemKind::path;
  item.points = points;
  item.lineWidth = lineWidth;
  item.color = color;
  item.closed = closed;
  item.fill = fill;
  target.items.push_back(std::move(item));
}

void addImage(PdfDoc& doc, int32_t page, const PdfImagePtr& image, double x, double y, double w, double h) {
  if (!image || image->width <= 0 || image->height <= 0) return;
  PdfPage& target = checkedPage(doc, page);
  PdfItem item;
  item.kind = PdfItemKind::image;
  item.x = x;
  item.y = y;
  item.w = w;
  item.h = h;
  item.image = image;
  target.items.push_back(std::move(item));
}

void addUriLink(PdfDoc& doc, int32_t page, double x, double y, double w, double h, std::string_view uri) {
  PdfPage& target = checkedPage(doc, page);
  target.links.push_back(PdfLink{x, y, w, h, -1, 0, std::string(uri)});
}

void addPageLink(PdfDoc& doc, int32_t page, double x, double y, double w, double h, int32_t targetPage,
                 double targetY) {
  // Only the page that holds the link is checked, so a link can be recorded before its target page
  // is added.
  PdfPage& target = checkedPage(doc, page);
  target.links.push_back(PdfLink{x, y, w, h, targetPage, targetY, std::string()});
}

std::shared_ptr<Font> fontForFace(const PdfDoc& doc, PdfFace face) {
  // The chains end at the regular font, and callers dereference the result untested, so that font
  // has to be set.
  switch (face) {
    case PdfFace::bold:
      // Never empty when made by newPdfDoc; a record filled by hand still gets a font.
      return doc.boldFont ? doc.boldFont : doc.regularFont;
    case PdfFace::italic:
      return doc.italicFont ? doc.italicFont : doc.regularFont;
    case PdfFace::boldItalic:
      // The slant is kept ahead of the weight: italic is tried before bold.
      if (doc.boldItalicFont) return doc.boldItalicFont;
      if (doc.italicFont) return doc.italicFont;
      return doc.boldFont ? doc.boldFont : doc.regularFont;
    case PdfFace::mono:
      return doc.monoFont ? doc.monoFont : doc.regularFont;
    case PdfFace::regular:
    default:
      return doc.regularFont;
  }
}

double ptToMm(double pt) { return pt / kPdfPointsPerMm; }

namespace {

// Walks the text's glyphs adding advances and kerning; step(points so far) after each code point,
// false to stop. The total in points.
template <typename Step>
double walkTextAdvances(const PdfDoc& doc, std::string_view text, double size, PdfFace face, Step step) {
  if (text.empty()) return 0;
  Font& font = *fontForFace(doc, face);
  const double scale = size / font.unitsPerEm;
  double points = 0;
  int32_t previous = 0;
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char ch = decodeUtf8At(text, pos);
    pos += static_cast<size_t>(ch.length);
    const int32_t glyph = glyphIndex(font, ch.codePoint);
    // No kerning after glyph 0: a missing character breaks the pairs on both sides, as printed.
    if (previous != 0) points += kerning(font, previous, glyph) * scale;
    points += glyphAdvance(font, glyph) * scale;
    previous = glyph;
    if (!step(points)) break;
  }
  return points;
}

}  // namespace

double pdfTextWidth(const PdfDoc& doc, std::string_view text, double size, PdfFace face) {
  return ptToMm(walkTextAdvances(doc, text, size, face, [](double) { return true; }));
}

void pdfPrefixWidths(const PdfDoc& doc, std::string_view text, double size, PdfFace face, double limit,
                     std::vector<double>& widths) {
  widths.clear();
  // The width that passes the limit is still recorded before the walk stops: with advances of 4 mm
  // and a limit of 10, the list is 4, 8, 12. Entry i covers the first i + 1 code points.
  walkTextAdvances(doc, text, size, face, [&](double points) {
    widths.push_back(ptToMm(points));
    return widths.back() <= limit;
  });
}

double pdfAscent(const PdfDoc& doc, double size, PdfFace face) {
  const Font& font = *fontForFace(doc, face);
  return ptToMm(font.ascent * size / font.unitsPerEm);
}

double pdfDescent(const PdfDoc& doc, double size, PdfFace face) {
  const Font& font = *fontForFace(doc, face);
  return ptToMm(-font.descent * size / font.unitsPerEm);
}

std::string fitText(const PdfDoc& doc, std::string_view text, double maxWidth, double size, PdfFace face) {
  static constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  if (pdfTextWidth(doc, text, size, face) <= maxWidth) return std::string(text);
  std::string prefix;
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char ch = decodeUtf8At(text, pos);
    pos += static_cast<size_t>(ch.length);
    std::string candidate = prefix;
    appendUtf8(candidate, static_cast<uint32_t>(ch.codePoint));
    // The ellipsis is measured together with the text, since kerning can make the whole differ
    // from the sum of its parts. If not even the first character fits, the ellipsis is returned
    // alone, even when it is wider than maxWidth.
    if (pdfTextWidth(doc, candidate + std::string(kEllipsis), size, face) > maxWidth) break;
    prefix = std::move(candidate);
  }
  return prefix + std::string(kEllipsis);
}

std::vector<std::string> pdfWrapText(const PdfDoc& doc, std::string_view text, double maxWidth, double size,
                                     PdfFace face) {
  std::string plain;
  plain.reserve(text.size());
  // Dropping the carriage returns makes "\r\n" a single line break.
  for (char c : text)
    if (c != '\r') plain += c;
  std::vector<std::string> lines;
  for (std::string_view paragraph : splitText(plain, '\n')) {
    std::string line;
    for (std::string_view word : splitText(paragraph, ' ')) {
      // An empty word stands for one more space in a row, and the else branch keeps it, so a
      // double space inside a line survives. At the start of a paragraph it adds nothing, so
      // leading spaces vanish.
      if (!word.empty() || line.empty()) {
        std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
        // A word too wide for maxWidth goes on a line of its own, unbroken; the test for an empty
        // line stops a blank line being pushed ahead of it.
        if (!line.empty() && pdfTextWidth(doc, candidate, size, face) > maxWidth) {
          lines.push_back(std::move(line));
          line = std::string(word);
        } else {
          line = std::move(candidate);
        }
      } else {
        line += ' ';
      }
    }
    // Pushed even when empty, so a blank paragraph stays as a blank line.
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace mirsel
