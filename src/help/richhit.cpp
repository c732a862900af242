// Hit testing on the caret lines of a laid-out rich text. Vertical distance weighs four times as much
// as horizontal distance when picking the line under a point, so a click beside a short table cell
// still lands in the row it is level with.
#include "help/richhit.h"

#include <cmath>

namespace mirsel {

namespace {

double distanceOutside(double v, double lo, double hi) {
  if (v < lo) return lo - v;
  if (v > hi) return v - hi;
  return 0.0;
}

bool sameText(const RichPos& a, const RichPos& b) { return a.block == b.block && a.row == b.row && a.col == b.col; }

size_t bandUnder(const LaidOut& laid, double y) {
  if (y < laid.bands.front().y) return 0;
  for (size_t i = 0; i < laid.bands.size(); ++i)
    if (y < laid.bands[i].y + laid.bands[i].height) return i;
  return laid.bands.size() - 1;
}

}  // namespace

RichPos positionAtPoint(const LaidOut& laid, double x, double y) {
  if (laid.bands.empty()) return RichPos{};
  size_t bi = bandUnder(laid, y);
  if (laid.bands[bi].carets.empty()) {
    // A band without caret places (a help box's title or closing edge): the nearest one above, else
    // the nearest below.
    bool found = false;
    for (size_t k = bi; k > 0 && !found; --k) {
      if (!laid.bands[k - 1].carets.empty()) {
        bi = k - 1;
        found = true;
      }
    }
    for (size_t k = bi + 1; k < laid.bands.size() && !found; ++k) {
      if (!laid.bands[k].carets.empty()) {
        bi = k;
        found = true;
      }
    }
    if (!found) return RichPos{};
  }
  const LaidBand& band = laid.bands[bi];
  const CaretLine* best = nullptr;
  double bestScore = 0.0;
  for (const CaretLine& line : band.carets) {
    if (line.stops.empty()) continue;
    const double dy = distanceOutside(y - band.y, line.top, line.bottom);
    const double dx = distanceOutside(x, line.stops.front(), line.stops.back());
    const double score = 4 * dy + dx;
    if (!best || score < bestScore) {
      best = &line;
      bestScore = score;
    }
  }
  if (!best) return RichPos{band.carets.front().pos.block, band.carets.front().pos.row, band.carets.front().pos.col,
                            band.carets.front().pos.offset};
  size_t candidates = best->stops.size();
  if (candidates > 1 && !best->endsHere) --candidates;
  size_t pick = 0;
  for (size_t k = 1; k < candidates; ++k)
    if (std::fabs(best->stops[k] - x) < std::fabs(best->stops[pick] - x)) pick = k;
  RichPos p = best->pos;
  p.offset += static_cast<int32_t>(pick);
  return p;
}

CaretRect caretRect(const LaidOut& laid, const RichPos& pos) {
  const auto answer = [&](size_t bi, const CaretLine& line, size_t k) {
    const LaidBand& band = laid.bands[bi];
    return CaretRect{true, static_cast<int32_t>(bi), line.stops[k], band.y + line.top, band.y + line.bottom};
  };
  for (size_t bi = 0; bi < laid.bands.size(); ++bi) {
    for (const CaretLine& line : laid.bands[bi].carets) {
      if (!sameText(line.pos, pos) || line.stops.empty()) continue;
      const int64_t start = line.pos.offset;
      const int64_t n = static_cast<int64_t>(line.stops.size());
      const int64_t off = pos.offset;
      if (start <= off && (off < start + n - 1 || (off == start + n - 1 && line.endsHere)))
        return answer(bi, line, static_cast<size_t>(off - start));
    }
  }
  // The end place of a wrapped line that the next line did not take.
  for (size_t bi = 0; bi < laid.bands.size(); ++bi) {
    for (const CaretLine& line : laid.bands[bi].carets) {
      if (!sameText(line.pos, pos) || line.stops.empty()) continue;
      if (static_cast<int64_t>(line.pos.offset) + static_cast<int64_t>(line.stops.size()) - 1 == pos.offset)
        return answer(bi, line, line.stops.size() - 1);
    }
  }
  return CaretRect{};
}

CaretMove caretVertical(const LaidOut& laid, const RichPos& pos, double x, bool down) {
  const CaretRect r = caretRect(laid, pos);
  if (!r.found) return CaretMove{false, pos};
  const double mid = (r.top + r.bottom) / 2;
  bool have = false;
  double target = 0.0;
  for (const LaidBand& band : laid.bands) {
    for (const CaretLine& line : band.carets) {
      const double m = band.y + (line.top + line.bottom) / 2;
      if (down && m > mid + 0.5 && (!have || m < target)) {
        target = m;
        have = true;
      }
      if (!down && m < mid - 0.5 && (!have || m > target)) {
        target = m;
        have = true;
      }
    }
  }
  if (!have) return CaretMove{false, pos};
  return CaretMove{true, positionAtPoint(laid, x, target)};
}

}  // namespace mirsel
