// The 152 vector icons of the program: each a short fixed list of strokes, circle outlines,
// rectangles and fills in a unit square, drawn from code at any size in one colour. The same
// drawing goes to the Canvas on screen (`drawIcon`) or to a page target (`drawIconOnPage`).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"

namespace mirsel {

struct Canvas;

// An icon's number (iconIndex) is its slot in the name table and in the atlas's keys; the tests
// pin a few of them.
enum class Icon : uint8_t {
  none, newFile, open, save, undo, redo, cut, copy, paste, deleteItem,
  zoomIn, zoomOut, zoomFit, pan, select, nodeEdit, rect, circle, ellipse, polygon,
  star, polyline, bezier, text, arc, dimension, move, scale, rotate, mirrorH,
  mirrorV, align, distribute, array, circularArray, offset, join, weld, subtract, intersect,
  trim, fillet, group, ungroup, profile, pocket, drill, vCarve, engrave, fluting,
  inlay, rough3D, finish3D, texture, prism, simulate, play, pause, stop, reset,
  gcode, settings, layer, eye, eyeOff, lock, unlock, plus, minus, close,
  check, chevronDown, chevronRight, chevronUp, chevronLeft, grid, ruler, snap, view2D, view3D,
  viewTop, viewIso, viewFront, viewSide, material, tool, component, importFile, exportFile, shape,
  sculpt, smooth, mirror3D, sweep, extrude, rope, emboss, clipart, job, origin,
  info, warning, search, folder, drag, laser, laserFill, laserPicture, sheet, materialDb,
  machine, console, home, probe, plug, print, spindle, edgeForm, notes, listBullet,
  listNumber, listTask, quote, codeBlock, rule, table, image, link, indent, outdent,
  help, panelFloat, panelDock, panelPopOut, moulding, wand, threadMill, chamfer, photoVCarve, skipBack,
  skipForward, clock, avoid, reduceHeight, freehand, smartCut, tabs, multiSelect, cloud, tilt,
  fade, price,
};

inline constexpr int32_t kIconCount = 152;
// The number of an icon: its slot in the name table and in the atlas's keys.
constexpr int32_t iconIndex(Icon icon) { return static_cast<int32_t>(icon); }
static_assert(iconIndex(Icon::price) + 1 == kIconCount);
static_assert(iconIndex(Icon::chevronDown) == 71 && iconIndex(Icon::chevronLeft) == 74);

// The enumeration name ("icChevronDown"); the action trail names label-less buttons by it.
std::string_view iconName(Icon icon);

// Draws the icon into the square centred in rect (canvas pixels), every primitive in color, alpha
// included. weight multiplies the stroke width (0.085 of the side, at least one pixel).
// A frame draws an icon it drew before (same size, weight, alpha and place within a pixel) as one
// quad of its picture in the canvas's icon texture, and notes it in the canvas's iconMarks.
void drawIcon(Canvas& canvas, Icon icon, const Rect& rect, const Color& color, double weight);
// The same drawing stroke by stroke, each stroke its own shape, with no picture and no note.
void drawIconStrokes(Canvas& canvas, Icon icon, const Rect& rect, const Color& color, double weight);

// A drawing target on one page of a printed document: the PDF writer derives from it and owns the
// document. Everything is given in painter units, x right and y down; a painter point (x, y) lands
// on the page at (originX + x * scale, originY + y * scale) millimetres, and widths are multiplied
// by scale. Only red, green and blue of a colour are printed.
struct PagePainter {
  int32_t page = 0;
  double originX = 0;
  double originY = 0;
  double scale = 1;

  virtual ~PagePainter() = default;
  // A stroked path through the points (nothing with fewer than 2), closed when asked.
  virtual void painterStroke(const std::vector<Vec2>& points, double width, const Color& color, bool closed) = 0;
  virtual void painterLine(double x1, double y1, double x2, double y2, double width, const Color& color) = 0;
  // The closed path of the four corners from the top-left clockwise; the radius is not drawn.
  virtual void painterStrokeRect(const Rect& rect, double radius, double width, const Color& color) = 0;
  // A closed path of the 24 points of pageCirclePoints.
  virtual void painterStrokeCircle(double cx, double cy, double r, double width, const Color& color) = 0;
  // A closed filled path with no outline (nothing with fewer than 3 points).
  virtual void painterFill(const std::vector<Vec2>& points, const Color& color) = 0;
  virtual void painterFillRect(const Rect& rect, double radius, const Color& color) = 0;
  virtual void painterFillCircle(double cx, double cy, double r, const Color& color) = 0;
};

// Where a painter point lands on the page, in millimetres.
inline Vec2 pagePoint(const PagePainter& painter, Vec2 p) {
  return {painter.originX + p.x * painter.scale, painter.originY + p.y * painter.scale};
}

// A circle on paper: point k (k = 0 to 23) at angle k * 2 pi / 24, the first right of the centre.
std::vector<Vec2> pageCirclePoints(double cx, double cy, double r);

// drawIcon's twin for a page: the same primitives, points, widths and step counts, in painter units.
void drawIconOnPage(PagePainter& painter, Icon icon, const Rect& rect, const Color& color, double weight);

}  // namespace mirsel
