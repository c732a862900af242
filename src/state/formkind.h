// The forms of the side panel by kind: the one the panel shows (None when it shows the tabs), the
// one each command opens, and the number each is saved as.
#pragma once
#include <cstdint>

namespace mirsel {

enum FormKind : uint8_t {
  fkNone, fkJobSetup, fkRect, fkCircle, fkEllipse, fkPolygon, fkStar, fkPolyline, fkText, fkMove,
  fkScale, fkRotate, fkMirror, fkAlign, fkArray, fkCircularArray, fkOffset, fkMeasure, fkCreateShape, fkImportMesh,
  fkComponentEdit, fkProfile, fkPocket, fkDrill, fkVCarve, fkEngrave, fkRough3D, fkFinish3D, fkSaveToolpaths, fkPreview,
  fkFillet, fkFluting, fkPrism, fkInlay, fkTraceBitmap, fkSweep, fkExtrude, fkTexture, fkDimension, fkNest,
  fkBitmapComponent, fkSculpt, fkCompSize, fkCompMove, fkCompAlign, fkCompRotate, fkCompMirror, fkCompCut, fkLaserCut,
  fkLaserFill, fkLaserPicture, fkEdgeForm, fkMoulding, fkRope, fkThreadMill, fkChamfer, fkPhotoVCarve,
  fkSmoothVectors, fkSmoothComponents, fkAvoidArea, fkReduceHeight, fkFreehand, fkSmartCut, fkModelTabs, fkTiltFade,
};
inline constexpr int kFormKindCount = 65;

// The number a form kind is saved as and tables are indexed by.
constexpr int formKindIndex(FormKind kind) { return static_cast<int>(kind); }
// The kind of a saved number; None for a number no kind has (a damaged file, or one of a newer
// program).
constexpr FormKind toFormKind(int n) { return n >= 0 && n < kFormKindCount ? static_cast<FormKind>(n) : fkNone; }
static_assert(formKindIndex(fkTiltFade) + 1 == kFormKindCount, "the count follows the last kind");

}  // namespace mirsel
