// Type 2 and CFF2 charstrings into outlines: hints counted but not applied, widths skipped (advances
// come from hmtx), variation data reduced to the default instance.
#include <cmath>

#include "fonts/cff.h"
#include "fonts/cff_internal.h"

namespace mirsel {
namespace cff {

namespace {

enum : int32_t {
  opHstem = 1, opVstem = 3, opVmoveto = 4, opRlineto = 5, opHlineto = 6, opVlineto = 7, opRrcurveto = 8,
  opCallsubr = 10, opReturn = 11, opEscape = 12, opEndchar = 14, opVsindex = 15, opBlend = 16, opHstemhm = 18,
  opHintmask = 19, opCntrmask = 20, opRmoveto = 21, opHmoveto = 22, opVstemhm = 23, opRcurveline = 24,
  opRlinecurve = 25, opVvcurveto = 26, opHhcurveto = 27, opCallgsubr = 29, opVhcurveto = 30, opHvcurveto = 31,
};

// Interpreter for one nesting level. Each subroutine call gets a new Machine, but all share the
// CharstringState, so operands, pen position, hint count and token count carry across calls.
struct Machine {
  const CffFont& f;
  CharstringState& s;
  const CffIndex* local;
  int depth;

  size_t maxStack() const { return f.isCFF2 ? 513 : 48; }
  size_t n() const { return s.stack.size(); }
  double at(size_t i) const { return s.stack[i]; }
  void need(size_t k) const {
    if (n() < k) bad("stack underflow");
  }
  void push(double v) {
    if (n() >= maxStack()) bad("stack overflow");
    s.stack.push_back(v);
  }

  // Drops a leading width operand the first time a stack-clearing operator meets one too many.
  void widthRule(int32_t op) {
    // CFF2 charstrings carry no width, and in CFF only the first stack-clearing operator can have
    // one.
    if (f.isCFF2 || s.widthSeen) return;
    bool extra = false;
    switch (op) {
      case opHstem: case opVstem: case opHstemhm: case opVstemhm: case opHintmask: case opCntrmask:
        extra = n() % 2 == 1; break;
      // A move takes two operands, so 50 10 20 before it means width 50 and a move by (10, 20).
      case opRmoveto: extra = n() > 2; break;
      case opHmoveto: case opVmoveto: extra = n() > 1; break;
      case opEndchar: extra = n() == 1 || n() == 5; break;
      // Other operators, subroutine calls among them, leave the question open, so a width pushed
      // before a call is still found by the first move or hint inside the subroutine.
      default: return;
    }
    // Set even when no width was present, so an extra operand at a later operator is not taken for
    // one.
    s.widthSeen = true;
    if (extra) s.stack.erase(s.stack.begin());
  }

  void curve(size_t i) { cffCurveTo(s, at(i), at(i + 1), at(i + 2), at(i + 3), at(i + 4), at(i + 5)); }

  // Each operand is one line, with the axis switching every time: starting horizontally, 10 20 30
  // goes right 10, up 20, right 30.
  void alternatingLines(bool horizontal) {
    for (size_t i = 0; i < n(); ++i, horizontal = !horizontal) {
      if (horizontal) cffLineTo(s, at(i), 0);
      else cffLineTo(s, 0, at(i));
    }
  }

  void alternatingCurves(bool vertical) {
    // Curves use four operands each and alternate between starting vertically and horizontally.
    // The subtraction cannot wrap, since i advances only while four operands remain.
    for (size_t i = 0; n() - i >= 4; i += 4, vertical = !vertical) {
      // A fifth operand left at the last curve is its otherwise zero end delta. With nine operands
      // the first curve gets 0 and the second gets operand 8.
      const double e = n() - i == 5 ? at(i + 4) : 0;
      if (vertical) cffCurveTo(s, 0, at(i), at(i + 1), at(i + 2), at(i + 3), e);
      else cffCurveTo(s, at(i), 0, at(i + 1), at(i + 2), e, at(i + 3));
    }
  }

  void callSubroutine(const CffIndex* index) {
    need(1);
    const int32_t count = index ? index->count() : 0;
    // Stored numbers are shifted by a bias that depends on the count: among 200 subroutines the
    // bias is 107, so operand -107 calls number 0.
    const int64_t number = truncInt(s.stack.back()) + subrBias(count);
    // Removed before the call, so the subroutine sees just the operands meant for it.
    s.stack.pop_back();
    if (number < 0 || number >= count) bad("subroutine out of range");
    const auto& [start, end] = index->items[static_cast<size_t>(number)];
    runCharstring(f, s, start, end, local, depth + 1);
  }

