/*
 * Edits and queries a tree of shared object handles: doc.objects holds the top level and groups
 * hold the rest in children. Functions that change the top-level list set modified, whereas those
 * that get a bare object, such as transformObject and setObjectSide, leave that flag to the
 * caller. Bounds and path queries pick their work by kind and recurse through groups. The
 * selection is kept twice, as flags on the objects and as ids in selectionOrder, and the order can
 * lag behind the flags until syncSelectionOrder runs.
 */
#include "document/objects.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"

namespace mirsel {

namespace {

// The union of two boxes; an empty operand is skipped.
void unite(Bounds& into, const Bounds& b) {
  if (isEmpty(b)) return;
  if (isEmpty(into)) {
    into = b;
    return;
  }
  into.minX = std::min(into.minX, b.minX);
  into.minY = std::min(into.minY, b.minY);
  into.maxX = std::max(into.maxX, b.maxX);
  into.maxY = std::max(into.maxY, b.maxY);
}

// Leaves moved-from paths in more, so callers pass a temporary.
void appendAll(std::vector<Path>& out, std::vector<Path>&& more) {
  for (Path& p : more) out.push_back(std::move(p));
}

// An id that finds no layer counts as visible, so an object pointing at a missing layer still
// takes part in bounds, listings and select-all.
bool layerVisibleOrAbsent(const DocumentData& doc, int32_t id) {
  Layer l = layerById(doc, id);
  return !l || l->visible;
}

}  // namespace

void addObject(DocumentData& doc, DocObject obj) {
  assignIds(doc, *obj);
  if (obj->layer == 0) obj->layer = doc.activeLayer;
  // The setters recurse, so the children of an added group get the active side and sheet too,
  // whatever they had before.
  setObjectSide(*obj, doc.activeSide);
  setObjectSheet(*obj, doc.activeSheet);
  doc.objects.push_back(std::move(obj));
  doc.modified = true;
}

DocObject addPathObject(DocumentData& doc, const Path& path, std::string name) {
  auto obj = std::make_shared<DocObjectData>();
  obj->kind = ObjKind::path;
  obj->path = path;
  obj->name = std::move(name);
  // Passes a copy of the handle, so the object returned below already carries its ids, layer, side
  // and sheet.
  addObject(doc, obj);
  return obj;
}

DocObject findObjectIn(const std::vector<DocObject>& list, int32_t id) {
  for (const DocObject& o : list) {
    if (!o) continue;
    if (o->id == id) return o;
    if (DocObject found = findObjectIn(o->children, id)) return found;
  }
  return nullptr;
}

DocObject findObject(const DocumentData& doc, int32_t id) {
  return findObjectIn(doc.objects, id);
}

// Compares top-level ids only; for the id of a group's child nothing is erased and modified stays
// as it was.
void deleteObject(DocumentData& doc, int32_t id) {
  auto it =
      std::find_if(doc.objects.begin(), doc.objects.end(), [id](const DocObject& o) { return o->id == id; });
  if (it == doc.objects.end()) return;
  doc.objects.erase(it);
  doc.modified = true;
}

void deleteSelected(DocumentData& doc) {
  // The size is compared afterwards so that an empty selection does not mark the document as
  // modified.
  size_t before = doc.objects.size();
  std::erase_if(doc.objects, [](const DocObject& o) { return o->selected; });
  if (doc.objects.size() != before) doc.modified = true;
}

// Matches members by id against the top-level list, so the children keep drawing order, not the
// order of members. Objects A, B, C, D with members D, B become A, group(B, D), C.
DocObject groupObjects(DocumentData& doc, const std::vector<DocObject>& members) {
  if (members.empty()) return nullptr;
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  group->name = "Group";
  group->selected = true;
  // Layer, side and sheet follow the first member as passed, which need not become the first
  // child.
  group->layer = members.front()->layer;
  group->side = members.front()->side;
  group->sheet = members.front()->sheet;
  std::unordered_set<int32_t> ids;
  for (const DocObject& m : members) ids.insert(m->id);
  std::vector<DocObject> rest;
  size_t at = 0;
  bool found = false;
  for (const DocObject& o : doc.objects) {
    if (ids.count(o->id)) {
      if (!found) {
        // rest holds only the objects kept so far, so its size is the slot of the first member
        // once the members have left the list.
        at = rest.size();
        found = true;
      }
      // The selection passes from the members to the group, because selection queries look at
      // top-level flags.
      o->selected = false;
      group->children.push_back(o);
    } else {
      rest.push_back(o);
    }
  }
  group->id = newId(doc);
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(at), group);
  doc.objects = std::move(rest);
  doc.modified = true;
  return group;
}

