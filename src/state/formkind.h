// The forms of the side panel by kind: the one the panel shows (None when it shows the tabs), the
// one each command opens, and the number each is saved as.
#pragma once
#include <cstdint>

namespace mirsel {

enum class FormKind : uint8_t {
  none, jobSetup, rect, circle, ellipse, polygon, star, polyline, text, move,
  scale, rotate, mirror, align, array, circularArray, offset, measure, createShape, importMesh,
  componentEdit, profile, pocket, drill, vCarve, engrave, rough3D, finish3D, saveToolpaths, preview,
  fillet, fluting, prism, inlay, traceBitmap, sweep, extrude, texture, dimension, nest,
  bitmapComponent, sculpt, compSize, compMove, compAlign, compRotate, compMirror, compCut, laserCut,
  laserFill, laserPicture, edgeForm, moulding, rope, threadMill, chamfer, photoVCarve,
  smoothVectors, smoothComponents, avoidArea, reduceHeight, freehand, smartCut, modelTabs, tiltFade,
};
inline constexpr int kFormKindCount = 65;

// The number a form kind is saved as and tables are indexed by.
constexpr int formKindIndex(FormKind kind) { return static_cast<int>(kind); }
// The kind of a saved number; None for a number no kind has (a damaged file, or one of a newer
// program).
constexpr FormKind toFormKind(int n) { return n >= 0 && n < kFormKindCount ? static_cast<FormKind>(n) : FormKind::none; }
static_assert(formKindIndex(FormKind::tiltFade) + 1 == kFormKindCount, "the count follows the last kind");

}  // namespace mirsel
