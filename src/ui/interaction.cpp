// Widget identity, the pointer roles (hot, active), hit tests and regions, scroll input, focus and the
// per-id state objects.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#include "ui/context.h"
#include "geometry/vec.h"
#include "base/farmhash.h"

namespace mirsel {

WidgetId widgetIdOfHash(const UiContext& ui, uint32_t labelHash) {
  const uint32_t seed = ui.idStack.empty() ? 0x9E3779B9u : uint32_t(uint64_t(ui.idStack.back()));
  uint32_t x = seed + labelHash;
  x *= 1025;
  x ^= x >> 6;
  x *= 9;
  x ^= x >> 11;
  x *= 32769;
  return WidgetId(int32_t(x));
}

uint32_t idLabelHash(std::string_view label) { return uint32_t(farmHash64(label)); }

WidgetId widgetId(const UiContext& ui, std::string_view label) {
  return widgetIdOfHash(ui, idLabelHash(label));
}

namespace {

// Appends a piece of a joined label. The pieces are a few bytes (a prefix, a label, an index's
// digits): whole words and then single bytes, written in place, cost less than a call to the
// library's copy for each.
char* appendIdPiece(char* out, std::string_view piece) {
  const char* from = piece.data();
  size_t left = piece.size();
  for (; left >= 8; left -= 8, from += 8, out += 8) std::memcpy(out, from, 8);
  for (; left > 0; --left) *out++ = *from++;
  return out;
}

// The id of the bytes of the pieces one after another, spelled on the stack for the usual short
// label so that no string is built for it.
WidgetId joinedId(const UiContext& ui, std::string_view a, std::string_view b, std::string_view c) {
  char buffer[128];
  const size_t n = a.size() + b.size() + c.size();
  if (n > sizeof buffer) {
    std::string joined;
    joined.reserve(n);
    joined.append(a).append(b).append(c);
    return widgetId(ui, joined);
  }
  appendIdPiece(appendIdPiece(appendIdPiece(buffer, a), b), c);
  return widgetId(ui, std::string_view(buffer, n));
}

// The label, '#' and the index's digits.
WidgetId indexedId(const UiContext& ui, std::string_view label, int64_t index) {
  char digits[24];
  digits[0] = '#';
  const char* end = std::to_chars(digits + 1, digits + sizeof digits, index).ptr;
  return joinedId(ui, label, std::string_view(digits, size_t(end - digits)), {});
}

}  // namespace

WidgetId widgetIdJoined(const UiContext& ui, std::string_view prefix, std::string_view label, std::string_view suffix) {
  return joinedId(ui, prefix, label, suffix);
}

WidgetId widgetIdIndexed(const UiContext& ui, std::string_view label, int64_t index) {
  return indexedId(ui, label, index);
}

void pushId(UiContext& ui, std::string_view label) { ui.idStack.push_back(widgetId(ui, label)); }
void pushIdIndex(UiContext& ui, int64_t index) { ui.idStack.push_back(widgetIdIndexed(ui, "", index)); }
void pushIdIndexed(UiContext& ui, std::string_view label, int64_t index) {
  ui.idStack.push_back(widgetIdIndexed(ui, label, index));
}
void popId(UiContext& ui) {
  if (!ui.idStack.empty()) ui.idStack.pop_back();
}

namespace {

// Where the pointer reaches a widget: its rect cut to the layer's clip. The clip is read in place
// rather than copied out through currentClip, since every pressable widget of every frame asks.
Rect reachOf(const Canvas& c, const Rect& r) {
  const bool clipped = size_t(c.layer) < c.clips.size() && !c.clips[size_t(c.layer)].empty();
  return intersectRect(
      r, clipped ? c.clips[size_t(c.layer)].back() : Rect{0, 0, double(c.width), double(c.height)});
}

}  // namespace

ButtonState buttonBehavior(UiContext& ui, WidgetId id, const Rect& rect, MouseButton button) {
  ButtonState s;
  const MouseButton b = mouseButtonIndex(button) < 6 ? button : MouseButton{};
  const int32_t layer = ui.canvas->layer;
  const Rect reach = reachOf(*ui.canvas, rect);
  ui.seenWidgets.push_back({reach, layer, id, ui.modalActive && layer < ui.modalLayer, ui.testedId == id});
  bool hit = uiHitTestAt(ui, rect, ui.pointerX, ui.pointerY);
  // In a frame with a press, the widget the user saw under the pointer takes it, wherever this
  // frame's layout has put it.
  const bool owned = ui.pressJudged && ui.activeId == 0;
  if (owned) hit = id == ui.pressOwner;
  if (hit && (ui.activeId == 0 || ui.activeId == id)) {
    s.hovered = true;
    ui.hotId = id;
    ui.hotLayer = layer;
    if (ui.buttonPressed[b] && ui.activeId == 0) {
      ui.activeId = id;
      ui.activeLayer = layer;
      const Rect& was = ui.pressOwnerRect;
      const bool moved = was.x != reach.x || was.y != reach.y || was.w != reach.w || was.h != reach.h;
      ui.activePressRect = owned && moved ? was : Rect{};
    }
  }
  if (ui.activeId == id) {
    s.held = ui.buttonDown[b];
    if (ui.buttonReleased[b]) {
      ui.activeId = 0;
      s.clicked = s.hovered || inRect(ui.activePressRect, ui.pointerX, ui.pointerY);
    }
  }
  ui.lastRect = rect;
  ui.lastId = id;
  s.pressed = s.hovered && ui.buttonPressed[b];
  return s;
}

DragResult dragBehavior(UiContext& ui, WidgetId id, const Rect& rect) {
  const int32_t layer = canvasLayer(*ui.canvas);
  ui.widgetRegions.push_back({rect, layer, id});
  ui.frameRegions.push_back({intersectRect(rect, currentClip(*ui.canvas)), layer, wrSolid});
  ui.testedId = id;
  const ButtonState s = buttonBehavior(ui, id, rect, MouseButton::left);
  ui.testedId = 0;
  return {s.hovered, s.held};
}

bool uiHitTestAt(const UiContext& ui, const Rect& rect, double x, double y) {
  const int32_t layer = canvasLayer(*ui.canvas);
  if (ui.modalActive && layer < ui.modalLayer) return false;
  if (!inRect(rect, x, y)) return false;
  if (!inRect(currentClip(*ui.canvas), x, y)) return false;
  for (const HitRegion& r : ui.lastHitRegions)
    if (r.layer > layer && inRect(r.rect, x, y)) return false;
  for (const WidgetRegion& r : ui.lastWidgetRegions) {
    if (r.id == ui.testedId || r.layer < layer) continue;
    if (ui.activeId != 0 && r.id != ui.activeId) continue;
    if (inRect(r.rect, x, y)) return false;
  }
  return true;
}

bool mouseOver(const UiContext& ui, const Rect& rect) { return uiHitTestAt(ui, rect, ui.pointerX, ui.pointerY); }

void setHotId(UiContext& ui, WidgetId id) {
  ui.hotId = id;
  ui.hotLayer = canvasLayer(*ui.canvas);
}

void setActiveId(UiContext& ui, WidgetId id) {
  ui.activeId = id;
  ui.activeLayer = canvasLayer(*ui.canvas);
}

void addHitRegion(UiContext& ui, const Rect& rect) {
  ui.frameRegions.push_back({intersectRect(rect, currentClip(*ui.canvas)), canvasLayer(*ui.canvas), wrSolid});
}

double scrollBehavior(UiContext& ui, WidgetId id, const Rect& rect, double step, double barWidth) {
  const bool hovered = uiHitTestAt(ui, rect, ui.pointerX, ui.pointerY);
  ui.frameRegions.push_back({intersectRect({rect.x, rect.y, rect.w - barWidth, rect.h}, currentClip(*ui.canvas)),
                             canvasLayer(*ui.canvas), wrScroll});
  double amount = 0;
  if (hovered && ui.wheelY != 0) {
    amount = ui.wheelY * step;
    ui.wheelX = ui.wheelY = 0;
  }
  if (ui.gestureScroll != 0) {
    if (ui.gestureOwner == id) {
      amount += ui.gestureScroll;
      ui.gestureScroll = 0;
    } else if (ui.gestureOwner == 0 && uiHitTestAt(ui, rect, ui.gestureX, ui.gestureY)) {
      ui.gestureOwner = id;
      amount += ui.gestureScroll;
      ui.gestureScroll = 0;
    }
  }
  return amount;
}

bool uiHitTest(const UiContext& ui, double x, double y) {
  for (const WindowRegion& r : ui.windowRegions) {
    if (r.kind != wrScroll || !inRect(r.rect, x, y)) continue;
    bool covered = false;
    for (const HitRegion& h : ui.windowHitRegions)
      if (h.layer > r.layer && inRect(h.rect, x, y)) covered = true;
    for (const WindowRegion& s : ui.windowRegions)
      if (s.kind == wrSolid && s.layer >= r.layer && inRect(s.rect, x, y)) covered = true;
    if (!covered) return true;
  }
  return false;
}

bool isFocused(const UiContext& ui, WidgetId id) { return ui.focusId == id; }

void setFocus(UiContext& ui, WidgetId id) {
  ui.focusId = id;
  ui.focusRequest = 0;
}

void addFocusable(UiContext& ui, WidgetId id) { ui.focusables.push_back(id); }

FieldState& fieldState(UiContext& ui, WidgetId id) { return widgetStateOf<FieldState>(ui, id); }
PopupState& popupState(UiContext& ui, WidgetId id) { return widgetStateOf<PopupState>(ui, id); }
ScrollState& scrollState(UiContext& ui, WidgetId id) { return widgetStateOf<ScrollState>(ui, id); }

void resetScrollStates(UiContext& ui) {
  for (auto& [id, state] : ui.states)
    if (auto* s = dynamic_cast<ScrollState*>(state.get())) {
      s->offset = 0;
      s->dragging = false;
    }
}

}  // namespace mirsel
