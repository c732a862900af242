// The commands of the Edit and Vectors menus and the Drawing tab that work on the design's vectors
// or on the selection: the Undo and Redo texts across both histories, Deselect, Add to Selection,
// Copy Selection to Other Side, Join Open Vectors, Weld, Intersect and Subtract, Convert Text to
// Vectors, and the first-use values of the Avoid Area form and the Smart Cut and Fillet tools.
// Each change records one named document step first and leaves what it made selected. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// First-use values of the vector forms and tools, kept while the program runs.
struct VectorToolState {
  // Avoid Area form.
  double avoidClearance = 0;  // mm
  bool avoidPassOver = false;
  bool avoidFormInitialised = false;
  // Smart Cut: 0 cut by the visible vectors, 1 by the selected ones; a click cuts into pieces or
  // takes out the section; crossings of a vector with itself count; pieces that meet are joined.
  int32_t cutBy = 0;
  bool clickCutsIntoPieces = false;
  bool cutSelfCrossings = false;
  bool joinCutPieces = false;
  bool smartCutInitialised = false;
  // Fillet Corners: 0 Round, 1 Chamfer, 2 Dog-bone, 3 T-bone; sizes in mm.
  uint8_t filletCorner = 0;
  double filletRadius = 0, filletDistance = 0, filletCutterDiameter = 0;
  bool filletInitialised = false;
};
VectorToolState& vectorToolsOf(AppContext& app);

// The name of the step Undo or Redo would take, from whichever history holds the newer (Undo) or
// the earlier (Redo) step; empty when there is none.
std::string undoLabel(AppContext& app);
std::string redoLabel(AppContext& app);
bool canUndoAny(AppContext& app);
bool canRedoAny(AppContext& app);
// Nothing selected; the components stay selected while Cut Component by Vectors is open.
void deselectAll(AppContext& app);
void toggleAddToSelection(AppContext& app);
// Mirrored copies of the selected objects on the other side of a double-sided job; how many.
int32_t copySelectionToOtherSide(AppContext& app);
void openAvoidAreaForm(AppContext& app);
// The selected open paths joined where their ends meet within the tolerance (mm).
void joinOpenVectors(AppContext& app, double tolerance);
void initSmartCutSettings(AppContext& app);
void initFilletSettings(AppContext& app);
// The area the object's closed paths enclose (even-odd: holes included).
Polygons objectClosedRegion(const DocObjectData& object, double tolerance);
// The union of the objects' closed regions; empty when none has a closed path.
Polygons unionOfRegions(const std::vector<DocObject>& objects, double tolerance);
// Weld (BoolOp::unite), Intersect (BoolOp::intersection: the first selected is the base) or Subtract
// (BoolOp::difference: the others are cut out of the last selected) of the selected closed vectors.
void combineSelection(AppContext& app, BoolOp operation);
// The selected texts become their outline paths; other selected objects stay.
void convertTextToVectors(AppContext& app);

}  // namespace mirsel
