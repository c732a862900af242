// The drawing commands that add objects made from the selection: a rectangular array of copies, a
// circular array of copies and offset outlines. Each records one document undo step, or nothing
// when it makes nothing. Main thread only.
#pragma once

#include <cstdint>

namespace mirsel {

struct AppContext;

// The Array Copy form: columns and rows (values below 1 count as 1) and the gaps between copies,
// millimetres; negative gaps overlap the copies.
struct ArrayParams {
  int32_t columns = 1;
  int32_t rows = 1;
  double gapX = 0;
  double gapY = 0;
};

// The Circular Array Copy form: the number of instances with the selection itself, the angle they
// share (degrees, negative clockwise), the centre turned about, and whether each copy turns too.
struct CircularArrayParams {
  int32_t copies = 2;
  double totalAngle = 360;
  double centreX = 0;
  double centreY = 0;
  bool rotateCopies = true;
};

// Copies of the selection on a grid, column by column within each row ("Array copy"); the
// originals and the copies end up selected.
void arrayCopyCommand(AppContext& app, const ArrayParams& params);
// Copies of the selection carried round the centre ("Circular array"); instance i stands at
// i x total angle / copies, so a full turn never puts a copy on the original.
void circularArrayCommand(AppContext& app, const CircularArrayParams& params);
// Every path of the selected objects offset by the signed distance ("Offset"): closed paths grow
// for positive distances, open ones move to the right of their direction. Corner style 0 round,
// 1 sharp, 2 bevel. Without keepOriginal the sources go in the same step. The results, each an
// object named "Offset", end up the only selected objects.
void offsetCommand(AppContext& app, double distance, bool keepOriginal, int32_t cornerStyle);

}  // namespace mirsel
