/*
 * Draws laid-out help content onto PDF pages and gives the layout the measurements it needs for
 * that. makePdfLayoutContext supplies callbacks that measure with the PDF's own fonts, so lines
 * are broken by the same widths with which drawItemPdf later sets the text. Both take pictures
 * from a lookup function that may be empty or return nothing. Positions and boxes are in
 * millimetres, font sizes in points.
 */
#include "help/page.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "fonts/ttf.h"
#include "geometry/types.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfimage.h"

namespace mirsel {
namespace {

// Indexed by the value of ColorRole, so the rows must keep the order of that type, and a new role
// needs its row at the same position.
constexpr PaperRgb kPageRoleColors[] = {
    {0.12, 0.13, 0.15},    // crText
    {0.42, 0.45, 0.5},     // crMuted
    {0.18, 0.5, 0.88},     // crLink
    {0.12, 0.13, 0.15},    // crCode
    {0.95, 0.955, 0.965},  // crCodeBack
    {0.176, 0.498, 0.878}, // crQuoteBar
    {0.72, 0.75, 0.79},    // crRule
    {0.72, 0.75, 0.79},    // crGrid
    {0.94, 0.95, 0.97},    // crShade
    {0.42, 0.45, 0.5},     // crHtml
    {0.42, 0.45, 0.5},     // crMarker
    {0.8, 0.16, 0.16},     // crDanger
    {0.894, 0.914, 0.941}, // crQuoteBack
    {0.184, 0.659, 0.294}, // crTip
    {0.941, 0.573, 0.169}, // crWarning
    {0.986, 0.941, 0.894}, // crWarningBack
    {0.722, 0.502, 0.243}, // crWarningLabel
    {0.976, 0.889, 0.88},  // crDangerBack
};

// These colours are fixed: picture placeholders and check boxes do not follow the role of their
// item.
constexpr PdfColor kPagePlaceholderBorder{0.72, 0.75, 0.79};
constexpr PdfColor kPageGrey{0.42, 0.45, 0.5};
constexpr PdfColor kPageBoxBlue{0.18, 0.5, 0.88};
constexpr PdfColor kPageWhite{1.0, 1.0, 1.0};

PdfFace pageFace(FontFace face) {
  switch (face) {
    case FontFace::bold: return PdfFace::bold;
    case FontFace::italic: return PdfFace::italic;
    case FontFace::boldItalic: return PdfFace::boldItalic;
    case FontFace::mono: return PdfFace::mono;
    case FontFace::regular:
    default: return PdfFace::regular;
  }
}

PdfColor pageColor(ColorRole role) {
  const PaperRgb c = roleRgb(role);
  return {c.r, c.g, c.b};
}

// A circle of 16 points for the round list markers.
std::vector<Vec2> pageBulletCircle(double cx, double cy, double radius) {
  std::vector<Vec2> points;
  points.reserve(16);
  // Steps of 22.5 degrees; the first point is not repeated at the end.
  for (int k = 0; k < 16; ++k) {
    const double angle = k * M_PI / 8.0;
    points.push_back({cx + radius * std::cos(angle), cy + radius * std::sin(angle)});
  }
  return points;
}

}  // namespace

PaperRgb roleRgb(ColorRole role) {
  const auto index = static_cast<size_t>(role);
  // A role past the end of the table gets the muted grey instead of reading beyond it.
  if (index >= std::size(kPageRoleColors)) return kPageRoleColors[crMuted];
  return kPageRoleColors[index];
}

bool isHelpSvg(const std::string& src) {
  // The prefix is compared exactly and only the ending ignores case: "help:a.SVG" matches,
  // "HELP:a.svg" does not.
  if (src.rfind("help:", 0) != 0 || src.size() < 4) return false;
  std::string tail = src.substr(src.size() - 4);
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == ".svg";
}

double helpImageScale(const std::string& src) { return isHelpSvg(src) ? 2.0 : 1.0; }

ImageExtent pdfImageSize(const PdfImageFunction& images, const std::string& src) {
  if (!images) return {};
  const PdfImagePtr image = images(src);
  if (!image) return {};
  // SVG pictures of the help are counted at two pixels per unit, in line with helpImageScale, and
  // 110 units to the inch: 220 pixels give 110 units or 25.4 mm. Other pictures print at 150
  // pixels to the inch, so 300 pixels give 50.8 mm.
  if (isHelpSvg(src)) return {image->width / 2.0 * 25.4 / 110.0, image->height / 2.0 * 25.4 / 110.0};
  return {image->width * 25.4 / 150.0, image->height * 25.4 / 150.0};
}

// The document must not be null, since the callbacks dereference it unchecked; the picture
// function may be empty.
LayoutContext makePdfLayoutContext(const PdfDocPtr& pdf, PdfImageFunction images, double baseSize) {
  // The one environment every callback shares: copies of the context keep it alive together.
  struct PageEnv {
    PdfDocPtr pdf;
    PdfImageFunction images;
  };
  auto env = std::make_shared<PageEnv>(PageEnv{pdf, std::move(images)});
  LayoutContext ctx;
  ctx.measure = [env](std::string_view text, FontFace face, double size) {
    return pdfTextWidth(*env->pdf, text, size, pageFace(face));
  };
  ctx.ascent = [env](FontFace face, double size) { return pdfAscent(*env->pdf, size, pageFace(face)); };
  ctx.descent = [env](FontFace face, double size) { return pdfDescent(*env->pdf, size, pageFace(face)); };
  ctx.imageSize = [env](const std::string& src) { return pdfImageSize(env->images, src); };
  ctx.measurePrefixes = [env](std::string_view text, FontFace face, double size, double limit,
                              std::vector<double>& widths) { pdfPrefixWidths(*env->pdf, text, size, pageFace(face), limit, widths); };
  ctx.baseSize = baseSize;
  // Converts font sizes in points to the millimetres of the page.
  ctx.unit = kPaperMmPerPoint;
  return ctx;
}

// Item positions are relative to the layout; dx and dy shift them to their place on the page.
void drawItemPdf(PdfDoc& pdf, int32_t page, const DrawItem& item, double dx, double dy,
                 const PdfImageFunction& images) {
  const double x = dx + item.x, y = dy + item.y, w = item.w, h = item.h;
  const PdfColor c = pageColor(item.role);
  switch (item.kind) {
    case DrawKind::text:
      addText(pdf, page, x, y, item.text, item.size, pageFace(item.face), c);
      break;
    case DrawKind::rect:
      addRect(pdf, page, x, y, w, h, true, c, 0.0);
      break;
    case DrawKind::rule:
      // Drawn from one corner of the item to the opposite one, so a height of 0 gives a level line
      // and a width of 0 an upright one.
      addLine(pdf, page, x, y, x + w, y + h, 0.2, c, false);
      break;
    case DrawKind::image: {
      const PdfImagePtr image = images ? images(item.src) : nullptr;
      // A missing or empty picture does not stop the page: a framed box takes its place, labelled
      // with the item's text or, without one, its source.
      if (image && image->width > 0 && image->height > 0) {
        addImage(pdf, page, image, x, y, w, h);
        break;
      }
      addRect(pdf, page, x, y, w, h, false, kPagePlaceholderBorder, 0.25);
      // The label is fitted to the box less 2 mm on each side, which matches the x + 2.0 below.
      const std::string label = fitText(pdf, item.text.empty() ? item.src : item.text, w - 4.0, 8.0, PdfFace::regular);
      addText(pdf, page, x + 2.0, y + h / 2.0 + 1.2, label, 8.0, PdfFace::regular, kPageGrey);
      break;
    }
    case DrawKind::checkBox:
      if (item.checked) {
        addRect(pdf, page, x, y, w, h, true, kPageBoxBlue, 0.0);
        // The tick in fractions of the box, with y growing downwards: in a box of 4 mm it runs
        // from (0.8, 2.08) down to (1.68, 2.96) and up to (3.2, 1.12).
        addPath(pdf, page, {{x + 0.2 * w, y + 0.52 * h}, {x + 0.42 * w, y + 0.74 * h}, {x + 0.8 * w, y + 0.28 * h}},
                0.35, kPageWhite, false, false);
      } else {
        addRect(pdf, page, x, y, w, h, false, kPageGrey, 0.25);
      }
      break;
    case DrawKind::bullet:
      if (item.shape == BulletShape::square) {
        addRect(pdf, page, x + 0.1 * w, y + 0.1 * h, 0.8 * w, 0.8 * h, true, c, 0.0);
      } else if (item.shape == BulletShape::ring) {
        // The radius is smaller than the disc's to make room for the line: at a width of 2, 0.9
        // plus half of the 0.2 line reaches 1.0, just as the filled disc does.
        addPath(pdf, page, pageBulletCircle(x + w / 2.0, y + h / 2.0, 0.45 * w), 0.2, c, true, false);
      } else {
        addPath(pdf, page, pageBulletCircle(x + w / 2.0, y + h / 2.0, 0.5 * w), 0.0, c, true, true);
      }
      break;
  }
}

}  // namespace mirsel
