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

// Callers compute some icons from their numbers (a section header draws icChevronRight minus its
// open flag), so the order of these values is part of the interface.
enum Icon : uint8_t {
  icNone, icNew, icOpen, icSave, icUndo, icRedo, icCut, icCopy, icPaste, icDelete,
  icZoomIn, icZoomOut, icZoomFit, icPan, icSelect, icNodeEdit, icRect, icCircle, icEllipse, icPolygon,
  icStar, icPolyline, icBezier, icText, icArc, icDimension, icMove, icScale, icRotate, icMirrorH,
  icMirrorV, icAlign, icDistribute, icArray, icCircularArray, icOffset, icJoin, icWeld, icSubtract, icIntersect,
  icTrim, icFillet, icGroup, icUngroup, icProfile, icPocket, icDrill, icVCarve, icEngrave, icFluting,
  icInlay, icRough3D, icFinish3D, icTexture, icPrism, icSimulate, icPlay, icPause, icStop, icReset,
  icGcode, icSettings, icLayer, icEye, icEyeOff, icLock, icUnlock, icPlus, icMinus, icClose,
  icCheck, icChevronDown, icChevronRight, icChevronUp, icChevronLeft, icGrid, icRuler, icSnap, icView2D, icView3D,
  icViewTop, icViewIso, icViewFront, icViewSide, icMaterial, icTool, icComponent, icImport, icExport, icShape,
  icSculpt, icSmooth, icMirror3D, icSweep, icExtrude, icRope, icEmboss, icClipart, icJob, icOrigin,
  icInfo, icWarning, icSearch, icFolder, icDrag, icLaser, icLaserFill, icLaserPicture, icSheet, icMaterialDb,
  icMachine, icConsole, icHome, icProbe, icPlug, icPrint, icSpindle, icEdgeForm, icNotes, icListBullet,
  icListNumber, icListTask, icQuote, icCodeBlock, icRule, icTable, icImage, icLink, icIndent, icOutdent,
  icHelp, icPanelFloat, icPanelDock, icPanelPopOut, icMoulding, icWand, icThreadMill, icChamfer, icPhotoVCarve, icSkipBack,
  icSkipForward, icClock, icAvoid, icReduceHeight, icFreehand, icSmartCut, icTabs, icMultiSelect, icCloud, icTilt,
  icFade, icPrice,
};

inline constexpr int32_t kIconCount = 152;
static_assert(icPrice + 1 == kIconCount);
static_assert(icChevronDown == 71 && icChevronLeft == 74);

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
