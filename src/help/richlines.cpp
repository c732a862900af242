// Line layout of one run of styled characters: words, spaces, tabs, hard breaks and inline images,
// measured through the host, broken greedily into lines, aligned, and turned into draw items and
// caret places. Host callbacks may raise; nothing here catches, so an error leaves the call at once
// with no partial result.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "help/richlayout.h"

namespace mirsel {

namespace {

constexpr int32_t kObjectReplacement = 0xFFFC;
constexpr double kFitSlack = 0.01;

double baseLength(const LayoutContext& ctx) { return ctx.baseSize * ctx.unit; }

bool isBlankRune(int32_t rune) { return rune == 32 || rune == 9; }

// Ascent and descent of the faces and sizes met in one call, asked of the host once each: a long
// text has thousands of atoms but only a handful of (face, size) pairs.
class MetricsMemo {
 public:
  explicit MetricsMemo(const LayoutContext& ctx) : ctx_(ctx) {}

  double ascent(FontFace face, double size) { return find(face, size).ascent; }
  double descent(FontFace face, double size) { return find(face, size).descent; }

 private:
  struct Entry {
    FontFace face;
    double size;
    double ascent;
    double descent;
  };
  const Entry& find(FontFace face, double size) {
    for (const Entry& e : entries_)
      if (e.face == face && e.size == size) return e;
    const double a = ctx_.ascent(face, size);
    const double d = ctx_.descent(face, size);
    entries_.push_back({face, size, a, d});
    return entries_.back();
  }
  const LayoutContext& ctx_;
  std::vector<Entry> entries_;
};

// The widths of the prefixes of a text holding TABs, each written as four spaces: a TAB's stop is
// the width after its fourth space. Only code texts keep tabs inside words, and their lines are
// short, so the whole text is measured.
void measureTabbedStops(const LayoutContext& ctx, std::string_view text, FontFace face, double size,
                        std::vector<double>& stops) {
  std::string expanded;
  std::vector<size_t> ends;  // byte end of each code point in the expanded text
  for (size_t pos = 0; pos < text.size();) {
    const Utf8Char c = decodeUtf8At(text, pos);
    if (c.codePoint == '\t' && c.length == 1) {
      expanded += "    ";
    } else {
      expanded.append(text.substr(pos, static_cast<size_t>(c.length)));
    }
    pos += static_cast<size_t>(c.length);
    ends.push_back(expanded.size());
  }
  size_t first = 0;
  if (ctx.measurePrefixes) {
    std::vector<double> widths;
    ctx.measurePrefixes(expanded, face, size, std::numeric_limits<double>::infinity(), widths);
    size_t cp = 0;
    size_t mpos = 0;
    for (; first < ends.size(); ++first) {
      while (mpos < ends[first]) {
        mpos += static_cast<size_t>(decodeUtf8At(expanded, mpos).length);
        ++cp;
      }
      if (cp > widths.size()) break;  // a host that stopped short: measure the rest one by one
      stops.push_back(widths[cp - 1]);
    }
  }
  for (size_t i = first; i < ends.size(); ++i) stops.push_back(ctx.measure(std::string_view(expanded).substr(0, ends[i]), face, size));
}

// The widths of the prefixes of `text`, one per code point, appended to `stops`. Measuring stops
// after the first width above `limit`: the greedy breaker needs no more of a word than a line holds,
// and a prefix already wider than a line means the word is (widths of prefixes do not shrink as
// characters are added). The work is in proportion to what is measured, never to the whole text, so
// a long pasted word costs a line's worth per line. Returns true when every code point was measured.
bool measurePrefixStops(const LayoutContext& ctx, std::string_view text, FontFace face, double size, double limit,
                        bool hasTab, std::vector<double>& stops) {
  if (hasTab) {
    measureTabbedStops(ctx, text, face, size, stops);
    return true;
  }
  size_t pos = 0;  // bytes measured so far
  if (ctx.measurePrefixes) {
    // The host appends straight to the stops; then check that it gave one width per character up to
    // the end or to the first width past the limit.
    const size_t first = stops.size();
    ctx.measurePrefixes(text, face, size, limit, stops);
    size_t k = first;
    for (; k < stops.size() && pos < text.size(); ++k) {
      pos += static_cast<size_t>(decodeUtf8At(text, pos).length);
      if (stops[k] > limit) {
        stops.resize(k + 1);
        return pos >= text.size();
      }
    }
    stops.resize(k);  // more widths than characters: the extra ones are dropped
    // A host that stopped short of the limit: measure the rest prefix by prefix.
  }
  while (pos < text.size()) {
    pos += static_cast<size_t>(decodeUtf8At(text, pos).length);
    const double w = ctx.measure(text.substr(0, pos), face, size);
    stops.push_back(w);
    if (w > limit) return pos >= text.size();
  }
  return true;
}

bool hasTabChar(std::string_view text) { return text.find('\t') != std::string_view::npos; }

FontFace wordFace(uint8_t style, const ParaStyle& para) { return para.mono ? FontFace::mono : faceForStyle(style, para.bold); }

double wordSize(uint8_t style, double size, const ParaStyle& para) {
  return !para.mono && (style & (tsCode | tsHtml)) != 0 ? 0.9 * size : size;
}

ColorRole wordRole(uint8_t style, int32_t link, const ParaStyle& para) {
  if (para.mono) return para.role;
  if (link != 0) return crLink;
  if ((style & tsHtml) != 0) return crHtml;
  if ((style & tsCode) != 0) return crCode;
  return para.role;
}

ImageExtent fittedImageSize(const LayoutContext& ctx, const std::string& src, double width) {
  const double s = baseLength(ctx);
  ImageExtent e;
  if (ctx.imageSize) e = ctx.imageSize(src);
  // Sizes that are not finite numbers count as unknown, like zero or negative ones.
  if (!(std::isfinite(e.w) && std::isfinite(e.h) && e.w > 0 && e.h > 0)) {
    e.w = std::min(width, 12.0 * s);
    e.h = 3.0 * s;
  }
  if (e.w > width) {
    e.h = e.h * width / e.w;
    e.w = width;
  }
  if (e.h > 24.0 * s) {
    e.w = e.w * 24.0 * s / e.h;
    e.h = 24.0 * s;
  }
  return e;
}

// A word being broken over lines: its text from byte `from` on, its characters from `start` on, and
// the stops measured of that rest so far. A word far wider than a line is measured a line at a time.
struct WordRest {
  LayoutAtom atom;  // face, size, role, style, link of the whole word; text of the whole word
  size_t from = 0;
  int32_t start = 0;
  std::vector<double> stops;
  bool complete = false;
  size_t lastTab = std::string::npos;  // byte of the word's last TAB
  bool hasTab() const { return lastTab != std::string::npos && lastTab >= from; }
};

void measureRest(const LayoutContext& ctx, WordRest& rest, double limit) {
  rest.stops.assign(1, 0.0);
  rest.complete = measurePrefixStops(ctx, std::string_view(rest.atom.text).substr(rest.from), rest.atom.face,
                                     rest.atom.size, limit, rest.hasTab(), rest.stops);
}

// The first k characters of the rest as an atom of their own; their stops are those already measured
// (a prefix's width does not depend on what follows it).
LayoutAtom takePiece(WordRest& rest, int32_t k) {
  LayoutAtom piece;
  piece.face = rest.atom.face;
  piece.size = rest.atom.size;
  piece.role = rest.atom.role;
  piece.style = rest.atom.style;
  piece.link = rest.atom.link;
  piece.isSpace = rest.atom.isSpace;
  size_t bytes = rest.from;
  for (int32_t j = 0; j < k; ++j) bytes += static_cast<size_t>(decodeUtf8At(rest.atom.text, bytes).length);
  piece.text = rest.atom.text.substr(rest.from, bytes - rest.from);
  piece.start = rest.start;
  piece.end = rest.start + k;
  piece.stops.assign(rest.stops.begin(), rest.stops.begin() + k + 1);
  piece.width = k > 0 ? piece.stops.back() : 0.0;
  rest.from = bytes;
  rest.start += k;
  return piece;
}

LayoutAtom wholeRest(WordRest& rest) {
  LayoutAtom a = std::move(rest.atom);
  a.text.erase(0, rest.from);
  a.start = rest.start;
  a.stops = std::move(rest.stops);
  a.width = a.stops.size() > 1 ? a.stops.back() : 0.0;
  return a;
}

class LineBreaker {
 public:
  LineBreaker(const LayoutContext& ctx, double width, double size) : ctx_(ctx), width_(width) {
    tabWidth_ = ctx.measure("    ", FontFace::regular, size);
    if (!(tabWidth_ > 1e-6)) tabWidth_ = 1e-6;
    lines_.emplace_back();
  }

