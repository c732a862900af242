// The Drawing tab's forms that work on the selected vectors or beside a click-by-click tool: Array
// Copy and Circular Array Copy, Offset Vectors, Measure, Dimension, Draw Polyline / Draw Bezier
// Curve, Avoid Area and Nesting. Each is its own procedure, drawn once per frame while its form
// kind is open; none keeps state between frames beyond the values below, which last for the run.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/types.h"
#include "vectors/nest.h"

namespace mirsel {

enum class DimensionKind : uint8_t;

struct AppContext;

// The values the array, circular array and offset forms edit.
struct VectorEditFormValues {
  int32_t arrayColumns = 3;  // counting the selection itself
  int32_t arrayRows = 2;
  double arrayGapX = 5, arrayGapY = 5;  // mm
  // The circular values are 0 until the Drawing tab's tile gives them their first values.
  int32_t circularCount = 0;  // items round the centre, the selection counted
  double circularTotalAngle = 0;  // degrees
  Vec2 circularCentre;            // mm
  bool circularRotateCopies = false;
  double offsetDistance = 0;  // mm, signed
  int32_t offsetCorners = 0;  // 0 round, 1 sharp, 2 bevel
  bool offsetKeepOriginal = false;
};

// The Nesting form's values; the nest's own progress lives with the nesting run.
struct NestFormValues {
  NestSettings nestSettings;
  int32_t nestInto = 0;  // 0 the material, 1 the last selected vector
  bool nestNewSheets = false;
  int32_t nestOptimize = 1;  // index of the Optimize list
};

VectorEditFormValues& vectorEditFormValues(AppContext& app);
NestFormValues& nestFormValues(AppContext& app);

// The forms; each returns true when it drew itself (a UI and a document are needed).
bool arrayCopyForm(AppContext& app);
bool circularArrayForm(AppContext& app);
bool offsetVectorsForm(AppContext& app);
bool measureForm(AppContext& app);
bool dimensionForm(AppContext& app);
bool drawPolylineForm(AppContext& app);
bool avoidAreaForm(AppContext& app);
bool nestingForm(AppContext& app);

// The texts the forms show that depend on their values.
std::string offsetCornersText(int32_t corners);
std::string dimensionHint(DimensionKind kind);
std::string avoidSelectionLine(int32_t total, int32_t avoidAreas);
// The Rotation list's entry for a number of orientations (2, "0 / 90 / 180 / 270°", for a number
// the list does not have), and the seconds the Optimize entry gives a nest (0: until stopped).
int32_t nestRotationIndex(int32_t rotations);
double nestOptimizeSeconds(int32_t index);
// The progress view's status line and its line on the best nest so far (empty while none), at the
// UI time now.
std::string nestStatusLine(AppContext& app, double now);
std::string nestBestLine(AppContext& app);

// Hands the form dispatch the forms of this file, with every other vector form, all drawn through
// drawTransformForm.
void registerVectorEditForms(AppContext& app);

}  // namespace mirsel