  void blend() {
    need(1);
    const int64_t k = truncInt(s.stack.back());
    s.stack.pop_back();
    const int64_t r = regionCountOf(f, s.vsindex);
    if (k < 0 || static_cast<int64_t>(n()) < k * (r + 1)) bad("bad blend");
    // Same reduction as in parseDict: with k = 1 and two regions, three operands shrink to the
    // first, which stays for the next operator.
    s.stack.resize(static_cast<size_t>(static_cast<int64_t>(n()) - k * r));
  }

  // One-byte operators; returns false when the stack is to be kept.
  bool oneByte(int32_t op, int64_t& pos, bool& leave) {
    widthRule(op);
    switch (op) {
      case opHstem: case opVstem: case opHstemhm: case opVstemhm:
        s.hints += static_cast<int32_t>(n() / 2);
        return true;
      case opHintmask: case opCntrmask:
        // Operands still waiting here are stem hints whose operator was left out. They must be
        // counted, since the mask length depends on the total.
        s.hints += static_cast<int32_t>(n() / 2);
        // The mask has one bit per hint, rounded up to whole bytes: 9 hints take 2. Without the
        // skip these bytes would run as operators.
        pos += (int64_t{s.hints} + 7) / 8;
        return true;
      // Taken from the top of the stack, so surplus operands below are ignored.
      case opRmoveto: need(2); cffMoveTo(s, at(n() - 2), at(n() - 1)); return true;
      case opHmoveto: need(1); cffMoveTo(s, at(n() - 1), 0); return true;
      case opVmoveto: need(1); cffMoveTo(s, 0, at(n() - 1)); return true;
      case opRlineto:
        for (size_t i = 0; i + 2 <= n(); i += 2) cffLineTo(s, at(i), at(i + 1));
        return true;
      case opHlineto: alternatingLines(true); return true;
      case opVlineto: alternatingLines(false); return true;
      case opRrcurveto:
        for (size_t i = 0; i + 6 <= n(); i += 6) curve(i);
        return true;
      case opRcurveline: {
        need(8);
        size_t i = 0;
        // The bound keeps two operands back for the closing line: with 14, curves start at 0 and 6
        // and the line uses 12 and 13.
        for (; i + 6 + 2 <= n(); i += 6) curve(i);
        if (i + 2 <= n()) cffLineTo(s, at(i), at(i + 1));
        return true;
      }
      case opRlinecurve: {
        need(8);
        size_t i = 0;
        // The reverse case keeps six back for the closing curve: with 10 operands, lines start at
        // 0 and 2 and the curve at 4.
        for (; i + 2 + 6 <= n(); i += 2) cffLineTo(s, at(i), at(i + 1));
        if (i + 6 <= n()) curve(i);
        return true;
      }
      case opVvcurveto: {
        // An odd count means a leading sideways delta, which applies to the first curve only; the
        // loop then resets it to 0. The horizontal form below works alike.
        size_t i = n() % 2;
        double dx = i ? at(0) : 0;
        for (; i + 4 <= n(); i += 4, dx = 0) cffCurveTo(s, dx, at(i), at(i + 1), at(i + 2), 0, at(i + 3));
        return true;
      }
      case opHhcurveto: {
        size_t i = n() % 2;
        double dy = i ? at(0) : 0;
        for (; i + 4 <= n(); i += 4, dy = 0) cffCurveTo(s, at(i), dy, at(i + 1), at(i + 2), at(i + 3), 0);
        return true;
      }
      case opVhcurveto: alternatingCurves(true); return true;
      case opHvcurveto: alternatingCurves(false); return true;
      // The stack survives calls and returns, because subroutines take operands from the caller
      // and may leave some behind.
      case opCallsubr: callSubroutine(local); return false;
      case opCallgsubr: callSubroutine(&f.globalSubrs); return false;
      // Ends this level alone, whereas endchar sets finished, which stops the loops of every
      // level.
      case opReturn: leave = true; return false;
      case opEndchar:
        if (!f.isCFF2) {
          closeContour(s);
          s.finished = true;
        }
        return true;
      case opVsindex:
        need(1);
        s.vsindex = static_cast<int32_t>(truncInt(s.stack.back()));
        return true;
      case opBlend: blend(); return false;
      default: return true;
    }
  }

