// The Drawing tab's and the Layers panel's commands on the selected design objects: closing open
// vectors with a straight line, moving objects and components to a layer, applying a typed size or
// position, and opening the Smooth Vectors form; with the selection's size for the status bar.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"
#include "geometry/types.h"

namespace mirsel {

struct AppContext;

struct OpenVectorCounts {
  int32_t open = 0;      // open paths of the selected objects
  int32_t closable = 0;  // of those, the ones a straight line can close
};
// An open path can be closed when it has more than two vertices, or two joined by a curve.
bool isClosablePath(const Path& path);
OpenVectorCounts openVectorCounts(AppContext& app);
// Closes the path with a straight segment from its last vertex to its first (none when they meet).
void closeWithLine(Path& path);
// Closes the object's closable open paths (a group's children at any depth; texts and pictures
// stay as they are) and adds their number to count.
void closeObjectPaths(DocObjectData& object, int32_t& count);
// The toolpath form's "Close open vector": the number of paths closed ("Close vectors").
int32_t closeVectors(AppContext& app);
// The Drawing tab's Close: closes what it can and says so in the status line.
void closeCommand(AppContext& app);

// The selected objects ("Move to layer") and the selected components ("Component layer") go to the
// layer, each family as its own undo step.
void moveToLayer(AppContext& app, int32_t layerId);

// "Apply size": the selection takes the Drawing tab's width and height about its centre
// ("Scale").
void scaleSelectionTo(AppContext& app);
// "Apply position": the selection's lower-left corner goes to the Drawing tab's X and Y ("Move").
void moveSelectionTo(AppContext& app);
// The "Smooth\nVectors" button.
void openSmoothVectorsForm(AppContext& app);

struct SelectionSummary {
  bool valid = false;
  bool hasComponents = false;
  double width = 0, depth = 0, height = 0;
};
SelectionSummary selectionSummary(AppContext& app);
// "Selected: 40 mm x 25 mm" in the job's units, with " x " and the height when components are selected; empty when
// nothing is selected.
std::string selectionSizeText(AppContext& app);

}  // namespace mirsel
