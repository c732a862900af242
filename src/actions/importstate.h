// What a 3D model import keeps between frames: the settings the Import 3D Model form edits and every
// model import reads (the file, its width, up axis, quarter turns, slice plane, sides and plane
// level, and where the user dragged its preview), the live preview shown while that form is open,
// and the key of the last preview asked of the worker. Lives as long as the application; never saved.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "geometry/types.h"
#include "relief/mesh.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// The model shown as real components of the reliefs while the form is open.
struct ImportPreview {
  std::array<ComponentPtr, 2> components;  // by job side (0 top, 1 bottom); either may be empty
  int32_t side = 0;                         // the job side that was current when it was made
  std::string key;                          // the model-import key it was made for
  Vec2 centre;                              // middle of the footprint, job mm
  Vec2 lastComponentCentre;                 // the current side's component grid centre when last seen
  std::array<double, 2> levels{};           // z offsets given to this side's and the other side's part
  double width = 0;
  bool firstOnSheet = false;                // no other model stood on the sheet when it was made
};

struct ModelImportState {
  std::string importPath;  // the model chosen in the form; empty when none
  // A place the user gave the preview of placedPath by dragging it.
  std::string placedPath;
  Vec2 placedPos;
  bool placed = false;
  double importWidth = 0;  // "Width (X)", mm; 0 or less: 0.8 x the smaller stock side
  UpAxis importUp = UpAxis::top;
  int32_t importTurns = 0;    // quarter turns about Z
  double importSlice = 0;     // "Slice at", percent of the model's height
  bool importThisSideOnly = false;
  bool importPlaceByHand = false;  // "Place the plane myself"
  double importPlaneDepth = 0;     // "Plane depth", mm
  ImportPreview preview;
  std::string lastRequestedKey;  // the key of the last preview request the worker took
};

// The application's record, made on first use.
ModelImportState& modelImportOf(AppContext& app);
// The model of a job side as the project holds it now, without making one; may be empty.
ReliefPtr sideModel(AppContext& app, int32_t side);
// Whether the component is one of the import preview's.
bool isPreviewComponent(AppContext& app, const Component* c);

}  // namespace mirsel
