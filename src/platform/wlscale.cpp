// A Wayland window's scale and the application of a new size or scale to its surfaces.
#include <cmath>

#include "gpu/vk_surface.h"
#include "platform/wayland_internal.h"

namespace mirsel {

using namespace wl;

using EglWindowResize = void (*)(EglWindow*, int, int, int, int);
EglWindowResize& eglWindowResizeSlot();

// Clamps to 1..1000000000, so the cast can't overflow and no side of a buffer becomes 0. The test
// is written as a negation so that NaN also gives 1. For example, 2.5 gives 3 and 0.2 gives 1.
int32_t roundHalfAway(double v) {
  double r = std::round(v);  // halves away from zero
  if (!(r >= 1)) return 1;
  if (r > 1e9) return 1000000000;
  return static_cast<int32_t>(r);
}

bool hasDrawingSurface(const WlWindow& w) { return w.eglSurface != nullptr || w.vkSurface || w.fakeSurface; }

// Takes the first source that applies. A fractional scale in 120ths counts only with a viewport,
// so 180 gives 1.5. Next comes the compositor's preferred whole scale, then the largest scale
// among the outputs the window is on.
double windowScale(const WlWindow& w) {
  if (w.fractionalScale120 > 0 && w.viewport) return w.fractionalScale120 / 120.0;
  if (w.preferredBufferScale > 0) return w.preferredBufferScale;
  const auto& outputs = wlState().outputs;
  int32_t best = 0;
  bool onAny = false;
  for (const auto& o : outputs) {
    if (std::find(w.outputs.begin(), w.outputs.end(), o.proxy) == w.outputs.end()) continue;
    onAny = true;
    best = std::max(best, o.scale);
  }
  // Before the window has entered a known output, the largest scale of all outputs stands in for
  // it.
  if (!onAny)
    for (const auto& o : outputs) best = std::max(best, o.scale);
  return std::max(1, best);
}

std::pair<int32_t, int32_t> bufferSize(const WlWindow& w) {
  return {roundHalfAway(w.width_ * w.scale_), roundHalfAway(w.height_ * w.scale_)};
}

// With a redraw pending, the coming swap commits the surface state along with the new frame, so an
// extra commit here would show the new state with the old pixels.
void commitIfIdle(WlWindow& w) {
  if (hasDrawingSurface(w) && !w.redrawPending) request(w.surface, op::surfaceCommit);
}

void applyWindowSize(WlWindow& w) {
  WaylandState& s = wlState();
  const double old = w.scale_;
  w.scale_ = windowScale(w);
  auto [pw, ph] = bufferSize(w);
  const int32_t t = titleBarHeight(w);
  // lastApplied is compared in logical units plus scale, so a configure that changes nothing skips
  // the requests and the redraw and needs only a commit.
  const bool same = w.lastApplied.width == w.width_ && w.lastApplied.height == w.height_ &&
                    w.lastApplied.titleBarHeight == t && w.lastApplied.scale == w.scale_;
  if (same && hasDrawingSurface(w)) {
    ensureDecorations(w);
    commitIfIdle(w);
    return;
  }
  w.lastApplied = {w.width_, w.height_, t, w.scale_};
  // pixelWidth and pixelHeight still hold the old size here. They are updated at the end, after
  // the comparisons that depend on them.
  if (hasDrawingSurface(w) && (pw != w.pixelWidth || ph != w.pixelHeight) && w.eglWindow && eglWindowResizeSlot())
    eglWindowResizeSlot()(w.eglWindow, pw, ph, 0, 0);
  if (w.vkSurface) resizeWindowSurface(*w.vkSurface, pw, ph);
  if (w.viewport) {
    request(w.viewport, op::viewportSetDestination, {argInt(w.width_), argInt(w.height_)});
  } else if (s.compositorVersion > 2) {
    // Without a viewport, windowScale returns only whole numbers, so the cast loses nothing.
    request(w.surface, op::surfaceSetBufferScale, {argInt(static_cast<int32_t>(w.scale_))});
  }
  // The title bar lies above the content, at negative y. With t = 34 and a height of 600, the
  // geometry starts at -34 and is 634 high.
  request(w.xdgSurface, op::xdgSurfaceSetWindowGeometry, {argInt(0), argInt(-t), argInt(w.width_), argInt(w.height_ + t)});
  ensureDecorations(w);
  w.redrawPending = true;
  if (w.scale_ != old || std::isnan(w.scale_) || std::isnan(old)) {
    InputEvent e;
    e.kind = InputEventKind::scale;
    e.scale = w.scale_;
    w.queue.push_back(e);
  }
  // The resize event carries pixels, not logical units, and follows the scale event when both
  // change.
  if (pw != w.pixelWidth || ph != w.pixelHeight) {
    w.pixelWidth = pw;
    w.pixelHeight = ph;
    InputEvent e;
    e.kind = InputEventKind::resize;
    e.width = pw;
    e.height = ph;
    w.queue.push_back(e);
  }
}

void rescaleWindows() {
  // A copy: applying a size may not change the list, but the list must not move under the walk.
  auto windows = wlState().windows;
  // Windows still waiting for their first configure are left out, because newWlWindow works out
  // their scale itself.
  for (auto& w : windows)
    if (w->hasConfigure && windowScale(*w) != w->scale_) applyWindowSize(*w);
}

}  // namespace mirsel
