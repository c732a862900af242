/*
 * Scales, rotates, mirrors and aligns the selected vectors, each time by turning the request into
 * a matrix. Where the whole selection moves as one, the matrix goes to transformSelection. Where a
 * reference object must stay put, the functions gather the other objects, record the undo step,
 * transform them one by one and finish with finishVectorEdit. Unusable boxes and values are turned
 * away before any undo step is recorded.
 */
#include "panels/vectortransforms.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "actions/lifecycle.h"
#include "actions/selectionmove.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/vec.h"
#include "panels/commandframe.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

// The selected objects in selection order without the reference.
std::vector<DocObject> movingObjects(DocumentData& doc, int32_t referenceId) {
  // The reference is what the others are fitted to, so it must neither move nor count towards
  // their joined box.
  std::vector<DocObject> out;
  for (const DocObject& o : selectedInOrder(doc))
    if (o && o->id != referenceId) out.push_back(o);
  return out;
}

Bounds unionOfBounds(const std::vector<DocObject>& objects) {
  Bounds box;
  for (const DocObject& o : objects) joinBox(box, objectBounds(*o));
  return box;
}

// To be called after the objects have changed, and only with a document present.
void finishVectorEdit(AppContext& app) {
  app.document->modified = true;
  markVectorsChanged(app);
}

}  // namespace

void scaleVectorsToReference(AppContext& app, const Bounds& reference, int32_t referenceId, int32_t anchor) {
  if (!app.document || !usableBox(reference)) return;
  DocumentData& doc = *app.document;
  const std::vector<DocObject> objects = movingObjects(doc, referenceId);
  const Bounds box = unionOfBounds(objects);
  if (objects.empty() || !usableBox(box)) return;
  // Each axis gets its own factor, so proportions can change.
  const Vec2 f = safeRatio({box.maxX - box.minX, box.maxY - box.minY},
                           {reference.maxX - reference.minX, reference.maxY - reference.minY});
  // Leaving before pushDocUndo keeps a scale that changes nothing out of the undo list.
  if (std::fabs(f.x - 1) < 1e-9 && std::fabs(f.y - 1) < 1e-9) return;
  pushDocUndo(doc, "Scale");
  // The anchor comes from the joined box and one matrix serves all objects, so the gaps between
  // them scale too.
  const Vec2 a = anchorPoint(box, anchor);
  const Affine2 m = scalingAbout(f.x, f.y, a.x, a.y);
  for (const DocObject& o : objects) transformObject(*o, m);
  finishVectorEdit(app);
}

void scaleVectors(AppContext& app, double x, double y, bool percent, int32_t anchor) {
  if (!app.document || !allFinite({x, y})) return;
  const Bounds box = selectionBounds(*app.document);
  if (!usableBox(box)) return;
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  if (!(w > 0) || !(h > 0)) return;
  // Typed values are either percentages or target sizes: for a selection 40 wide, 50 means a
  // factor of 0.5 as a percentage and 1.25 as a size.
  const double sx = percent ? x / 100 : x / w, sy = percent ? y / 100 : y / h;
  // A factor of exactly 1 still records its step: the user asked for it.
  if (!(sx > 0) || !(sy > 0) || !allFinite({sx, sy})) return;
  const Vec2 a = anchorPoint(box, anchor);
  transformSelection(app, scalingAbout(sx, sy, a.x, a.y), "Scale", true);
}

void rotateVectors(AppContext& app, double degrees, int32_t pivot, double px, double py) {
  if (!app.document || !allFinite({degrees})) return;
  const Bounds box = selectionBounds(*app.document);
  if (!usableBox(box)) return;
  Vec2 p = anchorPoint(box, pivot);
  // Pivot 10 stands for the typed point, the only case in which px and py are read and must be
  // finite. Other values keep the anchor on the selection's box.
  if (pivot == 10) {
    if (!allFinite({px, py})) return;
    p = {px, py};
  }
  transformSelection(app, rotationAbout(degrees * std::numbers::pi / 180, p.x, p.y), "Rotate", true);
}

void mirrorVectors(AppContext& app, int32_t kind, int32_t centreChoice, bool copy) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const Bounds box = selectionBounds(doc);
  if (!usableBox(box)) return;
  // Choice 1 mirrors about the middle of the material; any other choice uses the middle of the
  // selection.
  const Vec2 c = centreChoice == 1 ? boxCentre(stockRect(doc.job)) : boxCentre(box);
  const Affine2 m = mirrorAbout(kind, c.x, c.y);
  if (!copy) {
    transformSelection(app, m, "Mirror", true);
    return;
  }
  // The copies are built before the undo step, so an empty result records none, and the originals
  // stay as they are.
  std::vector<DocObject> copies;
  for (const DocObject& o : selectedObjects(doc)) copies.push_back(transformedCopy(*o, m));
  if (copies.empty()) return;
  pushDocUndo(doc, "Mirror copy");
  addSelectedCopies(app, copies);
}

void alignObjects(AppContext& app, int32_t code, const Bounds& target, bool eachOnItsOwn, int32_t referenceId) {
  if (!app.document || !usableBox(target)) return;
  DocumentData& doc = *app.document;
  const std::vector<DocObject> objects = movingObjects(doc, referenceId);
  const Bounds all = unionOfBounds(objects);
  if (objects.empty() || !usableBox(all)) return;
  pushDocUndo(doc, "Align");
  // One shared offset keeps the objects' arrangement. Aligning left edges at 10 and 30 to a target
  // at 0 moves both by -10, to 0 and 20; each on its own, both land at 0.
  const Vec2 together = alignOffset(all, target, code);
  for (const DocObject& o : objects) {
    Vec2 d = together;
    if (eachOnItsOwn) {
      const Bounds own = objectBounds(*o);
      // An object with nothing to measure has no offset of its own: it stays where it is.
      if (isEmpty(own)) continue;
      d = alignOffset(own, target, code);
    }
    transformObject(*o, translation(d.x, d.y));
  }
  finishVectorEdit(app);
}

}  // namespace mirsel
