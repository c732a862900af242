// Layout boxes: columns, rows of fixed, shared and rest-of-line cells, stacked rows and label lines,
// and the cell widths kept per row from one frame to the next.
#include <algorithm>
#include <array>
#include <string>

#include "ui/context.h"

namespace mirsel {

namespace {

// The widths of a row resolved over a free width: fixed entries as they are, shares of the free
// width by weight, 0 for the rest of the line.
void resolveShares(std::vector<double>& out, std::span<const double> widths, double shareTotal, double free) {
  out.resize(widths.size());
  for (size_t i = 0; i < widths.size(); ++i) {
    const double w = widths[i];
    out[i] = w > 0 ? w : w < 0 ? -w / shareTotal * free : 0;
  }
}

// Label line: a row whose shares would be too narrow beside its leading label puts the label on a
// line of its own.
void chooseLabelLine(UiContext& ui, LayoutBox& b, std::span<const double> widths, double fixedTotal,
                     double shareTotal) {
  const size_t n = widths.size();
  if (n < 2 || b.stacked || !(widths[0] > 0) || !(shareTotal > 0)) return;
  const bool narrow = !ui.windows.empty() && ui.windows.back().narrow;
  if (!narrow && !(widths[0] >= 50 * ui.scale)) return;
  double m = -1;
  for (size_t i = 0; i < n; ++i)
    if (widths[i] < 0 && (m < 0 || b.widths[i] < m)) m = b.widths[i];
  const double limit = (narrow ? 90 : 45) * ui.scale;
  if (!(m < limit)) return;
  const double s = spacing(ui);
  b.labelLine = true;
  const double free = std::max(b.rect.w - (fixedTotal - widths[0]) - double(n - 2) * s, 0.0);
  resolveShares(b.widths, widths, shareTotal, free);
  b.widths[0] = b.rect.w;
}

// A row whose cells needed more than they got last frame is stacked this frame.
void applyKeptWidths(UiContext& ui, LayoutBox& b) {
  // Most rows note no width (a tree's or a list's rows never do): with nothing kept, no look-up.
  if (b.stacked || ui.rowWidths.empty()) return;
  auto kept = ui.rowWidths.find(b.rowId);
  if (kept == ui.rowWidths.end()) return;
  const double s = spacing(ui);
  double x = b.rect.x;
  for (size_t j = 0; j < kept->second.size(); ++j) {
    const double available =
        j < b.widths.size() && b.widths[j] > 0 ? b.widths[j] : std::max(b.rect.x + b.rect.w - x, 0.0);
    if (kept->second[j] > available + 0.5) {
      b.stacked = true;
      b.labelLine = false;
      return;
    }
    x += available + s;
  }
}

}  // namespace

void pushLayoutRect(UiContext& ui, const Rect& r) {
  LayoutBox b;
  b.rect = r;
  b.cursorY = r.y;
  b.contentBottom = r.y;
  b.contentRight = r.x;
  ui.layoutStack.push_back(std::move(b));
}

LayoutBox popLayout(UiContext& ui) {
  LayoutBox popped = dropLayout(ui);
  if (!ui.layoutStack.empty()) {
    LayoutBox& parent = ui.layoutStack.back();
    parent.contentBottom = std::max(parent.contentBottom, popped.contentBottom);
  }
  return popped;
}

LayoutBox dropLayout(UiContext& ui) {
  LayoutBox popped = std::move(ui.layoutStack.back());
  ui.layoutStack.pop_back();
  return popped;
}

LayoutBox& currentLayout(UiContext& ui) { return ui.layoutStack.back(); }
Rect layoutRect(UiContext& ui) { return currentLayout(ui).rect; }

Rect nextRect(UiContext& ui, double h, double w) {
  LayoutBox& b = currentLayout(ui);
  const double s = spacing(ui);
  if (b.mode == LayoutMode::column) {
    const Rect r{b.rect.x, b.cursorY, w > 0 ? w : b.rect.w, h};
    b.cursorY += h + s;
    b.contentBottom = std::max(b.contentBottom, b.cursorY);
    return r;
  }
  Rect r;
  if (b.stacked) {
    if (b.cellX > b.rect.x) b.rowY += b.rowH + s;
    if (h <= 0) {
      r = {b.rect.x, b.rowY, b.rect.w, b.rowH};
    } else if (h > b.rowH) {
      r = {b.rect.x, b.rowY, b.rect.w, h};
      b.rowY += h - b.rowH;
    } else {
      r = {b.rect.x, b.rowY + (b.rowH - h) / 2, b.rect.w, h};
    }
    b.cellX = b.rect.x + b.rect.w + s;
    b.cellIndex += 1;
    b.contentBottom = std::max(b.contentBottom, b.rowY + b.rowH);
    b.contentRight = std::max(b.contentRight, b.cellX);
    return r;
  }
  const double hh = h <= 0 ? b.rowH : h;
  if (b.labelLine && b.cellIndex == 0) {
    r = {b.rect.x, b.rowY + (b.rowH - hh) / 2, b.rect.w, hh};
    b.rowY += b.rowH + s;
    b.cellX = b.rect.x;
    b.cellIndex += 1;
    b.contentBottom = std::max(b.contentBottom, b.rowY);
    return r;
  }
  double width;
  if (size_t(b.cellIndex) < b.widths.size() && b.widths[size_t(b.cellIndex)] > 0)
    width = b.widths[size_t(b.cellIndex)];
  else if (w > 0)
    width = w;
  else
    width = b.rect.x + b.rect.w - b.cellX;
  r = {b.cellX, b.rowY + (b.rowH - hh) / 2, width, hh};
  b.cellX += width + s;
  b.cellIndex += 1;
  b.contentBottom = std::max(b.contentBottom, b.rowY + b.rowH);
  b.contentRight = std::max(b.contentRight, b.cellX);
  return r;
}

namespace {

size_t rowCounterHome(WidgetId scope, size_t mask) {
  uint64_t h = uint64_t(scope) * 0x9e3779b97f4a7c15ull;
  return size_t(h ^ (h >> 31)) & mask;
}

// The slot of the scope this frame, stamped on first use; a slot stamped in an earlier frame is
// free. Every slot a probe passes was stamped this frame before the scope's own, and stays so.
RowCounterSlot& rowCounterOf(RowCounters& c, WidgetId scope) {
  if ((c.live + 1) * 2 > c.slots.size()) {
    std::vector<RowCounterSlot> old(std::max<size_t>(64, 2 * c.slots.size()));
    old.swap(c.slots);
    const size_t mask = c.slots.size() - 1;
    for (const RowCounterSlot& s : old) {
      if (s.frame != c.frame) continue;
      size_t i = rowCounterHome(s.scope, mask);
      while (c.slots[i].frame == c.frame) i = (i + 1) & mask;
      c.slots[i] = s;
    }
  }
  const size_t mask = c.slots.size() - 1;
  for (size_t i = rowCounterHome(scope, mask);; i = (i + 1) & mask) {
    RowCounterSlot& s = c.slots[i];
    if (s.frame != c.frame) {
      s = {scope, c.frame, 0};
      c.live += 1;
      return s;
    }
    if (s.scope == scope) return s;
  }
}

WidgetId rowScope(const UiContext& ui) { return ui.idStack.empty() ? 0 : ui.idStack.back(); }

// The id of the d'th row of the current scope. Nearly every row is among the first few of its
// scope (a tree gives each of its rows a scope of its own): their labels' hashes are taken once.
WidgetId rowIdOf(const UiContext& ui, int32_t d) {
  constexpr int32_t kHashedRows = 64;
  static const std::array<uint32_t, kHashedRows> kRowHashes = [] {
    std::array<uint32_t, kHashedRows> h{};
    for (int32_t i = 0; i < kHashedRows; ++i) h[size_t(i)] = idLabelHash("\x01row#" + std::to_string(i));
    return h;
  }();
  if (d >= 0 && d < kHashedRows) return widgetIdOfHash(ui, kRowHashes[size_t(d)]);
  return widgetIdIndexed(ui, "\x01row", d);
}

}  // namespace

void nextRowCounterFrame(RowCounters& c) {
  c.live = 0;
  c.frame += 1;
  if (c.frame != 0) return;
  // The stamps went round: the slots stamped 2^32 frames ago would count again.
  std::fill(c.slots.begin(), c.slots.end(), RowCounterSlot{});
  c.frame = 1;
}

int32_t rowsNumbered(UiContext& ui) { return rowCounterOf(ui.rowCounters, rowScope(ui)).count; }

void skipRowNumbers(UiContext& ui, int32_t n) { rowCounterOf(ui.rowCounters, rowScope(ui)).count += n; }

void beginRow(UiContext& ui, double height, std::span<const double> widths) {
  LayoutBox& b = currentLayout(ui);
  b.mode = LayoutMode::row;
  b.stacked = b.labelLine = false;
  b.rowY = b.cursorY;
  b.rowH = height;
  b.cellX = b.rect.x;
  b.cellIndex = 0;
  // The widths are written whole below (resolveShares sizes the list): the last row's list is
  // overwritten in place rather than emptied and filled with zeros first.
  if (widths.empty()) b.widths.clear();
  b.measured.clear();

  // Rows are numbered in drawing order within their id scope.
  const int32_t d = rowCounterOf(ui.rowCounters, rowScope(ui)).count++;
  b.rowId = rowIdOf(ui, d);

  if (!widths.empty()) {
    const double s = spacing(ui);
    double fixedTotal = 0, shareTotal = 0;
    for (double w : widths) {
      if (w > 0) fixedTotal += w;
      if (w < 0) shareTotal += -w;
    }
    const double gaps = double(widths.size() - 1) * s;
    const double free = std::max(b.rect.w - fixedTotal - gaps, 0.0);
    resolveShares(b.widths, widths, shareTotal, free);
    b.stacked = fixedTotal + gaps > b.rect.w + 0.5;
    chooseLabelLine(ui, b, widths, fixedTotal, shareTotal);
  }
  applyKeptWidths(ui, b);
  if (b.stacked) ui.stackedRows += 1;
}

void endRow(UiContext& ui) {
  LayoutBox& b = currentLayout(ui);
  if (b.measured.empty()) {
    if (!ui.rowWidths.empty() && ui.rowWidths.erase(b.rowId) > 0) ui.redraw = true;
  } else {
    auto kept = ui.rowWidths.find(b.rowId);
    if (kept == ui.rowWidths.end() || kept->second != b.measured) {
      ui.rowWidths[b.rowId] = b.measured;
      ui.redraw = true;
    }
  }
  const double s = spacing(ui);
  b.mode = LayoutMode::column;
  b.stacked = b.labelLine = false;
  b.cursorY = b.rowY + b.rowH + s;
  b.contentBottom = std::max(b.contentBottom, b.cursorY);
}

void noteCellWidth(UiContext& ui, double width) {
  LayoutBox& b = currentLayout(ui);
  if (b.mode != LayoutMode::row) return;
  const size_t i = size_t(b.cellIndex);
  if (b.measured.size() <= i) b.measured.resize(i + 1, 0);
  b.measured[i] = std::max(b.measured[i], width);
}

void skipCell(UiContext& ui) {
  LayoutBox& b = currentLayout(ui);
  if (b.mode != LayoutMode::row) return;
  if (b.stacked || (b.labelLine && b.cellIndex == 0)) {
    b.cellIndex += 1;
    return;
  }
  nextRect(ui, 0, 0);
}

void addSpace(UiContext& ui, double amount) {
  LayoutBox& b = currentLayout(ui);
  if (b.mode == LayoutMode::row) {
    if (!b.stacked) b.cellX += amount;
    return;
  }
  b.cursorY += amount;
  b.contentBottom = std::max(b.contentBottom, b.cursorY);
}

void extendLayout(UiContext& ui, double y) {
  LayoutBox& b = currentLayout(ui);
  b.contentBottom = std::max(b.contentBottom, y);
}

double layoutCursorY(UiContext& ui) { return currentLayout(ui).cursorY; }
void setLayoutCursorY(UiContext& ui, double y) { currentLayout(ui).cursorY = y; }

double layoutRemainingWidth(UiContext& ui) {
  const LayoutBox& b = currentLayout(ui);
  if (b.mode == LayoutMode::row && !b.stacked) return b.rect.x + b.rect.w - b.cellX;
  return b.rect.w;
}

void indent(UiContext& ui, double amount) {
  LayoutBox& b = currentLayout(ui);
  b.rect.x += amount;
  b.rect.w -= amount;
}

void unindent(UiContext& ui, double amount) { indent(ui, -amount); }

}  // namespace mirsel
