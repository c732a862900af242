// The drawing of every icon: one fixed sequence of primitives each, in the unit square.
#include <cmath>
#include <numbers>

#include "ui/icons_internal.h"

namespace mirsel {

namespace {

constexpr double kPi = std::numbers::pi;

void drawNew(IconFrame& f) {
  iconPolyline(f, {{0.25, 0.1}, {0.6, 0.1}, {0.78, 0.28}, {0.78, 0.9}, {0.25, 0.9}}, true, 1);
  iconLine(f, {0.6, 0.1}, {0.6, 0.28}, 1);
  iconLine(f, {0.6, 0.28}, {0.78, 0.28}, 1);
}

void drawZoom(IconFrame& f, bool plus) {
  iconRing(f, {0.42, 0.42}, 0.28, 1);
  iconLine(f, {0.63, 0.63}, {0.88, 0.88}, 1.6);
  iconLine(f, {0.3, 0.42}, {0.54, 0.42}, 1);
  if (plus) iconLine(f, {0.42, 0.3}, {0.42, 0.54}, 1);
}

// The undo hook; redo is its mirror image about x = 0.5.
void drawUndo(IconFrame& f, bool mirrored) {
  const auto x = [mirrored](double v) { return mirrored ? 1 - v : v; };
  iconLine(f, {x(0.2), 0.45}, {x(0.6), 0.45}, 1);
  iconLine(f, {x(0.2), 0.45}, {x(0.38), 0.27}, 1);
  iconLine(f, {x(0.2), 0.45}, {x(0.38), 0.63}, 1);
  for (int k = 0; k <= 10; ++k) {
    const double a = -kPi / 2 + k * kPi / 10;
    const double dx = 0.17 * std::cos(a);
    f.points.push_back({mirrored ? 0.4 - dx : 0.6 + dx, 0.62 + 0.17 * std::sin(a)});
  }
  iconCurve(f, false, 1);
}

void drawSelect(IconFrame& f) {
  iconFillPolygon(f, {{0.25, 0.12}, {0.25, 0.78}, {0.42, 0.62}, {0.55, 0.9}, {0.66, 0.85}, {0.53, 0.58}, {0.76, 0.56}});
}

void drawSettings(IconFrame& f) {
  for (int k = 0; k <= 7; ++k) {
    const double a = k * 2 * kPi * 0.125;
    iconLine(f, {0.5 + 0.22 * std::cos(a), 0.5 + 0.22 * std::sin(a)},
             {0.5 + 0.38 * std::cos(a), 0.5 + 0.38 * std::sin(a)}, 1.6);
  }
  iconRing(f, {0.5, 0.5}, 0.22, 1.2);
  iconDot(f, {0.5, 0.5}, 0.08);
}

void drawLock(IconFrame& f, double shackleShift) {
  iconFillRect(f, 0.22, 0.45, 0.56, 0.42);
  for (int k = 0; k <= 12; ++k) {
    const double a = kPi + k * kPi / 12;
    f.points.push_back({0.5 + 0.2 * std::cos(a) + shackleShift, 0.45 + 0.22 * std::sin(a)});
  }
  iconCurve(f, false, 1);
}

void drawWarning(IconFrame& f) {
  iconPolyline(f, {{0.5, 0.12}, {0.9, 0.85}, {0.1, 0.85}}, true, 1);
  iconLine(f, {0.5, 0.38}, {0.5, 0.62}, 1.4);
  iconDot(f, {0.5, 0.73}, 0.06);
}

void drawInfo(IconFrame& f) {
  iconRing(f, {0.5, 0.5}, 0.38, 1);
  iconDot(f, {0.5, 0.33}, 0.06);
  iconLine(f, {0.5, 0.45}, {0.5, 0.7}, 1.4);
}

}  // namespace

void runIconDrawing(IconFrame& f, Icon icon) {
  switch (icon) {
    case icNone: break;
    case icNew: drawNew(f); break;
    case icZoomIn: drawZoom(f, true); break;
    case icZoomOut: drawZoom(f, false); break;
    case icUndo: drawUndo(f, false); break;
    case icRedo: drawUndo(f, true); break;
    case icSelect: drawSelect(f); break;
    case icPlay: iconFillPolygon(f, {{0.3, 0.2}, {0.3, 0.8}, {0.8, 0.5}}); break;
    case icPause:
      iconFillRect(f, 0.28, 0.2, 0.15, 0.6);
      iconFillRect(f, 0.57, 0.2, 0.15, 0.6);
      break;
    case icStop: iconFillRect(f, 0.25, 0.25, 0.5, 0.5); break;
    case icSettings: drawSettings(f); break;
    case icLock: drawLock(f, 0); break;
    case icUnlock: drawLock(f, 0.18); break;
    case icPlus:
      iconLine(f, {0.2, 0.5}, {0.8, 0.5}, 1.3);
      iconLine(f, {0.5, 0.2}, {0.5, 0.8}, 1.3);
      break;
    case icMinus: iconLine(f, {0.2, 0.5}, {0.8, 0.5}, 1.3); break;
    case icClose:
      iconLine(f, {0.25, 0.25}, {0.75, 0.75}, 1.3);
      iconLine(f, {0.75, 0.25}, {0.25, 0.75}, 1.3);
      break;
    case icCheck: iconPolyline(f, {{0.18, 0.52}, {0.4, 0.74}, {0.82, 0.3}}, false, 1.6); break;
    case icChevronDown: iconPolyline(f, {{0.25, 0.38}, {0.5, 0.63}, {0.75, 0.38}}, false, 1.4); break;
    case icChevronRight: iconPolyline(f, {{0.38, 0.25}, {0.63, 0.5}, {0.38, 0.75}}, false, 1.4); break;
    case icChevronUp: iconPolyline(f, {{0.25, 0.62}, {0.5, 0.37}, {0.75, 0.62}}, false, 1.4); break;
    case icChevronLeft: iconPolyline(f, {{0.62, 0.25}, {0.37, 0.5}, {0.62, 0.75}}, false, 1.4); break;
    case icWarning: drawWarning(f); break;
    case icInfo: drawInfo(f); break;
    default: break;
  }
}

}  // namespace mirsel
