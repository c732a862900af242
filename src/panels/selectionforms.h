// The Drawing tab's exact transforms of the selected vectors (Move, Scale, Rotate and Mirror
// Selection, and Align Vectors through its shared form), and the one procedure that draws every
// vector form of the Transform Vectors and Edit Objects groups. Immediate-mode: called once per
// frame while the form is open; a command runs on the click that asks for it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "state/formkind.h"

namespace mirsel {

struct AppContext;

// What these forms keep between frames (for the run only, never saved). The anchor codes are those
// of the anchor picker.
struct SelectionFormValues {
  // Move Selection: the target point (absolute) or the distance (relative).
  double moveX = 0, moveY = 0;
  bool moveRelative = false;
  int32_t moveAnchor = 0;
  // Scale Selection: mm in Size mode, percent in Percent mode; the key (selection and mode) the
  // fields were last filled for, and which field was changed last.
  double scaleWidth = 0, scaleHeight = 0;
  bool scalePercent = false;
  bool scaleKeepProportions = false;
  std::string scaleFieldsKey;
  int32_t scaleLastField = 0;
  // Rotate Selection: degrees, counter-clockwise positive; the point of the box turned about.
  double rotateAngle = 0;
  int32_t rotatePivot = 0;
};

SelectionFormValues& selectionFormValues(AppContext& app);

// The open vector form of kinds 7, 9 to 17, 38, 39 and 59 against the selection's box, read once
// for the frame; true when it drew a form.
bool drawTransformForm(AppContext& app);
// Whether drawTransformForm draws the kind.
bool isTransformFormKind(FormKind kind);
// Hands the form dispatch every kind drawTransformForm draws.
void registerTransformForms(AppContext& app);

}  // namespace mirsel
