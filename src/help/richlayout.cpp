// Document layout: one pass over the blocks, each turned into bands (a band per text line, code
// line or table row) with its decorations: spacing above, list markers, quote backgrounds and bars
// with coloured callouts, and help box frames. Bands are the unit of pagination, so nothing here
// spans two bands except by repeating itself on each.
#include "help/richlayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/text.h"
#include "base/utf8.h"

namespace mirsel {

// Lays a rich document out top to bottom as a stack of bands whose content is placed relative to
// the band's own top. For each block, DocLayout works out the spacing, indent and usable width,
// has the text measured and broken by layoutParagraph, then adds markers, quote backgrounds and
// box sides before fixing each band's y. Blocks must be taken in order, because the running height
// and the callout kind of the current quote carry over from one to the next. Nearly all distances
// are multiples of S, the base font size times the context's unit.
void destroyLayoutContext(LayoutContext& ctx) { ctx = LayoutContext(); }

void destroyLaidOut(LaidOut& laid) { laid = LaidOut(); }

BoxRange newBoxRange(int32_t first, int32_t last, std::string title, ColorRole role) {
  BoxRange box;
  box.first = first;
  box.last = last;
  box.title = std::move(title);
  box.role = role;
  return box;
}

// Font size factor against the base size; each level outside 1 to 5 gets the smallest, 0.92.
double headingScale(int32_t level) {
  switch (level) {
    case 1: return 1.85;
    case 2: return 1.5;
    case 3: return 1.25;
    case 4: return 1.1;
    case 5: return 1.0;
    default: return 0.92;
  }
}

// Each list level takes 1.6 S; the first quote level takes 1 S and each further one 1.1 S. Two
// list levels inside a quote of depth 2 give 3.2 + 1.1 + 1 = 5.3 S. listMarker and quoteDecor
// place their marks by the same steps, so the numbers must change together.
double blockIndent(const LayoutContext& ctx, const RichBlock& block) {
  const double s = ctx.baseSize * ctx.unit;
  double indent = static_cast<double>(block.items.size()) * 1.6 * s;
  if (block.quoteDepth > 0) indent += (block.quoteDepth - 1) * 1.1 * s + s;
  return indent;
}

namespace {

// The 25 code points Unicode marks White_Space.
bool isWhiteSpaceCodePoint(int32_t c) {
  return (c >= 9 && c <= 13) || c == 32 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool isLabelLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Horizontal and vertical rules share one DrawKind: this one sets w and leaves h at 0, vRule does
// the opposite, and that alone tells them apart.
DrawItem hRule(double x, double y, double len, ColorRole role) {
  DrawItem it;
  it.kind = DrawKind::rule;
  it.x = x;
  it.y = y;
  it.w = len;
  it.role = role;
  return it;
}

DrawItem vRule(double x, double y, double len, ColorRole role) {
  DrawItem it;
  it.kind = DrawKind::rule;
  it.x = x;
  it.y = y;
  it.h = len;
  it.role = role;
  return it;
}

DrawItem filledRect(double x, double y, double w, double h, ColorRole role) {
  DrawItem it;
  it.kind = DrawKind::rect;
  it.x = x;
  it.y = y;
  it.w = w;
  it.h = h;
  it.role = role;
  return it;
}

// y is the baseline, not the top, and w is the width the caller has already measured.
DrawItem textItem(std::string text, double x, double y, FontFace face, double size, ColorRole role, double w) {
  DrawItem it;
  it.kind = DrawKind::text;
  it.text = std::move(text);
  it.x = x;
  it.y = y;
  it.face = face;
  it.size = size;
  it.role = role;
  it.w = w;
  return it;
}

// Moves a band's content down by dy (items and caret lines, not the band).
void shiftBand(LaidBand& band, double dy) {
  // The band's height is left alone, so callers that make room at the top add the same dy to it
  // themselves.
  for (DrawItem& it : band.drawItems) it.y += dy;
  for (CaretLine& c : band.carets) {
    c.top += dy;
    c.bottom += dy;
  }
}

// Moves the line's items and caret into the band, turning their line-relative y into band-relative
// y by adding dy. The x values are already final.
void appendLine(LaidBand& band, ParaLine&& line, double dy) {
  for (DrawItem& it : line.items) {
    it.y += dy;
    band.drawItems.push_back(std::move(it));
  }
  line.caret.top += dy;
  line.caret.bottom += dy;
  band.carets.push_back(std::move(line.caret));
}

struct QuoteColors {
  ColorRole back;
  ColorRole bar;
  ColorRole label;
};

// Takes a calloutKind result. Kind 0, a plain quote, falls to the default, and kind 1 differs from
// it only in its label colour.
QuoteColors quoteColors(int32_t kind) {
  switch (kind) {
    case 2: return {crQuoteBack, crTip, crTip};
    case 3: return {crWarningBack, crWarning, crWarningLabel};
    case 4: return {crDangerBack, crDanger, crDanger};
    case 1: return {crQuoteBack, crQuoteBar, crLink};
    default: return {crQuoteBack, crQuoteBar, crQuoteBar};
  }
}

// Good for one run: the result is moved out at the end. The document, context and box list are
// held by reference and must outlive the object.
class DocLayout {
 public:
  DocLayout(const RichDoc& doc, const LayoutContext& ctx, double width, const std::vector<BoxRange>& boxes)
      : doc_(doc), ctx_(ctx), width_(width), boxes_(boxes), s_(ctx.baseSize * ctx.unit) {}

  LaidOut run() {
    // Computed before any block is laid out, since listMarker looks numbers up by block index.
    numbers_ = listNumbers(doc_);
    for (size_t i = 0; i < doc_.blocks.size(); ++i) layoutBlock(static_cast<int32_t>(i));
    out_.width = width_;
    out_.height = y_;
    return std::move(out_);
  }

 private:
  // A null block pointer reads as a default-constructed block. The index is not checked, so
  // callers looking at neighbours test for the document's ends first.
  const RichBlock& blockAt(int32_t i) const {
    static const RichBlock empty;
    const auto& b = doc_.blocks[static_cast<size_t>(i)];
    return b ? *b : empty;
  }
  int32_t blockCount() const { return static_cast<int32_t>(doc_.blocks.size()); }

  void layoutBlock(int32_t i) {
    const RichBlock& block = blockAt(i);
    double b = spacingAbove(i, block);
    const BoxRange* box = boxOf(i);
    // The title band brings its own gap above, so the first block of a box swaps its normal
    // spacing for a small one below the title.
    if (box && box->first == i) {
      titleBand(*box);
      b = 0.35 * s_;
    }
    // Inside a box the content is inset by S on both sides to keep clear of the frame.
    const double indent = blockIndent(ctx_, block) + (box ? s_ : 0.0);
    double avail = width_ - indent - (box ? s_ : 0.0);
    // Deep nesting or a narrow page can leave almost nothing, so at least 4 S is used even if the
    // text then passes the right edge. The negated test also catches NaN.
    if (!(avail >= 4 * s_)) avail = 4 * s_;

    std::vector<LaidBand> bands;
    switch (block.kind) {
      case BlockKind::paragraph:
      case BlockKind::heading: textBands(i, block, indent, avail, bands); break;
      case BlockKind::code:
      case BlockKind::html: codeBands(i, block, indent, avail, bands); break;
      case BlockKind::rule: ruleBand(i, indent, avail, bands); break;
      case BlockKind::table: tableBands(i, block, indent, avail, bands); break;
    }
    // A table without rows or columns yields no bands and so gets no spacing, marker or
    // decoration.
    if (!bands.empty()) {
      // The spacing becomes part of the first band instead of a gap between bands, so box sides
      // and continuing quote bars can run through it. The order below matters: listMarker needs
      // text already shifted by b, quoteDecor then shifts text and marker together for its
      // padding, and boxSides comes last because it uses the final heights.
      bands.front().height += b;
      shiftBand(bands.front(), b);
      listMarker(i, block, indent, b, bands.front());
      if (block.quoteDepth > 0) quoteDecor(i, block, b, bands);
      if (box) boxSides(*box, bands);
    }
    for (LaidBand& band : bands) place(std::move(band));
    if (box && box->last == i) closingBand(*box);
  }

  // The first block gets none. A heading's own level decides its spacing, whatever comes before
  // it.
  double spacingAbove(int32_t i, const RichBlock& block) const {
    if (i == 0) return 0.0;
    const RichBlock& prev = blockAt(i - 1);
    if (block.kind == BlockKind::heading) return block.level <= 2 ? s_ : 0.8 * s_;
    // Only a paragraph that starts an item right after another list paragraph sits this tight; a
    // continued paragraph of the same item gets the normal 0.55 S.
    if (!block.items.empty() && !prev.items.empty() && !block.items.back().continued && block.kind == BlockKind::paragraph &&
        prev.kind == BlockKind::paragraph)
      return 0.18 * s_;
    return 0.55 * s_;
  }

  // Where ranges overlap, the last matching box in the list wins.
  const BoxRange* boxOf(int32_t i) const {
    const BoxRange* found = nullptr;
    for (const BoxRange& box : boxes_)
      if (box.first <= i && i <= box.last) found = &box;
    return found;
  }

  // The one place where y_ advances. Bands are stacked without gaps, so the sum of their heights
  // is the document's height.
  void place(LaidBand band) {
    band.y = y_;
    y_ += band.height;
    out_.bands.push_back(std::move(band));
  }

  // ---- Text, code, rules and tables ----

  void textBands(int32_t i, const RichBlock& block, double indent, double avail, std::vector<LaidBand>& bands) {
    double size = ctx_.baseSize;
    ParaStyle style;
    if (block.kind == BlockKind::heading) {
      style.bold = true;
      size = ctx_.baseSize * headingScale(block.level);
      if (block.level == 6) style.role = crMuted;
    }
    std::vector<ParaLine> lines =
        layoutParagraph(ctx_, doc_, block.text, size, style, RichPos{i, 0, 0, 0}, indent, avail, caNone);
    for (ParaLine& line : lines) {
      LaidBand band;
      band.block = i;
      band.height = line.height;
      appendLine(band, std::move(line), 0.0);
      bands.push_back(std::move(band));
    }
    if (block.kind == BlockKind::heading && (block.level == 1 || block.level == 2)) {
      // Relies on layoutParagraph returning at least one line, which it does even for empty text.
      LaidBand& last = bands.back();
      // The underline sits 0.12 S above the new bottom, which leaves 0.18 S between it and the
      // text line.
      last.height += 0.3 * s_;
      last.drawItems.push_back(hRule(indent, last.height - 0.12 * s_, avail, crRule));
    }
  }

  void codeBands(int32_t i, const RichBlock& block, double indent, double avail, std::vector<LaidBand>& bands) {
    const double pad = 0.6 * s_;
    const bool html = block.kind == BlockKind::html;
    // The mono flag makes the tokenizer ignore character styles and links and keep tabs inside
    // words.
    ParaStyle style{false, html ? crHtml : crCode, true};
    std::vector<ParaLine> lines = layoutParagraph(ctx_, doc_, block.text, 0.9 * ctx_.baseSize, style,
                                                  RichPos{i, 0, 0, 0}, indent + pad,
                                                  std::max(avail - 2 * pad, 2 * s_), caNone);
    for (size_t k = 0; k < lines.size(); ++k) {
      const bool first = k == 0;
      const bool last = k + 1 == lines.size();
      LaidBand band;
      band.block = i;
      // The block's top and bottom padding belong to its first and last line; a block of a single
      // line gets both.
      band.height = lines[k].height + (first ? 0.7 * pad : 0.0) + (last ? 0.7 * pad : 0.0);
      // Each line carries its own piece of background, so the block can be split between any two
      // lines. It is added before the text so that drawing in list order puts it underneath.
      band.drawItems.push_back(filledRect(indent, 0, avail, band.height, html ? crShade : crCodeBack));
      appendLine(band, std::move(lines[k]), first ? 0.7 * pad : 0.0);
      bands.push_back(std::move(band));
    }
    if (block.kind == BlockKind::code && !block.lang.empty()) {
      const double labelSize = 0.72 * ctx_.baseSize;
      const double w = ctx_.measure(block.lang, FontFace::regular, labelSize);
      const double y = ctx_.ascent(FontFace::regular, labelSize) + 0.2 * s_;
      // Right-aligned in the first band, 0.4 S from the edge. It is appended after the code's own
      // text, so listMarker finds that text's baseline first if the line has any.
      bands.front().drawItems.push_back(
          textItem(block.lang, indent + avail - w - 0.4 * s_, y, FontFace::regular, labelSize, crMuted, w));
    }
  }

  void ruleBand(int32_t i, double indent, double avail, std::vector<LaidBand>& bands) {
    LaidBand band;
    band.block = i;
    band.height = 1.2 * s_;
    band.drawItems.push_back(hRule(indent, 0.6 * s_, avail, crRule));
    // A rule has no text, but it still gets one caret stop at offset 0. The caret spans 0.18 S to
    // 1.02 S, centred on the rule at 0.6 S.
    CaretLine caret;
    caret.pos = RichPos{i, 0, 0, 0};
    caret.stops = {indent};
    caret.top = 0.18 * s_;
    caret.bottom = 1.02 * s_;
    caret.endsHere = true;
    band.carets.push_back(std::move(caret));
    bands.push_back(std::move(band));
  }

  // Rows may be shorter than the first one; their missing cells read as empty text.
  static const RichText& cellText(const RichBlock& block, size_t r, size_t c) {
    static const RichText none;
    const auto& row = block.rows[r];
    return c < row.size() ? row[c] : none;
  }

  // Starts from each column's natural width, its widest cell set on one line plus padding, with
  // the first row measured in bold as it will be drawn. Columns are then raised to at least 3 S
  // and shrunk if the table is too wide.
  std::vector<double> columnWidths(const RichBlock& block, size_t n, double avail) {
    const double pad = 0.5 * s_;
    std::vector<double> widths(n, 0.0);
    for (size_t r = 0; r < block.rows.size(); ++r) {
      const ParaStyle style{r == 0, crText, false};
      for (size_t c = 0; c < n; ++c) {
        std::vector<LayoutAtom> atoms =
            tokenizeRichText(ctx_, doc_, cellText(block, r, c), ctx_.baseSize, style, avail);
        // Hard breaks have no width and do not restart the sum, so a cell with several lines
        // counts as if they stood side by side.
        double sum = 0.0;
        for (LayoutAtom& a : atoms) {
          measureAtom(ctx_, a);
          sum += a.width;
        }
        widths[c] = std::max(widths[c], 2 * pad + sum);
      }
    }
    double total = 0.0;
    double slack = 0.0;
    for (double& w : widths) {
      w = std::max(w, 3 * s_);
      total += w;
      slack += std::max(w - 3 * s_, 0.0);
    }
    if (total > avail && slack > 0) {
      // Each column gives up its share of the excess, but never more than its part above 3 x S: a
      // table that cannot shrink enough stays wider than avail rather than overlapping its columns.
      const double share = std::min((total - avail) / slack, 1.0);
      // With natural widths of 3, 9 and 15 S and 18 S available, the excess is 9 S and the slack 0
      // + 6 + 12 = 18 S, so the share is 0.5 and the columns become 3, 6 and 9 S.
      for (double& w : widths) w -= std::max(w - 3 * s_, 0.0) * share;
    }
    return widths;
  }

  void tableBands(int32_t i, const RichBlock& block, double indent, double avail, std::vector<LaidBand>& bands) {
    if (block.rows.empty() || block.rows.front().empty()) return;
    // The first row fixes the column count; cells beyond it in later rows are not laid out.
    const size_t n = block.rows.front().size();
    const double pad = 0.5 * s_;
    const std::vector<double> widths = columnWidths(block, n, avail);
    // The real table width, which can exceed avail; shading and grid lines follow it.
    double t = 0.0;
    for (double w : widths) t += w;
    for (size_t r = 0; r < block.rows.size(); ++r) {
      const ParaStyle style{r == 0, crText, false};
      std::vector<std::vector<ParaLine>> cells(n);
      double height = 0.0;
      double cellX = indent;
      for (size_t c = 0; c < n; ++c) {
        const CellAlign align = c < block.aligns.size() ? block.aligns[c] : caNone;
        cells[c] = layoutParagraph(ctx_, doc_, cellText(block, r, c), ctx_.baseSize, style,
                                   RichPos{i, static_cast<int32_t>(r), static_cast<int32_t>(c), 0}, cellX + pad,
                                   std::max(widths[c] - 2 * pad, s_), align);
        cellX += widths[c];
        // 0.3 S of padding above and below the text. The tallest cell sets the row's height, and
        // shorter cells stay at the top.
        double h = 0.6 * s_;
        for (const ParaLine& line : cells[c]) h += line.height;
        height = std::max(height, h);
      }
      LaidBand band;
      band.block = i;
      band.height = height;
      if (r == 0) band.drawItems.push_back(filledRect(indent, 0, t, height, crShade));
      for (std::vector<ParaLine>& cell : cells) {
        double dy = 0.3 * s_;
        for (ParaLine& line : cell) {
          const double h = line.height;
          appendLine(band, std::move(line), dy);
          dy += h;
        }
      }
      // Each row draws only its top line and the last row adds the bottom one, so no line between
      // rows is drawn twice.
      band.drawItems.push_back(hRule(indent, 0, t, crGrid));
      if (r + 1 == block.rows.size()) band.drawItems.push_back(hRule(indent, height, t, crGrid));
      double x = indent;
      band.drawItems.push_back(vRule(x, 0, height, crGrid));
      for (double w : widths) {
        x += w;
        band.drawItems.push_back(vRule(x, 0, height, crGrid));
      }
      bands.push_back(std::move(band));
    }
  }

  // ---- Decorations ----

  void listMarker(int32_t i, const RichBlock& block, double indent, double b, LaidBand& band) {
    // Only the block that opens an item gets a marker; later blocks of that item are merely
    // indented.
    if (block.items.empty() || block.items.back().continued) return;
    // Left edge of the 1.6 S that blockIndent reserves for the innermost list level.
    const double markerX = indent - 1.6 * s_;
    double baseline = 0.0;
    bool found = false;
    if (!band.carets.empty()) {
      // The marker shares the baseline of the first text in the band, so it also lines up with a
      // heading's larger type.
      for (const DrawItem& it : band.drawItems) {
        if (it.kind == DrawKind::text) {
          baseline = it.y;
          found = true;
          break;
        }
      }
    }
    // With no text to follow, this rebuilds the baseline layoutParagraph gives a line of base
    // size: the spacing, half of its 0.32 S line gap, then the ascent.
    if (!found) baseline = ctx_.ascent(FontFace::regular, ctx_.baseSize) + b + 0.16 * s_;
    const ListLevel& level = block.items.back();
    DrawItem it;
    switch (level.kind) {
      case ListKind::task:
        it.kind = DrawKind::checkBox;
        it.x = markerX + 0.3 * s_;
        it.y = baseline - 0.72 * s_;
        it.w = 0.85 * s_;
        it.h = 0.85 * s_;
        it.checked = level.checked;
        it.block = i;
        break;
      case ListKind::ordered: {
        // The number is right-aligned to end 0.3 S before the text, so the dots of "9." and "10."
        // line up.
        std::string text = std::to_string(numbers_[static_cast<size_t>(i)]) + ".";
        const double w = ctx_.measure(text, FontFace::regular, ctx_.baseSize);
        it = textItem(std::move(text), markerX + 1.3 * s_ - w, baseline, FontFace::regular, ctx_.baseSize, crMarker, w);
        break;
      }
      case ListKind::bullet:
      default:
        it.kind = DrawKind::bullet;
        it.x = markerX + 0.58 * s_;
        it.y = baseline - 0.49 * s_;
        it.w = 0.34 * s_;
        it.h = 0.34 * s_;
        // The shape follows the nesting depth and repeats every three levels: disc, ring, square,
        // then disc again at level four.
        it.shape = static_cast<BulletShape>((block.items.size() - 1) % 3);
        break;
    }
    it.role = crMarker;
    band.drawItems.push_back(std::move(it));
  }

  void quoteDecor(int32_t i, const RichBlock& block, double b, std::vector<LaidBand>& bands) {
    // A region is an unbroken run of blocks with a quote depth above 0, whatever their depths.
    const bool regionFirst = i == 0 || blockAt(i - 1).quoteDepth == 0;
    const bool regionLast = i + 1 == blockCount() || blockAt(i + 1).quoteDepth == 0;
    if (regionFirst) {
      // Read from the region's first block only and kept in callout_, so the later blocks take the
      // same colours.
      callout_ = calloutKind(block);
      // Padding inside the coloured area. With b at 0.55 S the background starts at 0.55 S and the
      // text at 1.1 S.
      bands.front().height += 0.55 * s_;
      shiftBand(bands.front(), 0.55 * s_);
    }
    if (regionLast) bands.back().height += 0.55 * s_;
    const QuoteColors colors = quoteColors(callout_);
    if (regionFirst && callout_ != 0) {
      // Looks only at the first text item, and recolours it only if its face is bold.
      for (DrawItem& it : bands.front().drawItems) {
        if (it.kind != DrawKind::text) continue;
        if (it.face == FontFace::bold || it.face == FontFace::boldItalic) it.role = colors.label;
        break;
      }
    }
    const int32_t prevDepth = i > 0 ? blockAt(i - 1).quoteDepth : 0;
    for (size_t k = 0; k < bands.size(); ++k) {
      LaidBand& band = bands[k];
      // The spacing above the region's first block stays uncoloured; later blocks colour theirs,
      // so the quote looks continuous.
      const double top = regionFirst && k == 0 ? b : 0.0;
      std::vector<DrawItem> deco;
      deco.push_back(filledRect(0, top, width_, band.height - top, colors.back));
      deco.push_back(filledRect(0, top, 0.25 * s_, band.height - top, colors.bar));
      for (int32_t j = 1; j < block.quoteDepth; ++j) {
        // An inner bar runs up through the spacing only if the previous block was nested deeper
        // than j. For a block of depth 3 after one of depth 2, bar 1 joins the bar above while bar
        // 2 starts at b.
        const double topJ = k == 0 && prevDepth <= j ? b : 0.0;
        deco.push_back(filledRect(1.1 * s_ * j + 0.15 * s_, topJ, 0.22 * s_, band.height - topJ, crQuoteBar));
      }
      // Put ahead of the existing items so that drawing in list order keeps the text and marker on
      // top.
      band.drawItems.insert(band.drawItems.begin(), std::make_move_iterator(deco.begin()),
                            std::make_move_iterator(deco.end()));
    }
  }

  // ---- Help boxes ----

  void titleBand(const BoxRange& box) {
    // Stands in for the block's normal spacing above; a box that opens the document needs no gap.
    const double gap = box.first == 0 ? 0.0 : 0.9 * s_;
    const double a = ctx_.ascent(FontFace::regular, ctx_.baseSize);
    const double d = ctx_.descent(FontFace::regular, ctx_.baseSize);
    const double t = ctx_.measure(box.title, FontFace::regular, ctx_.baseSize);
    // The top line of the frame runs at half the height of the title text and is broken around it,
    // with 0.3 S free on either side.
    const double centre = gap + (a + d) / 2;
    LaidBand band;
    band.block = box.first;
    band.height = gap + a + d;
    band.drawItems.push_back(hRule(0, centre, 0.6 * s_, box.role));
    band.drawItems.push_back(textItem(box.title, 0.9 * s_, gap + a, FontFace::regular, ctx_.baseSize, box.role, t));
    // A title too wide for the frame leaves a rule of length 0 instead of a negative one.
    band.drawItems.push_back(hRule(t + 1.2 * s_, centre, std::max(width_ - 1.2 * s_ - t, 0.0), box.role));
    // The sides start at the top line, not at the band's top, which makes the frame's upper
    // corners.
    band.drawItems.push_back(vRule(0, centre, band.height - centre, box.role));
    band.drawItems.push_back(vRule(width_, centre, band.height - centre, box.role));
    place(std::move(band));
  }

  void boxSides(const BoxRange& box, std::vector<LaidBand>& bands) const {
    for (LaidBand& band : bands) {
      // Covers the full height, spacing included, so the sides stay unbroken from one block to the
      // next.
      band.drawItems.push_back(vRule(0, 0, band.height, box.role));
      band.drawItems.push_back(vRule(width_, 0, band.height, box.role));
    }
  }

  // A band of its own below the last block, added even when that block produced no bands.
  void closingBand(const BoxRange& box) {
    LaidBand band;
    band.block = box.last;
    band.height = 0.7 * s_;
    band.drawItems.push_back(vRule(0, 0, 0.7 * s_, box.role));
    band.drawItems.push_back(vRule(width_, 0, 0.7 * s_, box.role));
    band.drawItems.push_back(hRule(0, 0.7 * s_, width_, box.role));
    place(std::move(band));
  }

  const RichDoc& doc_;
  const LayoutContext& ctx_;
  double width_;
  const std::vector<BoxRange>& boxes_;
  // The length S behind the distances here. Font sizes passed to the host use baseSize without the
  // unit.
  double s_;
  std::vector<int32_t> numbers_;
  // Callout kind of the current quote region; meaningful only while its blocks are being laid out.
  int32_t callout_ = 0;
  // Top of the next band to be placed.
  double y_ = 0.0;
  LaidOut out_;
};

}  // namespace

// Takes the leading bold characters as the label and accepts it only if it ends in a colon. Bold
// "Warning:" before plain text gives 3, bold "Note:" gives 1, and bold text without a colon gives
// 0.
int32_t calloutKind(const RichBlock& block) {
  std::string label;
  for (const RichChar& c : block.text) {
    if ((c.style & tsBold) == 0) break;
    appendValidUtf8(label, c.rune);
  }
  // Strip white space from both ends, code point by code point.
  size_t begin = 0;
  while (begin < label.size()) {
    const Utf8Char c = decodeUtf8At(label, begin);
    if (!isWhiteSpaceCodePoint(c.codePoint)) break;
    begin += static_cast<size_t>(c.length);
  }
  size_t end = label.size();
  while (end > begin) {
    // Steps back over UTF-8 continuation bytes to the start of the last code point, since white
    // space such as U+3000 takes several bytes.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(label[start]) & 0xC0) == 0x80) --start;
    if (!isWhiteSpaceCodePoint(decodeUtf8At(label, start).codePoint)) break;
    end = start;
  }
  // The length limits count bytes and include the colon, leaving a name of 1 to 21 characters that
  // must start with an ASCII letter.
  const std::string stripped = label.substr(begin, end - begin);
  if (stripped.size() < 2 || stripped.size() > 22 || stripped.back() != ':' || !isLabelLetter(stripped.front()))
    return 0;
  std::string name = stripped.substr(0, stripped.size() - 1);
  for (char& ch : name) {
    // Only ASCII letters and spaces pass, so a bold "Step 2:" is no callout.
    if (!isLabelLetter(ch) && ch != ' ') return 0;
    ch = lowerAscii(ch);
  }
  if (name == "warning" || name == "caution") return 3;
  if (name == "danger") return 4;
  if (name == "tip") return 2;
  return 1;
}

// The context needs measure, ascent and descent set: they are called without a check, and an empty
// std::function throws.
LaidOut layoutRichText(const RichDoc& doc, const LayoutContext& ctx, double width, const std::vector<BoxRange>& boxes) {
  return DocLayout(doc, ctx, width, boxes).run();
}

}  // namespace mirsel