  std::vector<AtomLine> run(std::vector<LayoutAtom> atoms) {
    // Measure every atom as far as a line holds; a word measured only in part is wider than any line.
    std::vector<bool> complete(atoms.size(), true);
    for (size_t i = 0; i < atoms.size(); ++i) {
      LayoutAtom& a = atoms[i];
      if (a.isImage || a.isTab || a.isBreak || a.isSpace) {
        measureAtom(ctx_, a);
        continue;
      }
      a.stops.assign(1, 0.0);
      complete[i] = measurePrefixStops(ctx_, a.text, a.face, a.size, limit(), hasTabChar(a.text), a.stops);
      a.width = a.stops.back();
    }
    size_t i = 0;
    while (i < atoms.size()) {
      LayoutAtom& a = atoms[i];
      if (a.isBreak) {
        appendAtom(std::move(a), lines_, tabWidth_);
        lines_.emplace_back();
        ++i;
        continue;
      }
      if (a.isSpace || a.isTab) {
        appendAtom(std::move(a), lines_, tabWidth_);
        ++i;
        continue;
      }
      size_t groupEnd = i;
      bool whole = true;
      double r = 0.0;
      while (groupEnd < atoms.size() && !atoms[groupEnd].isSpace && !atoms[groupEnd].isTab &&
             !atoms[groupEnd].isBreak) {
        r += atoms[groupEnd].width;
        whole = whole && complete[groupEnd];
        ++groupEnd;
      }
      placeGroup(atoms, complete, i, groupEnd, whole, r);
      i = groupEnd;
    }
    return std::move(lines_);
  }