  void flexCurves(const double (&v)[12]) {
    cffCurveTo(s, v[0], v[1], v[2], v[3], v[4], v[5]);
    cffCurveTo(s, v[6], v[7], v[8], v[9], v[10], v[11]);
  }

  // Two-byte operators (12 x); returns false when the stack is to be kept.
  bool twoByte(int32_t x) {
    // The top operand is the second argument: 10 3 with subtraction leaves 7. Results stay on the
    // stack.
    auto binary = [&](auto fn) {
      need(2);
      const double b = s.stack.back();
      s.stack.pop_back();
      s.stack.back() = fn(s.stack.back(), b);
      return false;
    };
    switch (x) {
      case 9: need(1); s.stack.back() = std::fabs(s.stack.back()); return false;
      case 10: return binary([](double a, double b) { return a + b; });
      case 11: return binary([](double a, double b) { return a - b; });
      // Division by zero gives 0, keeping infinities and NaN out of the coordinates.
      case 12: return binary([](double a, double b) { return b == 0 ? 0.0 : a / b; });
      case 14: need(1); s.stack.back() = -s.stack.back(); return false;
      case 18: need(1); s.stack.pop_back(); return false;
      case 24: return binary([](double a, double b) { return a * b; });
      case 26: need(1); s.stack.back() = s.stack.back() > 0 ? std::sqrt(s.stack.back()) : 0.0; return false;
      case 27: need(1); push(s.stack.back()); return false;
      case 28: need(2); std::swap(s.stack[n() - 1], s.stack[n() - 2]); return false;
      case 34: {  // hflex
        need(7);
        const double y0 = s.y;
        cffCurveTo(s, at(0), 0, at(1), at(2), at(3), 0);
        // The first curve has already moved s.y, so y0 - s.y brings the pen back to its starting
        // height: a rise of 5 is followed by -5.
        cffCurveTo(s, at(4), 0, at(5), y0 - s.y, at(6), 0);
        return true;
      }
      case 35: {  // flex
        // The thirteenth operand, the flex depth, is required but not used, since both curves are
        // drawn regardless.
        need(13);
        const double v[12] = {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), at(10), at(11)};
        flexCurves(v);
        return true;
      }
      case 36: {  // hflex1
        need(9);
        // The last vertical delta cancels the others so that the flex ends at its starting height:
        // 3, 4 and -2 give -5.
        const double dy6 = -(at(1) + at(3) + at(7));
        const double v[12] = {at(0), at(1), at(2), at(3), at(4), 0, at(5), 0, at(6), at(7), at(8), dy6};
        flexCurves(v);
        return true;
      }
      case 37: {  // flex1
        need(11);
        double dx = 0, dy = 0;
        for (size_t i = 0; i < 10; i += 2) dx += at(i), dy += at(i + 1);
        double dx6 = at(10), dy6 = -dy;
        // The last operand belongs to the axis with the larger total travel, and the other axis
        // returns to its start. Totals of 50 across and 3 up give a final step of (operand, -3); a
        // tie goes to the vertical.
        if (!(std::fabs(dx) > std::fabs(dy))) dx6 = -dx, dy6 = at(10);
        const double v[12] = {at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7), at(8), at(9), dx6, dy6};
        flexCurves(v);
        return true;
      }
      default: return true;
    }
  }

  void run(int64_t start, int64_t end) {
    if (depth > kMaxSubrDepth) bad("subroutines nested too deep");
    int64_t pos = start;
    while (pos < end && !s.finished) {
      // Counted across all levels, because nested calls that each repeat a subroutine could
      // multiply the work far beyond the data's size even within the depth limit.
      if (++s.tokens > kMaxTokens) bad("charstring runs too long");
      const int32_t b0 = byteAt(f, pos++);
      if (b0 == 28 || b0 >= 32) {
        push(operand(b0, pos));
        continue;
      }
      bool leave = false, clear;
      if (b0 == opEscape) clear = twoByte(byteAt(f, pos++));
      else clear = oneByte(b0, pos, leave);
      if (clear) s.stack.clear();
      if (leave) return;
    }
  }

