// What the component and vector commands of the side-panel forms share: the point of a box that
// stays put (anchor codes), the edges or centres brought together (alignment codes), a size ratio
// that never divides by a degenerate size, the mirror about a centre and the counted texts of the
// result messages.
//
// Anchor codes: 1 lower left, 2 bottom middle, 3 lower right, 4 middle left, 5 middle right,
// 6 upper left, 7 top middle, 8 upper right; 0 and every other value the centre (y points up).
// Alignment codes: a 3 x 3 grid read row by row from the top left (0 left and top edges ... 8 right
// and bottom edges, 4 both centres), 9 the x centres only, 10 the y centres only; others nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// The anchor point of a box by its code.
Vec2 anchorPoint(const Bounds& box, int32_t code);
// The (dx, dy) that brings box onto target by the alignment code.
Vec2 alignOffset(const Bounds& box, const Bounds& target, int32_t code);
// Per axis b / a when both sizes exceed 1e-9, else 1.
Vec2 safeRatio(Vec2 a, Vec2 b);
// The mirror about (cx, cy): kind 0 left-right, 1 top-bottom, 2 both.
Affine2 mirrorAbout(int32_t kind, double cx, double cy);
// "1 component", "3 components".
std::string componentCountText(int64_t count);

// The factors that take a box of width x depth, reaching `reach` high, to the typed sizes (0 or less
// leaves that size alone). Keeping proportions, both sides take one factor: whichever of theirs is
// farther from 1 (x when equal), or the height's when it joins in and is farther still.
struct SizeFactors {
  double sx = 1, sy = 1, sz = 1;
};
SizeFactors typedSizeFactors(double boxWidth, double boxDepth, double reach, double width, double depth,
                             double height, bool keepProportions, bool heightJoins);

// Every value a finite number: a form value that is not stops a command as an unusable one does.
bool allFinite(std::initializer_list<double> values);
// A box that is not empty and has finite edges.
bool usableBox(const Bounds& box);
// The box grown by another; an empty one adds nothing.
void joinBox(Bounds& box, const Bounds& add);
Vec2 boxCentre(const Bounds& box);

// A deep copy of the object with every id inside it cleared (the document gives fresh ones when it
// is added), transformed.
DocObject transformedCopy(const DocObjectData& object, const Affine2& transform);
// New objects as a command adds them: the selection cleared, each added in order and selected, the
// selection order following, the views told.
void addSelectedCopies(AppContext& app, const std::vector<DocObject>& copies);

// A shift in whole cells of a lattice of that cell size, rounded half away from zero; OverflowError
// when it does not fit a 32-bit cell index.
int32_t cellShift(double mm, double cell);
// A cell index moved by cells; OverflowError when the result leaves the 32-bit range.
int32_t shiftedCell(int32_t index, int64_t cells);

}  // namespace mirsel
