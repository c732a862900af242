// The passes of the operation being edited, as the passes row, the pass diagram and the Edit Passes
// window see them, and what the window keeps between frames.
#pragma once

#include <cstdint>

#include "state/formkind.h"
#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

// The pass-related view of the open form's operation, made afresh whenever needed. passes and
// finish point into the form's record, so edits through them reach the form at once.
struct PassInfo {
  bool applicable = false;  // false: every other field is zero
  FormKind kind = FormKind::none;
  double startDepth = 0;
  double cutDepth = 0;
  double passDepth = 0;       // the largest pass thickness by pass depth
  PassSettings* passes = nullptr;
  FinishPass* finish = nullptr;  // none for kinds without a finishing pass
  bool onTheLine = false;        // a Profile cut on the line: no finishing pass
  Tool tool;
};

// Selection, drag and context-menu state shared by the diagram and the Edit Passes window, and the
// passes as they were when the window opened (what Cancel puts back).
struct PassEditorState {
  int32_t selected = -1;
  int32_t dragging = -1;
  FormKind kind = FormKind::none;
  PassSettings saved;
  int32_t menuPass = -1;
  double menuDepth = 0;
};

}  // namespace mirsel