void ungroupObject(DocumentData& doc, const DocObject& group) {
  if (!group || group->kind != ObjKind::group) return;
  // Searches by handle, not by id, so a clone or a group nested in another one leaves the document
  // unchanged.
  auto it = std::find(doc.objects.begin(), doc.objects.end(), group);
  if (it == doc.objects.end()) return;
  // The handles are copied before the erase because group may refer to the very list entry that
  // the erase removes.
  std::vector<DocObject> children = group->children;
  for (const DocObject& c : children) c->selected = true;
  it = doc.objects.erase(it);
  // erase returned the position just after the group, so the children land in its place in the
  // drawing order and keep their own order.
  doc.objects.insert(it, children.begin(), children.end());
  doc.modified = true;
}

DocObject cloneObject(const DocObjectData& obj) {
  // This copies only the handles in children, so the loop replaces each one by its own clone;
  // otherwise a change to the copy's children would reach the original.
  auto c = std::make_shared<DocObjectData>(obj);
  for (DocObject& child : c->children)
    if (child) child = cloneObject(*child);
  return c;
}

// Replaces geometry, text and picture, while id, name, kind, layer, side, sheet and flags of the
// target stay. That suits two objects of the same kind. The child handles are copied as they are,
// so both objects share their children afterwards.
void assignObjContent(DocObjectData& target, const DocObjectData& source) {
  target.path = source.path;
  target.paths = source.paths;
  target.text = source.text;
  target.children = source.children;
  target.bitmap = source.bitmap;
  target.bitmapOrigin = source.bitmapOrigin;
  target.bitmapSize = source.bitmapSize;
}

std::vector<DocObject> copyToOtherSide(DocumentData& doc, const std::vector<DocObject>& objs) {
  std::vector<DocObject> copies;
  if (objs.empty()) return copies;
  Affine2 flip = flipTransform(doc);
  for (const DocObject& o : objs) {
    DocObject c = cloneObject(*o);
    c->selected = false;
    transformObject(*c, flip);
    // Maps side 0 to 1 and 1 to 0, so no other side value may occur. The top object's side decides
    // for its whole subtree.
    setObjectSide(*c, 1 - o->side);
    // cloneObject keeps the source's ids, so they are cleared before the document assigns ids to
    // the copy.
    clearIds(*c);
    assignIds(doc, *c);
    doc.objects.push_back(c);
    copies.push_back(c);
  }
  doc.modified = true;
  return copies;
}

void setObjectSide(DocObjectData& obj, int32_t side) {
  obj.side = side;
  for (const DocObject& c : obj.children)
    if (c) setObjectSide(*c, side);
}

void setObjectSheet(DocObjectData& obj, int32_t sheet) {
  obj.sheet = sheet;
  for (const DocObject& c : obj.children)
    if (c) setObjectSheet(*c, sheet);
}

void moveObjectsToSheet(DocumentData& doc, const std::vector<DocObject>& objs, int32_t sheet) {
  for (const DocObject& o : objs) setObjectSheet(*o, sheet);
  if (!objs.empty()) doc.modified = true;
}