 private:
  double limit() const { return width_ + kFitSlack; }
  AtomLine& last() { return lines_.back(); }
  bool lastEmpty() { return last().atoms.empty(); }

  void placeGroup(std::vector<LayoutAtom>& atoms, const std::vector<bool>& complete, size_t from, size_t to,
                  bool whole, double r) {
    for (;;) {
      const double remaining = width_ - last().width;
      if (whole && (r <= remaining + kFitSlack || (lastEmpty() && r <= width_ + kFitSlack))) {
        for (size_t j = from; j < to; ++j) appendAtom(std::move(atoms[j]), lines_, tabWidth_);
        return;
      }
      if (!lastEmpty() && ((whole && r <= width_ + kFitSlack) || remaining < 0.3 * width_)) {
        lines_.emplace_back();
        continue;
      }
      break;
    }
    for (size_t j = from; j < to; ++j) placeOne(std::move(atoms[j]), complete[j]);
  }

  // One atom of a group wider than a line.
  void placeOne(LayoutAtom atom, bool complete) {
    if (complete && atom.width <= (width_ - last().width) + kFitSlack) {
      appendAtom(std::move(atom), lines_, tabWidth_);
      return;
    }
    if (atom.isImage) {
      if (!lastEmpty()) lines_.emplace_back();
      appendAtom(std::move(atom), lines_, tabWidth_);
      return;
    }
    WordRest rest;
    rest.stops = std::move(atom.stops);
    rest.complete = complete;
    rest.lastTab = atom.text.rfind('\t');
    rest.start = atom.start;
    rest.atom = std::move(atom);
    for (;;) {
      const double remaining = width_ - last().width;
      if (rest.complete && rest.stops.back() <= remaining + kFitSlack) {
        appendAtom(wholeRest(rest), lines_, tabWidth_);
        return;
      }
      int32_t k = 0;
      for (int32_t j = static_cast<int32_t>(rest.stops.size()) - 1; j >= 1; --j) {
        if (rest.stops[static_cast<size_t>(j)] <= remaining + kFitSlack) {
          k = j;
          break;
        }
      }
      if (k == 0 && !lastEmpty()) {
        lines_.emplace_back();
        continue;
      }
      if (k == 0) k = 1;
      LayoutAtom piece = takePiece(rest, k);
      const bool restEmpty = rest.from >= rest.atom.text.size();
      appendAtom(std::move(piece), lines_, tabWidth_);
      // A lone character wider than the line leaves nothing to carry over: no empty line after it.
      if (restEmpty) return;
      lines_.emplace_back();
      measureRest(ctx_, rest, limit());
    }
  }

