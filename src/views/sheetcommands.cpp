/*
 * Changes the selected objects of the document and finds the anchor points of a box. The
 * avoid-area and sheet commands share one order: gather the targets, return early if there is
 * nothing to do, push the undo step, change the objects, then mark the vectors changed and set the
 * status text. moveSelectionTo instead works out an offset and hands the change to
 * transformSelection.
 */
#include "actions/lifecycle.h"
#include "views/sheetcommands.h"

#include <string>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "state/appcontext.h"
#include "actions/selectionmove.h"

namespace mirsel {
namespace {

// The sheet's name as the user reads it: an unnamed sheet goes by its number.
std::string shownSheetName(const DocumentData& doc, int32_t sheet) {
  std::string name = sheetName(doc, sheet);
  // Indices start at 0, so an unnamed sheet 0 reads "Sheet 1"; widening to 64 bits keeps the
  // addition from overflowing.
  if (name.empty()) name = "Sheet " + std::to_string(int64_t(sheet) + 1);
  return name;
}

}  // namespace

// For a box from (0, 0) to (10, 4), anchor 3 gives (10, 0) and anchor 7 gives (5, 4).
Vec2 boxAnchorPoint(const Bounds& b, int32_t anchor) {
  const double cx = (b.minX + b.maxX) / 2, cy = (b.minY + b.maxY) / 2;
  switch (anchor) {
    case 1: return {b.minX, b.minY};
    case 2: return {cx, b.minY};
    case 3: return {b.maxX, b.minY};
    case 4: return {b.minX, cy};
    case 5: return {b.maxX, cy};
    case 6: return {b.minX, b.maxY};
    case 7: return {cx, b.maxY};
    case 8: return {b.maxX, b.maxY};
    default: return {cx, cy};
  }
}

bool avoidAreasToVectors(AppContext& app) {
  std::vector<DocObject> targets;
  if (app.document)
    for (const DocObject& obj : selectedObjects(*app.document))
      if (obj && obj->avoid) targets.push_back(obj);
  // Without a document the list is empty too, so this return also guards the dereference below.
  if (targets.empty()) {
    setStatus(app, "Select an avoid area first");
    return false;
  }
  pushDocUndo(*app.document, "Turn back into vectors");
  for (const DocObject& obj : targets) obj->avoid = false;
  app.document->modified = true;
  markVectorsChanged(app);
  const size_t n = targets.size();
  setStatus(app, std::to_string(n) + " avoid area" + (n == 1 ? " is" : "s are") + " ordinary vectors again");
  return true;
}

int32_t selectionToSheet(AppContext& app, int32_t sheet, bool copy) {
  if (!app.document) return 0;
  DocumentData& doc = *app.document;
  const std::vector<DocObject> targets = selectedObjects(doc);
  if (targets.empty() || sheet < 0 || size_t(sheet) >= doc.sheets.size()) return 0;
  pushDocUndo(doc, copy ? "Copy to sheet" : "Move to sheet");
  if (copy) {
    std::vector<DocObject> copies;
    for (const DocObject& obj : targets) {
      DocObject c = cloneObject(*obj);
      // Copies go in unselected, so the originals stay the selection; a move clears it instead.
      c->selected = false;
      clearIds(*c);  // the document gives the copy and its children fresh ones
      copies.push_back(std::move(c));
    }
    for (const DocObject& c : copies) {
      addObject(doc, c);
      setObjectSheet(*c, sheet);
    }
  } else {
    for (const DocObject& obj : targets) setObjectSheet(*obj, sheet);
    doc.modified = true;
    clearSelection(doc);
  }
  markVectorsChanged(app);
  const int32_t n = int32_t(targets.size());
  setStatus(app, std::string(copy ? "Copied " : "Moved ") + std::to_string(n) + " vector(s) to " +
                     shownSheetName(doc, sheet));
  return n;
}

void moveSelectionTo(AppContext& app, double x, double y, bool relative, int32_t anchor) {
  if (!app.document) return;
  const Bounds b = selectionBounds(*app.document);
  // Inverted bounds mean an empty box, which has no anchor to measure from.
  if (b.minX > b.maxX || b.minY > b.maxY) return;
  Vec2 offset{x, y};
  // With the box's lower left corner at (10, 20), anchor 1 and the target (0, 0) give the offset
  // (-10, -20).
  if (!relative) offset = offset - boxAnchorPoint(b, anchor);
  transformSelection(app, translation(offset.x, offset.y), "Move", true);
}

}  // namespace mirsel
