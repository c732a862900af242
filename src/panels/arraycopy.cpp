/*
 * Builds new document objects from the current selection by a grid shift, a rotation or a path
 * offset. The commands share one shape: they check the inputs and the selection, gather the
 * results in a local vector, and change the document once that vector is known to hold something.
 * A command that stops early therefore leaves no undo step. The two array commands finish through
 * addArrayCopies, while the offset adds its own results because its sources may have to go.
 */
#include "panels/arraycopy.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "actions/lifecycle.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/offset.h"
#include "geometry/vec.h"
#include "panels/commandframe.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// The originals selected again beside the copies that addSelectedCopies selected.
void reselect(AppContext& app, const std::vector<DocObject>& originals) {
  for (const DocObject& o : originals) o->selected = true;
  // The flags were set directly on the objects, so the selection order has to be brought in line
  // with them afterwards.
  syncSelectionOrder(*app.document);
}

void addArrayCopies(AppContext& app, const char* stepName, const std::vector<DocObject>& originals,
                    const std::vector<DocObject>& copies) {
  if (copies.empty()) return;
  pushDocUndo(*app.document, stepName);
  addSelectedCopies(app, copies);
  // This comes last because addSelectedCopies clears the selection first; marked any earlier, the
  // originals would lose their flag again.
  reselect(app, originals);
}

}  // namespace

void arrayCopyCommand(AppContext& app, const ArrayParams& params) {
  if (!app.document || !allFinite({params.gapX, params.gapY})) return;
  const std::vector<DocObject> objects = selectedObjects(*app.document);
  const Bounds box = selectionBounds(*app.document);
  if (objects.empty() || !usableBox(box)) return;
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  const int32_t cols = std::max(params.columns, 1), rows = std::max(params.rows, 1);
  std::vector<DocObject> copies;
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < cols; ++j) {
      // Cell (0, 0) is the selection itself. A 1 x 1 grid thus makes no copies.
      if (i == 0 && j == 0) continue;
      // A step is the box's size plus the gap: with a width of 20 and gapX 5, column 2 moves by
      // 50.
      const Affine2 shift = translation((params.gapX + w) * j, (params.gapY + h) * i);
      for (const DocObject& o : objects) copies.push_back(transformedCopy(*o, shift));
    }
  addArrayCopies(app, "Array copy", objects, copies);
}

void circularArrayCommand(AppContext& app, const CircularArrayParams& params) {
  if (!app.document || params.copies <= 1 || !allFinite({params.totalAngle, params.centreX, params.centreY})) return;
  const std::vector<DocObject> objects = selectedObjects(*app.document);
  const Bounds box = selectionBounds(*app.document);
  if (objects.empty() || !usableBox(box)) return;
  const Vec2 c{params.centreX, params.centreY};
  const Vec2 b = boxCentre(box);
  const double l = b.x - c.x, u = b.y - c.y;
  std::vector<DocObject> copies;
  for (int32_t i = 1; i < params.copies; ++i) {
    // The divisor is the number of instances: 4 over 360 degrees stand at 90, 180 and 270 beside
    // the original, while 4 over 90 degrees end at 67.5, short of the full angle.
    const double angle = i * (params.totalAngle * std::numbers::pi / 180) / params.copies;
    Affine2 m = rotationAbout(angle, c.x, c.y);
    if (!params.rotateCopies) {
      // Carried round without turning: the selection's centre goes where the turn takes it.
      const double x = l * std::cos(angle) - u * std::sin(angle) + c.x;
      const double y = l * std::sin(angle) + u * std::cos(angle) + c.y;
      m = translation(x - b.x, y - b.y);
    }
    for (const DocObject& o : objects) copies.push_back(transformedCopy(*o, m));
  }
  addArrayCopies(app, "Circular array", objects, copies);
}

void offsetCommand(AppContext& app, double distance, bool keepOriginal, int32_t cornerStyle) {
  if (!app.document || !allFinite({distance})) return;
  DocumentData& doc = *app.document;
  const JoinKind corner = JoinKind(std::clamp(cornerStyle, 0, 2));
  std::vector<Path> results;
  for (const DocObject& o : selectedObjects(doc))
    for (const Path& p : objectPaths(*o))
      for (Path& r : offsetPath(p, distance, 0.01, corner)) results.push_back(std::move(r));
  if (results.empty()) return;
  // The offsets are complete by now and hold their own paths, so the sources can be deselected or
  // deleted without losing anything.
  pushDocUndo(doc, "Offset");
  if (keepOriginal) clearSelection(doc);
  else deleteSelected(doc);
  for (const Path& p : results) addPathObject(doc, p, "Offset")->selected = true;
  syncSelectionOrder(doc);
  markVectorsChanged(app);
}

}  // namespace mirsel