// Changes the object in place and hands the same matrix to each child of a group.
void transformObject(DocObjectData& obj, const Affine2& m) {
  double s = scaleFactor(m);
  // The tolerance keeps rounding errors of a plain move or turn from creeping into the text size.
  bool scaled = std::abs(s - 1) > 1e-9;
  switch (obj.kind) {
    case ObjKind::path:
      obj.path = transformPath(obj.path, m);
      break;
    case ObjKind::text: {
      for (Path& p : obj.paths) p = transformPath(p, m);
      TextProps& t = obj.text;
      t.anchor = applyAffine(m, t.anchor);
      // Adds the matrix's turn in radians: a = 0 and b = 1 add pi/2.
      t.rotation += std::atan2(m.b, m.a);
      if (scaled) t.size *= s;
      if (!t.onCurve) break;
      // Rigid means that (a, b) and (c, d) have unit length and are perpendicular, mirrored or
      // not. Lengths do not change then, so the curve need not be measured.
      bool rigid = std::abs(m.a * m.a + m.b * m.b - 1) < 1e-9 && std::abs(m.c * m.c + m.d * m.d - 1) < 1e-9 &&
                   std::abs(m.a * m.c + m.b * m.d) < 1e-9;
      // Has to be measured before the curve is replaced below. Zero leaves curvePos alone. If a
      // curve grows from length 100 to 200, a curvePos of 25 becomes 50.
      double before = !rigid && t.hasCurvePos ? curveLength(t.curve) : 0;
      t.curve = transformPath(t.curve, m);
      // Keep the text at the same fraction of the curve's length.
      if (before > 1e-9) t.curvePos *= curveLength(t.curve) / before;
      if (scaled) t.curveOffset *= s;
      break;
    }
    case ObjKind::group:
      for (const DocObject& c : obj.children)
        if (c) transformObject(*c, m);
      break;
    case ObjKind::bitmap: {
      Vec2 o = obj.bitmapOrigin, z = obj.bitmapSize;
      // Origin and size can only describe an upright box, so the box around the four mapped
      // corners is taken: a quarter turn makes 40 by 20 into 20 by 40. The picture data itself is
      // not touched.
      Vec2 corners[4] = {o, {o.x + z.x, o.y}, {o.x + z.x, o.y + z.y}, {o.x, o.y + z.y}};
      Bounds b;
      for (Vec2 p : corners) extend(b, applyAffine(m, p));
      obj.bitmapOrigin = {b.minX, b.minY};
      // The lower limit keeps both sides positive even when the matrix flattens the box.
      obj.bitmapSize = {std::max(b.maxX - b.minX, 1e-6), std::max(b.maxY - b.minY, 1e-6)};
      break;
    }
  }
}

Bounds bitmapBox(const DocObjectData& obj) {
  return boundsOfPoints(obj.bitmapOrigin, obj.bitmapOrigin + obj.bitmapSize);
}

// The bounds of the paths objectPaths lists, without copying them: snapping and picking ask for the
// bounds of every object on every pointer move.
void unitePathBounds(Bounds& b, const DocObjectData& obj) {
  switch (obj.kind) {
    case ObjKind::path:
      unite(b, pathBounds(obj.path));
      break;
    case ObjKind::text:
      for (const Path& p : obj.paths) unite(b, pathBounds(p));
      break;
    case ObjKind::group:
      for (const DocObject& c : obj.children)
        if (c) unitePathBounds(b, *c);
      break;
    default:
      break;
  }
}

Bounds objectBounds(const DocObjectData& obj) {
  // A bitmap has no paths, so its box comes from origin and size. unitePathBounds passes over
  // bitmaps, also those inside a group.
  if (obj.kind == ObjKind::bitmap) return bitmapBox(obj);
  Bounds b;
  unitePathBounds(b, obj);
  return b;
}

Bounds objectsBounds(const std::vector<DocObject>& objects) {
  Bounds box;
  for (const DocObject& o : objects)
    if (o) unite(box, objectBounds(*o));
  return box;
}

Bounds selectionBounds(const DocumentData& doc) {
  Bounds b;
  for (const DocObject& o : doc.objects)
    if (o->selected) unite(b, objectBounds(*o));
  return b;
}