  double operand(int32_t b0, int64_t& pos) {
    if (b0 == 28) {
      const int32_t v = static_cast<int16_t>(static_cast<uint16_t>((byteAt(f, pos) << 8) | byteAt(f, pos + 1)));
      pos += 2;
      return v;
    }
    if (b0 <= 246) return b0 - 139;
    if (b0 <= 250) return (b0 - 247) * 256 + byteAt(f, pos++) + 108;
    if (b0 <= 254) return -(b0 - 251) * 256 - byteAt(f, pos++) - 108;
    // Byte 255 starts a 16.16 fixed-point number: 0x00018000 is 98304, which gives 1.5.
    const int32_t v = static_cast<int32_t>(u32At(f, pos));
    pos += 4;
    return v / 65536.0;
  }
};

// A line or curve without a preceding move starts a contour at the pen's current position.
void startIfClosed(CharstringState& s) {
  if (s.open) return;
  s.current.push_back({s.x, s.y, false});
  s.open = true;
}

}  // namespace

// The bias must match the count of the INDEX being called: 1239 subroutines give 107 and 1240 give
// 1131.
int32_t subrBias(int32_t count) {
  if (count < 1240) return 107;
  if (count < 33900) return 1131;
  return 32768;
}

void closeContour(CharstringState& s) {
  auto& c = s.current;
  if (c.size() >= 2) {
    const CffPoint& first = c.front();
    const CffPoint& last = c.back();
    // Contours close implicitly, so an end point equal to the start would add a zero-length edge
    // and is dropped.
    if (!last.control && std::fabs(last.x - first.x) <= 1e-9 && std::fabs(last.y - first.y) <= 1e-9) c.pop_back();
  }
  // A lone point, such as a move with nothing drawn after it, leaves no contour.
  if (c.size() >= 2) s.contours.push_back(std::move(c));
  c.clear();
  s.open = false;
}

void cffMoveTo(CharstringState& s, double dx, double dy) {
  // Closing does not take the pen back to the contour's start; the move is measured from the last
  // point drawn.
  closeContour(s);
  s.x += dx;
  s.y += dy;
  s.current.push_back({s.x, s.y, false});
  s.open = true;
}

void cffLineTo(CharstringState& s, double dx, double dy) {
  startIfClosed(s);
  s.x += dx;
  s.y += dy;
  s.current.push_back({s.x, s.y, false});
}

void cffCurveTo(CharstringState& s, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
  startIfClosed(s);
  // Each delta is relative to the point before it, not to the curve's start: from (0, 0), deltas
  // (1, 2), (3, 4), (5, 6) give controls (1, 2) and (4, 6) and the end (9, 12).
  const double c1x = s.x + dx1, c1y = s.y + dy1;
  const double c2x = c1x + dx2, c2y = c1y + dy2;
  s.x = c2x + dx3;
  s.y = c2y + dy3;
  s.current.push_back({c1x, c1y, true});
  s.current.push_back({c2x, c2y, true});
  s.current.push_back({s.x, s.y, false});
}

void runCharstring(const CffFont& f, CharstringState& s, int64_t start, int64_t end, const CffIndex* localSubrs,
                   int depth) {
  Machine{f, s, localSubrs, depth}.run(start, end);
}

}  // namespace cff

CffOutline cffGlyphOutline(const CffFont& font, int32_t glyph) {
  using namespace cff;
  if (glyph < 0 || glyph >= font.charStrings.count()) return {};
  const int32_t fd = glyph < static_cast<int32_t>(font.fdSelect.size()) ? font.fdSelect[glyph] : 0;
  // A font DICT number out of range draws the glyph without local subroutines, so it fails only if
  // it calls one.
  const bool validFd = fd >= 0 && fd < static_cast<int32_t>(font.localSubrs.size());
  CharstringState s;
  s.vsindex = validFd && fd < static_cast<int32_t>(font.defaultVsindex.size()) ? font.defaultVsindex[fd] : 0;
  try {
    const auto& [start, end] = font.charStrings.items[static_cast<size_t>(glyph)];
    runCharstring(font, s, start, end, validFd ? &font.localSubrs[fd] : nullptr, 0);
    // CFF2 glyphs end with their data and leave the last contour open. After an endchar nothing is
    // pending and this adds nothing.
    closeContour(s);
  } catch (const CffError&) {
    // Contours finished before the error are discarded too, so a glyph is returned whole or empty.
    return {};
  }
  if (font.outlineScale != 1.0) {
    for (CffContour& c : s.contours)
      for (CffPoint& p : c) p.x *= font.outlineScale, p.y *= font.outlineScale;
  }
  // The explicit move is needed because a member of a local is not moved implicitly on return.
  return std::move(s.contours);
}

}  // namespace mirsel