  const LayoutContext& ctx_;
  double width_;
  double tabWidth_ = 1e-6;
  std::vector<AtomLine> lines_;
};

void setLineMetrics(MetricsMemo& metrics, std::vector<AtomLine>& lines, double size, const ParaStyle& style) {
  const FontFace paraFace = style.mono ? FontFace::mono : FontFace::regular;
  const double a0 = metrics.ascent(paraFace, size);
  const double d0 = metrics.descent(paraFace, size);
  for (AtomLine& line : lines) {
    line.ascent = a0;
    line.descent = d0;
    for (const LayoutAtom& atom : line.atoms) {
      if (atom.isImage) {
        line.ascent = std::max(line.ascent, atom.imageH);
        continue;
      }
      line.ascent = std::max(line.ascent, metrics.ascent(atom.face, atom.size));
      line.descent = std::max(line.descent, metrics.descent(atom.face, atom.size));
    }
  }
}

std::string drawnText(const std::string& text) {
  if (text.find('\t') == std::string::npos) return text;
  std::string out;
  for (char ch : text) {
    if (ch == '\t') {
      out += "    ";
    } else {
      out += ch;
    }
  }
  return out;
}

void drawAtom(const LayoutContext& ctx, MetricsMemo& metrics, const LayoutAtom& atom, const ParaStyle& style,
              double pen, double baseline, std::vector<DrawItem>& items) {
  const double s = baseLength(ctx);
  if (atom.isImage) {
    DrawItem it;
    it.kind = DrawKind::image;
    it.x = pen;
    it.y = baseline - atom.imageH;
    it.w = atom.imageW;
    it.h = atom.imageH;
    it.src = atom.src;
    it.text = atom.text;
    items.push_back(std::move(it));
    return;
  }
  const bool decorated = (atom.style & (tsCode | tsStrike)) != 0 || atom.link != 0;
  if (atom.isSpace && !decorated) return;
  const double a = metrics.ascent(atom.face, atom.size);
  const double d = metrics.descent(atom.face, atom.size);
  if ((atom.style & tsCode) != 0 && !style.mono) {
    DrawItem it;
    it.kind = DrawKind::rect;
    it.role = crCodeBack;
    it.x = pen - 0.12 * s;
    it.y = baseline - a - 0.05 * s;
    it.w = atom.width + 0.24 * s;
    it.h = a + d + 0.1 * s;
    items.push_back(std::move(it));
  }
  if (!atom.isSpace) {
    DrawItem it;
    it.kind = DrawKind::text;
    it.x = pen;
    it.y = baseline;
    it.text = drawnText(atom.text);
    it.face = atom.face;
    it.size = atom.size;
    it.role = atom.role;
    it.w = atom.width;
    items.push_back(std::move(it));
  }
  if ((atom.style & tsStrike) != 0) {
    DrawItem it;
    it.kind = DrawKind::rule;
    it.x = pen;
    it.y = baseline - 0.32 * a;
    it.w = atom.width;
    it.role = atom.role;
    items.push_back(std::move(it));
  }
  if (atom.link != 0) {
    DrawItem it;
    it.kind = DrawKind::rule;
    it.x = pen;
    it.y = baseline + 0.45 * d;
    it.w = atom.width;
    it.role = crLink;
    items.push_back(std::move(it));
  }
}

double alignedX(const AtomLine& line, double x, double width, CellAlign align) {
  double l = line.width;
  for (size_t j = line.atoms.size(); j > 0; --j) {
    const LayoutAtom& a = line.atoms[j - 1];
    if (!(a.isSpace || a.isTab || a.isBreak)) break;
    l -= a.width;
  }
  if (align == caRight) return x + std::max(width - l, 0.0);
  if (align == caCenter) return x + std::max((width - l) / 2, 0.0);
  return x;
}

}  // namespace

FontFace faceForStyle(uint8_t style, bool bold) {
  if ((style & (tsCode | tsHtml)) != 0) return FontFace::mono;
  const bool b = bold || (style & tsBold) != 0;
  const bool i = (style & tsItalic) != 0;
  if (b && i) return FontFace::boldItalic;
  if (b) return FontFace::bold;
  if (i) return FontFace::italic;
  return FontFace::regular;
}

std::vector<LayoutAtom> tokenizeRichText(const LayoutContext& ctx, const RichDoc& doc, const RichText& chars,
                                         double size, const ParaStyle& style, double width) {
  std::vector<LayoutAtom> atoms;
  const int32_t n = static_cast<int32_t>(chars.size());
  const auto styleOf = [&](int32_t i) -> uint8_t { return style.mono ? 0 : chars[static_cast<size_t>(i)].style; };
  const auto linkOf = [&](int32_t i) -> int32_t { return style.mono ? 0 : chars[static_cast<size_t>(i)].link; };
  int32_t i = 0;
  while (i < n) {
    const int32_t rune = chars[static_cast<size_t>(i)].rune;
    const uint8_t st = styleOf(i);
    const int32_t link = linkOf(i);
    LayoutAtom a;
    a.start = i;
    a.style = st;
    a.link = link;
    if (rune == '\n') {
      a.end = i + 1;
      a.isBreak = true;
      a.face = style.mono ? FontFace::mono : FontFace::regular;
      a.size = size;
      a.role = style.role;
      atoms.push_back(std::move(a));
      ++i;
      continue;
    }
    if (!style.mono && rune == kObjectReplacement && link >= 1 &&
        static_cast<size_t>(link) <= doc.links.size() && doc.links[static_cast<size_t>(link - 1)].isImage) {
      const RichLink& entry = doc.links[static_cast<size_t>(link - 1)];
      const ImageExtent e = fittedImageSize(ctx, entry.url, width);
      a.end = i + 1;
      a.isImage = true;
      a.text = entry.alt;
      a.src = entry.url;
      a.imageW = e.w;
      a.imageH = e.h;
      a.face = faceForStyle(st, style.bold);
      a.size = size;
      a.role = wordRole(st, link, style);
      atoms.push_back(std::move(a));
      ++i;
      continue;
    }
    if (!style.mono && rune == '\t') {
      a.end = i + 1;
      a.text = "\t";
      a.isSpace = true;
      a.isTab = true;
      a.face = faceForStyle(st, style.bold);
      a.size = size;
      a.role = style.role;
      atoms.push_back(std::move(a));
      ++i;
      continue;
    }
    const bool blank = isBlankRune(rune);
    int32_t j = i + 1;
    while (j < n) {
      const int32_t r = chars[static_cast<size_t>(j)].rune;
      if (styleOf(j) != st || linkOf(j) != link || r == '\n' || r == kObjectReplacement) break;
      if (!style.mono && r == '\t') break;
      if (isBlankRune(r) != blank) break;
      ++j;
    }
    for (int32_t k = i; k < j; ++k) appendValidUtf8(a.text, chars[static_cast<size_t>(k)].rune);
    a.end = j;
    a.isSpace = blank;
    a.face = wordFace(st, style);
    a.size = wordSize(st, size, style);
    a.role = wordRole(st, link, style);
    atoms.push_back(std::move(a));
    i = j;
  }
  return atoms;
}

void measureAtom(const LayoutContext& ctx, LayoutAtom& atom) {
  if (atom.isImage) {
    atom.stops = {0.0, atom.imageW};
    atom.width = atom.imageW;
    return;
  }
  atom.stops.assign(1, 0.0);
  measurePrefixStops(ctx, atom.text, atom.face, atom.size, std::numeric_limits<double>::infinity(),
                     hasTabChar(atom.text), atom.stops);
  atom.width = atom.stops.size() > 1 ? atom.stops.back() : 0.0;
}

void appendAtom(LayoutAtom atom, std::vector<AtomLine>& lines, double tabWidth) {
  if (lines.empty()) lines.emplace_back();
  AtomLine& line = lines.back();
  if (atom.isTab) {
    const double c = line.width;
    const double w = (std::floor(c / tabWidth + 1e-6) + 1) * tabWidth - c;
    atom.width = w;
    atom.stops = {0.0, w};
  }
  line.width += atom.width;
  line.atoms.push_back(std::move(atom));
}

std::vector<AtomLine> breakLines(const LayoutContext& ctx, std::vector<LayoutAtom> atoms, double width, double size,
                                 const ParaStyle& style) {
  LineBreaker breaker(ctx, width, size);
  std::vector<AtomLine> lines = breaker.run(std::move(atoms));
  MetricsMemo metrics(ctx);
  setLineMetrics(metrics, lines, size, style);
  return lines;
}

std::vector<ParaLine> layoutParagraph(const LayoutContext& ctx, const RichDoc& doc, const RichText& chars,
                                      double size, const ParaStyle& style, const RichPos& pos, double x,
                                      double width, CellAlign align) {
  std::vector<AtomLine> lines =
      breakLines(ctx, tokenizeRichText(ctx, doc, chars, size, style, width), width, size, style);
  MetricsMemo metrics(ctx);
  const double g = 0.32 * size * ctx.unit;
  std::vector<ParaLine> out;
  out.reserve(lines.size());
  int32_t previousEnd = 0;
  for (size_t li = 0; li < lines.size(); ++li) {
    const AtomLine& line = lines[li];
    ParaLine pl;
    pl.height = line.ascent + line.descent + g;
    const double baseline = 0.5 * g + line.ascent;
    const double x0 = alignedX(line, x, width, align);
    CaretLine& caret = pl.caret;
    caret.pos = RichPos{pos.block, pos.row, pos.col, line.atoms.empty() ? previousEnd : line.atoms.front().start};
    caret.top = 0.25 * g;
    caret.bottom = 0.75 * g + line.ascent + line.descent;
    caret.endsHere = li + 1 == lines.size();
    caret.stops.reserve(1 + static_cast<size_t>(line.atoms.empty() ? 0 : line.atoms.back().end - caret.pos.offset));
    caret.stops.push_back(x0);
    double pen = x0;
    for (const LayoutAtom& atom : line.atoms) {
      if (atom.isBreak) {
        caret.stops.push_back(pen);
        continue;
      }
      for (size_t k = 1; k < atom.stops.size(); ++k) caret.stops.push_back(pen + atom.stops[k]);
      drawAtom(ctx, metrics, atom, style, pen, baseline, pl.items);
      pen += atom.width;
    }
    if (!line.atoms.empty()) previousEnd = line.atoms.back().end;
    out.push_back(std::move(pl));
  }
  return out;
}

}  // namespace mirsel