// Gives the bounds of the active sheet as seen from the active side; in a double-sided job,
// objects of the other side count where the flip puts them.
Bounds visibleDesignBounds(const DocumentData& doc) {
  Bounds b;
  Affine2 flip = flipTransform(doc);
  for (const DocObject& o : doc.objects) {
    if (o->sheet != doc.activeSheet || !layerVisibleOrAbsent(doc, o->layer)) continue;
    Bounds ob = objectBounds(*o);
    if (!doc.job.doubleSided || o->side == doc.activeSide) {
      unite(b, ob);
    } else if (!isEmpty(ob)) {
      // The flip can exchange minimum and maximum, so all four corners are mapped and the box is
      // built anew.
      Bounds mapped;
      for (Vec2 p :
           {Vec2{ob.minX, ob.minY}, Vec2{ob.maxX, ob.minY}, Vec2{ob.maxX, ob.maxY}, Vec2{ob.minX, ob.maxY}})
        extend(mapped, applyAffine(flip, p));
      unite(b, mapped);
    }
  }
  return b;
}

// Lists paths depth-first in child order. objectPathAvoidFlags depends on this order and on null
// children being skipped.
std::vector<Path> objectPaths(const DocObjectData& obj) {
  switch (obj.kind) {
    case ObjKind::path:
      return {obj.path};
    case ObjKind::text:
      return obj.paths;
    case ObjKind::group: {
      std::vector<Path> out;
      for (const DocObject& c : obj.children)
        if (c) appendAll(out, objectPaths(*c));
      return out;
    }
    default:
      return {};
  }
}

std::vector<Path> objectCutPaths(const DocObjectData& obj) {
  // An avoid object gives nothing to cut, and the early return takes its whole subtree out with
  // it.
  if (obj.avoid) return {};
  if (obj.kind == ObjKind::group) {
    std::vector<Path> out;
    for (const DocObject& c : obj.children)
      if (c) appendAll(out, objectCutPaths(*c));
    return out;
  }
  return objectPaths(obj);
}

std::vector<Path> docSelectedPaths(const DocumentData& doc) {
  std::vector<Path> out;
  for (const DocObject& o : doc.objects)
    if (o->selected) appendAll(out, objectCutPaths(*o));
  return out;
}

std::vector<Path> avoidPaths(const DocObjectData& obj) {
  std::vector<Path> out;
  // An avoid object hands over the closed paths of its whole subtree, whatever the flags of its
  // children; open paths enclose no area and are dropped. A group without the flag is searched for
  // avoid children.
  if (obj.avoid) {
    for (Path& p : objectPaths(obj))
      if (p.closed) out.push_back(std::move(p));
  } else if (obj.kind == ObjKind::group) {
    for (const DocObject& c : obj.children)
      if (c) appendAll(out, avoidPaths(*c));
  }
  return out;
}

// Returns one flag for each path of objectPaths, in the same order, so the two lists can be read
// side by side. The flag passes down: an avoid group of two single paths gives true, true.
std::vector<bool> objectPathAvoidFlags(const DocObjectData& obj, bool inherited) {
  bool flag = inherited || obj.avoid;
  if (obj.kind == ObjKind::group) {
    std::vector<bool> out;
    for (const DocObject& c : obj.children) {
      if (!c) continue;
      std::vector<bool> more = objectPathAvoidFlags(*c, flag);
      out.insert(out.end(), more.begin(), more.end());
    }
    return out;
  }
  return std::vector<bool>(objectPaths(obj).size(), flag);
}

bool hasAvoid(const DocObjectData& obj) {
  if (obj.avoid) return true;
  for (const DocObject& c : obj.children)
    if (c && hasAvoid(*c)) return true;
  return false;
}

bool isClosedShape(const DocObjectData& obj) {
  std::vector<Path> paths = objectPaths(obj);
  // An object without paths, such as a bitmap, is not a closed shape; without this test the loop
  // would let it through.
  if (paths.empty()) return false;
  for (const Path& p : paths)
    if (!p.closed) return false;
  return true;
}

// Measures the flattened polyline, so curved segments are approximated. Fewer than two vertices
// give zero.
double curveLength(const Path& curve) {
  if (curve.verts.size() < 2) return 0;
  return polylineLength(flattenPath(curve, 0.02), curve.closed);
}

