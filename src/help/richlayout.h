// Rich-text layout: a RichDoc laid out at a width into horizontal bands of things to draw and caret
// places, through a host that measures text (screen fonts or PDF fonts). Layout never draws and never
// touches a font; the host's callbacks give every width and metric.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "help/richdoc.h"
#include "help/richeditor.h"

namespace mirsel {

enum class FontFace : uint8_t { regular = 0, bold = 1, italic = 2, boldItalic = 3, mono = 4 };
// The number of the face among the UI's fonts (uiFont's style) and in tables of five faces.
constexpr int fontFaceIndex(FontFace face) { return static_cast<int>(face); }

enum ColorRole : uint8_t {
  crText = 0,
  crMuted = 1,
  crLink = 2,
  crCode = 3,
  crCodeBack = 4,
  crQuoteBar = 5,
  crRule = 6,
  crGrid = 7,
  crShade = 8,
  crHtml = 9,
  crMarker = 10,
  crDanger = 11,
  crQuoteBack = 12,
  crTip = 13,
  crWarning = 14,
  crWarningBack = 15,
  crWarningLabel = 16,
  crDangerBack = 17,
};

enum class DrawKind : uint8_t { text = 0, rect = 1, rule = 2, image = 3, checkBox = 4, bullet = 5 };

enum class BulletShape : int32_t { disc = 0, ring = 1, square = 2 };

struct ImageExtent {
  double w = 0.0;
  double h = 0.0;
};

// The host of a layout. Each callback shares the environment it captured: copying the context shares
// them, destroyLayoutContext drops them.
struct LayoutContext {
  std::function<double(std::string_view text, FontFace face, double size)> measure;
  std::function<double(FontFace face, double size)> ascent;
  std::function<double(FontFace face, double size)> descent;
  std::function<ImageExtent(const std::string& src)> imageSize;  // may be empty
  // Optional: appends to `widths` the widths of the prefixes of a text, one per code point in order
  // (the last is the whole text's width), each equal bit for bit to measure() of that prefix. A host whose measure adds
  // advances and kerning left to right gives them all in one pass; without it each prefix is measured
  // anew. The host may stop after the first width above `limit`: a word is needed only as far as a
  // line holds.
  std::function<void(std::string_view text, FontFace face, double size, double limit, std::vector<double>& widths)>
      measurePrefixes;
  double baseSize = 14.0;
  double unit = 1.0;
};

void destroyLayoutContext(LayoutContext& ctx);

struct DrawItem {
  DrawKind kind = DrawKind::text;
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
  std::string text;
  FontFace face = FontFace::regular;
  double size = 0.0;
  ColorRole role = crText;
  std::string src;
  bool checked = false;
  int32_t block = 0;
  BulletShape shape = BulletShape::disc;
};

struct CaretLine {
  RichPos pos;
  std::vector<double> stops;
  double top = 0.0;
  double bottom = 0.0;
  bool endsHere = false;
};

struct LaidBand {
  double y = 0.0;
  double height = 0.0;
  int32_t block = 0;
  std::vector<DrawItem> drawItems;
  std::vector<CaretLine> carets;
};

struct LaidOut {
  std::vector<LaidBand> bands;
  double width = 0.0;
  double height = 0.0;
};

void destroyLaidOut(LaidOut& laid);

// One help box over the blocks first..last (inclusive).
struct BoxRange {
  int32_t first = 0;
  int32_t last = 0;
  std::string title;
  ColorRole role = crMuted;
};

BoxRange newBoxRange(int32_t first, int32_t last, std::string title, ColorRole role);

// ---- Line layout of one text ----

struct ParaStyle {
  bool bold = false;
  ColorRole role = crText;
  bool mono = false;
};

struct ParaLine {
  double height = 0.0;
  std::vector<DrawItem> items;
  CaretLine caret;
};

// A word, a run of spaces, a tab, a hard break or an inline image of one text.
struct LayoutAtom {
  int32_t start = 0;
  int32_t end = 0;  // exclusive
  std::string text;
  FontFace face = FontFace::regular;
  double size = 0.0;
  ColorRole role = crText;
  uint8_t style = 0;
  int32_t link = 0;
  double width = 0.0;
  std::vector<double> stops;
  bool isImage = false;
  double imageW = 0.0;
  double imageH = 0.0;
  std::string src;
  bool isSpace = false;
  bool isTab = false;
  bool isBreak = false;
};

struct AtomLine {
  std::vector<LayoutAtom> atoms;
  double width = 0.0;
  double ascent = 0.0;
  double descent = 0.0;
};

FontFace faceForStyle(uint8_t style, bool bold);

std::vector<LayoutAtom> tokenizeRichText(const LayoutContext& ctx, const RichDoc& doc, const RichText& chars,
                                         double size, const ParaStyle& style, double width);

void measureAtom(const LayoutContext& ctx, LayoutAtom& atom);

std::vector<AtomLine> breakLines(const LayoutContext& ctx, std::vector<LayoutAtom> atoms, double width, double size,
                                 const ParaStyle& style);

void appendAtom(LayoutAtom atom, std::vector<AtomLine>& lines, double tabWidth);

std::vector<ParaLine> layoutParagraph(const LayoutContext& ctx, const RichDoc& doc, const RichText& chars,
                                      double size, const ParaStyle& style, const RichPos& pos, double x,
                                      double width, CellAlign align);

// ---- Document layout ----

LaidOut layoutRichText(const RichDoc& doc, const LayoutContext& ctx, double width, const std::vector<BoxRange>& boxes);

// 0 no callout, 1 a callout of another kind, 2 tip, 3 warning or caution, 4 danger.
int32_t calloutKind(const RichBlock& block);

double headingScale(int32_t level);

// The list and quote part of a block's left indent.
double blockIndent(const LayoutContext& ctx, const RichBlock& block);

}  // namespace mirsel
