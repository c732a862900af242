/*
 * Lays out one block per sheet side of a quote: a heading, the drawing and the 3D picture.
 * drawPartPages takes the sides from pictureSides, has placeBlock find a page with room, and
 * drawPartBlock draws the boxes and moves flow.y below them. All of them work from one
 * PartPageGeometry, so the room asked for matches the boxes drawn. Pictures are only looked up in
 * the cache by key here; a box whose picture is not there yet shows a notice instead.
 */
#include "print/partpages.h"

#include <algorithm>
#include <cmath>

#include "document/document.h"
#include "pdf/pdfdoc.h"
#include "pdf/pdfimage.h"
#include "print/layoutdrawing.h"
#include "print/partpictures.h"
#include "print/quoteblocks.h"
#include "quotes/quote.h"
#include "state/appcontext.h"
#include "ui/numbers.h"

namespace mirsel {

namespace {

constexpr double kBlockGap = 6;
// The strip at the foot of a picture box that holds the caption; the image gets the height above
// it.
constexpr double kPictureCaptionStrip = 7.5;

// Where the blocks of one page size go: the boxes' widths, the right half's left edge and the
// height of every box.
struct PartPageGeometry {
  bool landscape = false;
  double contentWidth = 0;
  double halfWidth = 0;
  double rightHalfX = 0;
  double areaHeight = 0;
};

// A portrait page of 210 x 297 gives a content width of 182, halves of 88 with the right one at
// 108, and boxes 103.5 high. Turned to landscape it gives halves of 131.5, the right one at 151.5,
// and boxes 128 high.
PartPageGeometry partPageGeometry(const PageFlow& flow) {
  PartPageGeometry g;
  g.landscape = flow.pageWidth > flow.pageHeight;
  g.contentWidth = flow.pageWidth - 2 * kPageMargin;
  g.halfWidth = (g.contentWidth - kBlockGap) / 2;
  g.rightHalfX = kPageMargin + g.halfWidth + kBlockGap;
  const double fullArea = flow.pageHeight - 82;
  // On a portrait page a box has half the height even when its block has no second box.
  g.areaHeight = g.landscape ? fullArea : fullArea / 2 - 4;
  return g;
}

// An open project without sheets counts as one sheet, so index 0 is accepted; with no project the
// count is 0 and pictureSides returns nothing.
int32_t documentSheetCount(const AppContext& app) {
  return app.document ? std::max<int32_t>(int32_t(app.document->sheets.size()), 1) : 0;
}

// The snapshot's record of the sheet: the last one when several name it.
const QuoteSheet* quoteSheetFor(const Quote& quote, int32_t sheet) {
  const QuoteSheet* found = nullptr;
  for (const QuoteSheet& s : quote.job.sheets)
    if (s.index == sheet) found = &s;
  return found;
}

struct PartBlock {
  SheetSide part;
  std::string key;
  bool drawing = false;
  bool picture = false;
};

void placeBlock(AppContext& app, PageFlow& flow, const PartPageGeometry& g, const PartBlock& block, bool first,
                const std::string& headerTitle) {
  // The first block opens a new page wherever the cursor is. The title is set before startPage, so
  // the new page starts with it.
  if (first) {
    flow.title = headerTitle;
    startPage(app, flow);
    return;
  }
  const bool stacked = block.drawing && block.picture && !g.landscape;
  const double needed = stacked ? 2 * g.areaHeight + kBlockGap : g.areaHeight;
  // The extra 14 mm is for the heading. On a portrait page 297 high, a stacked block needs 213 +
  // 14 mm; from the first content line at 42 it reaches 269, within the limit of 273.
  if (flow.y + needed + 14 > flow.pageHeight - kPageBottomRoom) startPage(app, flow);
}

std::string drawingCaption(AppContext& app, const QuoteSheet& sheet) {
  // With no project open, the lengths are written in the units of a default Job.
  static const Job noJob;
  const Job& job = app.document ? app.document->job : noJob;
  return "Drawing  \u00b7  " + formatNumber(toJobUnits(job, sheet.width), 1) + " x " +
         formatJobLength(job, sheet.height, 1);
}

void drawPictureBox(AppContext& app, PageFlow& flow, const std::string& key, const Rect& box) {
  PdfDoc& doc = *flow.doc;
  addRect(doc, flow.page, box.x, box.y, box.w, box.h, false, ruleColor, 0.25);
  const double imageArea = box.h - kPictureCaptionStrip;
  if (PdfImagePtr image = cachedPicture(app, key); image && image->width > 0 && image->height > 0) {
    // Leaves 2 mm free on each side and takes the smaller scale. In a box of 182 x 103.5 the image
    // area is 96 high; an image of 800 x 600 could be scaled by 0.2225 across but 0.1533 down, so
    // it is drawn about 122.7 x 92 mm.
    double s = (box.w - 4) / image->width;
    const double byHeight = (imageArea - 4) / image->height;
    if (!std::isnan(byHeight)) s = std::min(s, byHeight);
    const double w = s * image->width, h = s * image->height;
    addImage(doc, flow.page, image, box.x + (box.w - w) / 2, box.y + (imageArea - h) / 2, w, h);
  } else {
    // cachedPicture gives null both for a picture still to be made and for one that failed;
    // pictureReady tells them apart, because a failure has a cache entry too.
    const char* notice = pictureReady(app, key) ? "The 3D picture could not be made on this device."
                                                : "The 3D picture is being made...";
    addTextAligned(doc, flow.page, box.x, box.y + imageArea / 2, box.w, notice, 9, PdfAlign::center, PdfFace::italic, mutedColor);
  }
  addLine(doc, flow.page, box.x, box.y + imageArea, box.x + box.w, box.y + imageArea, 0.15, ruleColor, false);
  addText(doc, flow.page, box.x + 2.5, box.y + imageArea + 5, "3D picture of the part as machined", 7.5, PdfFace::regular,
          mutedColor);
}

void drawPartBlock(AppContext& app, PageFlow& flow, const PartPageGeometry& g, const Quote& quote,
                   const PartBlock& block) {
  const auto [sheet, side] = block.part;
  static const QuoteSheet noSheet;
  const QuoteSheet* found = quoteSheetFor(quote, sheet);
  const QuoteSheet& record = found ? *found : noSheet;
  const std::string label = sheetSideLabel(app, sheet, side);
  drawHeading(app, flow, (label.empty() ? label : label + "  \u00b7  ") + sheetSizeText(app, record));
  // Both boxes hang from the cursor as the heading leaves it.
  const double y0 = flow.y;
  const bool sideBySide = block.drawing && block.picture && g.landscape;
  const double boxWidth = sideBySide ? g.halfWidth : g.contentWidth;
  // The place of a picture without a drawing. Next to a drawing it moves to the right half on a
  // landscape page, or below the drawing on a portrait one.
  Rect pictureBox{kPageMargin, y0, boxWidth, g.areaHeight};
  if (block.drawing) {
    const std::vector<Toolpath> toolpaths =
        quote.showToolpaths ? sheetToolpaths(app, sheet, side) : std::vector<Toolpath>{};
    drawLayout(app, flow, sheet, side, toolpaths, Rect{kPageMargin, y0, boxWidth, g.areaHeight}, quote.showToolpaths,
               drawingCaption(app, record));
    pictureBox = sideBySide ? Rect{g.rightHalfX, y0, boxWidth, g.areaHeight}
                            : Rect{kPageMargin, y0 + g.areaHeight + kBlockGap, boxWidth, g.areaHeight};
  }
  if (block.picture) drawPictureBox(app, flow, block.key, pictureBox);
  const bool stacked = block.drawing && block.picture && !sideBySide;
  // Two stacked boxes of 103.5 mm move the cursor down by 219, a single box or a side-by-side pair
  // by one box and one gap.
  flow.y = y0 + (stacked ? 2 : 1) * (g.areaHeight + kBlockGap);
}

}  // namespace

// In a double-sided job the machining seconds choose the sides: {30, 40} gives both, {0, 40} only
// side 1, and {30, 0} or {0, 0} only side 0. In a single-sided job each sheet gives side 0.
std::vector<SheetSide> pictureSides(AppContext& app, const Quote& quote) {
  std::vector<SheetSide> out;
  const int32_t sheets = documentSheetCount(app);
  const bool twoSides = app.document && app.document->job.doubleSided;
  for (const QuoteSheet& s : quote.job.sheets) {
    if (s.index < 0 || s.index >= sheets) continue;
    if (twoSides && s.seconds[1] > 0) {
      if (s.seconds[0] > 0) out.push_back({s.index, 0});
      out.push_back({s.index, 1});
    } else {
      out.push_back({s.index, 0});
    }
  }
  return out;
}

void drawPartPages(AppContext& app, PageFlow& flow, const Quote& quote, const std::string& headerTitle) {
  if (!quote.showDrawings && !quote.showRenders) return;
  // Computed before the first page is started, so the flow must already have its page size.
  const PartPageGeometry g = partPageGeometry(flow);
  bool first = true;
  for (const SheetSide& part : pictureSides(app, quote)) {
    PartBlock block;
    block.part = part;
    if (quote.showRenders) block.key = pictureKey(app, part.sheet, part.side);
    // The key is empty when the side has no enabled toolpath with moves; the block then has no
    // picture box, and without a drawing it is skipped.
    block.picture = quote.showRenders && !block.key.empty();
    block.drawing = quote.showDrawings;
    if (!block.drawing && !block.picture) continue;
    placeBlock(app, flow, g, block, first, headerTitle);
    // Cleared only once a block is placed, so a skipped side does not take the page start and
    // title from the next one.
    first = false;
    drawPartBlock(app, flow, g, quote, block);
  }
}

}  // namespace mirsel