// On a curve 120 long, center gives 60, right gives 120 and the other alignments give 0.
double curveAnchorPos(const Path& curve, TextAlign align) {
  switch (align) {
    case TextAlign::center:
      return curveLength(curve) / 2;
    case TextAlign::right:
      return curveLength(curve);
    default:
      return 0;
  }
}

// A stored position wins over the one derived from the alignment.
double textCurvePos(const TextProps& text) {
  return text.hasCurvePos ? text.curvePos : curveAnchorPos(text.curve, text.align);
}

std::vector<DocObject> selectedObjects(const DocumentData& doc) {
  std::vector<DocObject> out;
  for (const DocObject& o : doc.objects)
    if (o->selected) out.push_back(o);
  return out;
}

bool anySelected(const DocumentData& doc) {
  return std::any_of(doc.objects.begin(), doc.objects.end(), [](const DocObject& o) { return o->selected; });
}

void clearSelection(DocumentData& doc) {
  for (const DocObject& o : doc.objects) o->selected = false;
}

std::vector<DocObject> visibleObjects(const DocumentData& doc) {
  std::vector<DocObject> out;
  for (const DocObject& o : doc.objects) {
    if (o->sheet != doc.activeSheet) continue;
    // The side counts only in a double-sided job; otherwise objects of both sides are listed.
    if (doc.job.doubleSided && o->side != doc.activeSide) continue;
    if (!layerVisibleOrAbsent(doc, o->layer)) continue;
    out.push_back(o);
  }
  return out;
}

// Only adds to the selection: flags already set stay, and visible objects on locked layers are
// left out. selectionOrder is not touched here.
void selectAll(DocumentData& doc) {
  for (const DocObject& o : visibleObjects(doc)) {
    Layer l = layerById(doc, o->layer);
    if (!l || !l->locked) o->selected = true;
  }
}

void selectObjectsById(DocumentData& doc, const std::vector<int32_t>& ids) {
  clearSelection(doc);
  std::vector<int32_t> order;
  for (int32_t id : ids) {
    DocObject o = findObject(doc, id);
    // The flag just set doubles as a filter for duplicates: ids 4, 4, 7 give the order 4, 7.
    // Unknown ids are ignored.
    if (o && !o->selected) {
      o->selected = true;
      order.push_back(id);
    }
  }
  doc.selectionOrder = std::move(order);
}

// With the order 5, 2, 9 and the objects 2, 5, 7 selected, 9 drops out, 5 and 2 keep their places
// and 7 is appended.
void syncSelectionOrder(DocumentData& doc) {
  std::unordered_set<int32_t> selected;
  for (const DocObject& o : doc.objects)
    if (o->selected) selected.insert(o->id);
  if (selected.empty()) {
    doc.selectionOrder.clear();
    return;
  }
  std::vector<int32_t> kept;
  // Guards both loops below against repeated ids, since insert reports false for an id already
  // taken.
  std::unordered_set<int32_t> seen;
  for (int32_t id : doc.selectionOrder)
    if (selected.count(id) && seen.insert(id).second) kept.push_back(id);
  if (kept.size() < selected.size())
    for (const DocObject& o : doc.objects)
      if (o->selected && seen.insert(o->id).second) kept.push_back(o->id);
  doc.selectionOrder = std::move(kept);
}

std::vector<DocObject> selectedInOrder(DocumentData& doc) {
  syncSelectionOrder(doc);
  std::unordered_map<int32_t, DocObject> byId;
  for (const DocObject& o : doc.objects)
    if (o->selected) byId.emplace(o->id, o);
  std::vector<DocObject> out;
  out.reserve(doc.selectionOrder.size());
  // The lookup cannot fail, because the sync above left only ids of selected top-level objects in
  // the order.
  for (int32_t id : doc.selectionOrder) out.push_back(byId.at(id));
  return out;
}

// Returns 0 when the order is empty. The document is const here, so the order is read as the last
// update left it.
int32_t lastSelectedId(const DocumentData& doc) {
  return doc.selectionOrder.empty() ? 0 : doc.selectionOrder.back();
}

}  // namespace mirsel
