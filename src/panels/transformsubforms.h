// The small pieces that the forms which move, size, mirror and align vectors and 3D components
// share: the nine-cell anchor picker, the "Scale to" row and the form that scales the selection to
// the object selected last, the selection's key text, the mirror form's body and the whole align
// form. Immediate-mode like every form: called once per frame, acting on the click that reports a
// change. Main thread only.
//
// Anchor codes: 0 centre, 1 bottom left, 2 bottom centre, 3 bottom right, 4 middle left, 5 middle
// right, 6 top left, 7 top centre, 8 top right; any other value is the centre. Align modes: 0..8 the
// picker's cells row by row from the top left, 9 the x centres only, 10 the y centres only.
#pragma once

#include <cstdint>
#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// What these forms keep between frames (for the run only, never saved).
struct TransformFormValues {
  int32_t scaleTo = 0;               // 0 "Size or percent", 1 "Last selected object"
  int32_t scaleAnchor = 0;           // Scale Selection and its scale-to form
  int32_t componentScaleAnchor = 0;  // Component Size and its scale-to form
  int32_t mirrorFlip = 0;            // 0 left to right, 1 top to bottom, 2 both ways
  int32_t mirrorAbout = 0;           // 0 the selection's centre, 1 the material's centre
  bool mirrorCopy = false;
  int32_t alignTo = 0;  // 0 the material, 1 the object selected last
  bool alignEachOwn = false;
};

// The context's record of these values.
TransformFormValues& transformFormValues(AppContext& app);

// The nine cells, rows 6 7 8 / 4 0 5 / 1 2 3; a click stores the cell's code in the field.
void anchorPicker(AppContext& app, int32_t& field);
// The "Scale to" combo row bound to scaleTo; true when a choice was made.
bool scaleToRow(AppContext& app);
// What the Scale Selection (components false) and Component Size (true) forms show while scaleTo
// is 1: the selection takes the size of the object selected last on Apply.
void scaleToObjectForm(AppContext& app, bool components);
// A text that changes whenever the selected top-level objects or their box change; the second form
// takes the box already measured.
std::string selectionKey(AppContext& app);
std::string selectionKey(AppContext& app, const Bounds& box);
// The mirror form's body; true when Apply was clicked while something is selected.
bool mirrorForm(AppContext& app, const std::string& title, bool anySelected);
// The whole Align Vectors (false) or Align Components (true) form, title row included.
void alignForm(AppContext& app, bool components);

}  // namespace mirsel
