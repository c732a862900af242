/*
 * Google Test cases for the operations on document objects: adding, grouping, selecting,
 * transforming, collecting paths and copying. A case builds a Document or a bare DocObjectData,
 * calls the operations on it and compares the resulting fields. Objects in a document are held
 * through shared pointers, so a handle kept by the test shows the changes a later call makes. The
 * expected ids depend on the order of the adds, and several steps build on the selection or
 * grouping that the step before left behind.
 */
#include "document/objects.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/path.h"
#include "geometry/vec.h"

namespace mirsel {
namespace {

constexpr double kPi = 3.141592653589793;

// The handle returned is the object stored in the document, so tests set its selected, layer,
// sheet or side directly after the add.
DocObject rectObject(DocumentData& doc, double x, double y, const char* name = "r") {
  return addPathObject(doc, rectPath(x, y, 10, 10), name);
}

// Lists top-level objects in drawing order. Group children are not visited, so an object's id
// drops out of this list once it is grouped.
std::vector<int32_t> topIds(const DocumentData& doc) {
  std::vector<int32_t> ids;
  for (const DocObject& o : doc.objects) ids.push_back(o->id);
  return ids;
}

// Side and sheet are stamped on the whole tree, so the child's sheet 4 becomes 1, while the active
// layer goes to the top object alone. Ids are given parent first: 2 for the group, 3 for its
// child.
TEST(Objects, AddObjectGivesIdsLayerSideAndSheet) {
  Document doc = makeDocument();
  doc->activeSide = 1;
  doc->sheets.push_back("Sheet 2");
  doc->activeSheet = 1;
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  auto child = std::make_shared<DocObjectData>();
  child->layer = 9;  // children keep their own layer
  child->sheet = 4;
  group->children.push_back(child);
  addObject(*doc, group);
  EXPECT_EQ(group->id, 2);
  EXPECT_EQ(child->id, 3);
  EXPECT_EQ(group->layer, 1);
  EXPECT_EQ(child->layer, 9);
  EXPECT_EQ(child->side, 1);
  EXPECT_EQ(child->sheet, 1);
  EXPECT_TRUE(doc->modified);
  DocObject p = addPathObject(*doc, rectPath(0, 0, 1, 1), "Rect");
  EXPECT_FALSE(p->selected);
  EXPECT_EQ(p->name, "Rect");
  // Id 3 belongs to the group's child, so the lookup has to descend into groups. An id nobody has
  // gives null.
  EXPECT_EQ(findObject(*doc, 3), child);
  EXPECT_EQ(findObject(*doc, 99), nullptr);
}

TEST(Objects, GroupingAndUngrouping) {
  Document doc = makeDocument();
  doc->sheets.push_back("Sheet 2");
  doc->activeSheet = 1;  // a group made on the second sheet stays there
  std::vector<DocObject> objs;
  for (int i = 0; i < 5; ++i) objs.push_back(rectObject(*doc, i * 20, 0));
  objs[3]->selected = true;
  // Adding the five objects set the flag. Clearing it here lets the later check show that grouping
  // itself marks the document as modified.
  doc->modified = false;
  // Member list in the other order: the children keep the drawing order.
  DocObject g = groupObjects(*doc, {objs[3], objs[1]});
  ASSERT_TRUE(g);
  // The group takes the place of its first-drawn member, objs[1], and the other member leaves the
  // top level: 5 - 2 + 1 = 4 entries.
  EXPECT_EQ(topIds(*doc), (std::vector<int32_t>{objs[0]->id, g->id, objs[2]->id, objs[4]->id}));
  ASSERT_EQ(g->children.size(), 2u);
  EXPECT_EQ(g->children[0], objs[1]);
  EXPECT_EQ(g->children[1], objs[3]);
  // The selection moves from the member to the group, so one flag stands for the whole group.
  EXPECT_TRUE(g->selected);
  EXPECT_FALSE(objs[3]->selected);
  EXPECT_EQ(g->id, 7);  // the next free id, after the five objects' 2..6
  EXPECT_EQ(g->name, "Group");
  EXPECT_EQ(g->sheet, 1);
  EXPECT_TRUE(doc->modified);
  EXPECT_EQ(groupObjects(*doc, {}), nullptr);

  // An object inside a group is not deleted by id.
  deleteObject(*doc, objs[1]->id);
  EXPECT_EQ(doc->objects.size(), 4u);

  // The children return to the group's slot side by side, so objs[3] now comes before objs[2]; the
  // order from before the grouping is not restored. Both come out selected, even objs[1], which
  // was not selected at first, and deleteSelected below relies on that.
  ungroupObject(*doc, g);
  EXPECT_EQ(topIds(*doc),
            (std::vector<int32_t>{objs[0]->id, objs[1]->id, objs[3]->id, objs[2]->id, objs[4]->id}));
  EXPECT_TRUE(objs[1]->selected);
  EXPECT_TRUE(objs[3]->selected);
  ungroupObject(*doc, objs[0]);  // not a group: nothing
  EXPECT_EQ(doc->objects.size(), 5u);

  deleteSelected(*doc);
  EXPECT_EQ(topIds(*doc), (std::vector<int32_t>{objs[0]->id, objs[2]->id, objs[4]->id}));
}

// The selected flags say what is selected and selectionOrder remembers in which order. Syncing
// after each single change is what records the picks one by one; flags changed together can only
// be put in drawing order.
TEST(Objects, SelectionOrder) {
  Document doc = makeDocument();
  DocObject c = rectObject(*doc, 0, 0, "C");  // C is drawn before B
  DocObject a = rectObject(*doc, 20, 0, "A");
  DocObject b = rectObject(*doc, 40, 0, "B");
  a->selected = true;
  syncSelectionOrder(*doc);
  b->selected = true;
  syncSelectionOrder(*doc);
  a->selected = false;
  syncSelectionOrder(*doc);
  // No sync follows this change, yet c must be listed, and after b although it is drawn earlier.
  // selectedInOrder therefore has to cope with flags the stored order has not seen.
  c->selected = true;
  std::vector<DocObject> inOrder = selectedInOrder(*doc);
  ASSERT_EQ(inOrder.size(), 2u);
  EXPECT_EQ(inOrder[0], b);
  EXPECT_EQ(inOrder[1], c);
  EXPECT_EQ(lastSelectedId(*doc), c->id);

  // Objects selected in one go follow the picked ones in drawing order.
  doc->selectionOrder = {b->id, b->id, 999};
  c->selected = false;
  a->selected = true;
  syncSelectionOrder(*doc);
  EXPECT_EQ(doc->selectionOrder, (std::vector<int32_t>{b->id, a->id}));
  clearSelection(*doc);
  EXPECT_FALSE(anySelected(*doc));
  syncSelectionOrder(*doc);
  EXPECT_TRUE(doc->selectionOrder.empty());
  // 0 means that nothing is selected.
  EXPECT_EQ(lastSelectedId(*doc), 0);

  doc->modified = false;
  // The order given by the caller is kept, the repeated id counts once and the unknown id is
  // skipped.
  selectObjectsById(*doc, {a->id, c->id, a->id, 12345});
  EXPECT_EQ(doc->selectionOrder, (std::vector<int32_t>{a->id, c->id}));
  EXPECT_FALSE(b->selected);
  selectAll(*doc);
  EXPECT_FALSE(doc->modified);  // selecting is not an edit
}

TEST(Objects, SelectAllSkipsHiddenLockedOtherSheetAndSide) {
  Document doc = makeDocument();
  Layer locked = addLayer(*doc, "locked");
  locked->locked = true;
  Layer hidden = addLayer(*doc, "hidden");
  hidden->visible = false;
  doc->job.doubleSided = true;
  DocObject plain = rectObject(*doc, 0, 0);
  DocObject onLocked = rectObject(*doc, 0, 0);
  onLocked->layer = locked->id;
  DocObject onHidden = rectObject(*doc, 0, 0);
  onHidden->layer = hidden->id;
  DocObject otherSheet = rectObject(*doc, 0, 0);
  // Sheet, side and layer are changed after the add because adding stamps the active ones.
  otherSheet->sheet = 1;
  DocObject otherSide = rectObject(*doc, 0, 0);
  otherSide->side = 1;
  DocObject unknownLayer = rectObject(*doc, 0, 0);
  unknownLayer->layer = 555;  // falls back to the first layer: visible, unlocked
  // Of six objects, the ones on the hidden layer, the other sheet and the other side drop out. The
  // one on the locked layer still counts as visible, though selectAll passes over it.
  EXPECT_EQ(visibleObjects(*doc).size(), 3u);
  selectAll(*doc);
  EXPECT_TRUE(plain->selected);
  EXPECT_TRUE(unknownLayer->selected);
  EXPECT_FALSE(onLocked->selected);
  EXPECT_FALSE(onHidden->selected);
  EXPECT_FALSE(otherSheet->selected);
  EXPECT_FALSE(otherSide->selected);
}

// A bitmap keeps an upright box: its corners are transformed and the box around them becomes the
// new origin and size. A quarter turn takes (x, y) to (-y, x), so 0..10 in y becomes -10..0 in x.
// Mirroring by -2 gives x from -20 to 0 with a positive width of 20, and a width squeezed to zero
// is held at 1e-6.
TEST(Objects, BitmapTransform) {
  struct Case {
    Affine2 m;
    Vec2 origin, size;
  } cases[] = {
      {rotation(kPi / 2), {-10, 0}, {10, 10}},
      {scaling(0, 1), {0, 0}, {1e-6, 10}},
      {translation(5, -3), {5, -3}, {10, 10}},
      {scaling(-2, 1), {-20, 0}, {20, 10}},
  };
  for (const auto& c : cases) {
    DocObjectData o;
    o.kind = ObjKind::bitmap;
    o.bitmap = bitmapFromPixels(1, 1, {1, 2, 3, 255}, "x");
    o.bitmapSize = {10, 10};
    Bitmap pic = o.bitmap;
    transformObject(o, c.m);
    EXPECT_NEAR(o.bitmapOrigin.x, c.origin.x, 1e-12);
    EXPECT_NEAR(o.bitmapOrigin.y, c.origin.y, 1e-12);
    EXPECT_NEAR(o.bitmapSize.x, c.size.x, 1e-12);
    EXPECT_NEAR(o.bitmapSize.y, c.size.y, 1e-12);
    EXPECT_EQ(o.bitmap, pic);
    Bounds b = objectBounds(o);
    EXPECT_NEAR(b.maxX - b.minX, c.size.x, 1e-12);
  }
}

TEST(Objects, CurvedTextTransform) {
  // The curve is a straight line of length 100 along x, so a position on it equals the x
  // coordinate. Each call gives a fresh object, since transformObject changes its argument in
  // place.
  auto make = [] {
    DocObjectData o;
    o.kind = ObjKind::text;
    o.text.size = 12;
    o.text.onCurve = true;
    o.text.curve = pathFromPoints({{0, 0}, {100, 0}}, false);
    o.text.curvePos = 30;
    o.text.hasCurvePos = true;
    o.text.curveOffset = 2;
    o.text.anchor = {1, 0};
    o.paths = {rectPath(0, 0, 5, 5)};
    return o;
  };
  DocObjectData r = make();
  transformObject(r, rotation(kPi / 2));
  EXPECT_DOUBLE_EQ(r.text.curvePos, 30);
  EXPECT_DOUBLE_EQ(r.text.size, 12);
  EXPECT_DOUBLE_EQ(r.text.curveOffset, 2);
  EXPECT_NEAR(r.text.rotation, kPi / 2, 1e-15);
  EXPECT_NEAR(r.text.anchor.y, 1, 1e-15);
  EXPECT_NEAR(r.text.curve.verts[1].p.y, 100, 1e-12);
  // The text's outlines turn along with its properties: the corner (5, 5) goes to (-5, 5).
  EXPECT_NEAR(r.paths[0].verts[2].p.x, -5, 1e-12);

  DocObjectData s = make();
  transformObject(s, scaling(2, 2));
  EXPECT_DOUBLE_EQ(s.text.curvePos, 60);
  EXPECT_DOUBLE_EQ(s.text.curveOffset, 4);
  EXPECT_DOUBLE_EQ(s.text.size, 24);

  // A stretch along the curve keeps the text at the same fraction of its length.
  DocObjectData t = make();
  // 30 of 100 is 0.3, and 0.3 of the new length 300 is 90. The size grows by the square root of
  // the area factor, 3 * 1, so 12 becomes about 20.8.
  transformObject(t, scaling(3, 1));
  EXPECT_NEAR(t.text.curvePos, 90, 1e-9);
  EXPECT_NEAR(t.text.size, 12 * std::sqrt(3.0), 1e-12);

  // Off the curve, the curve is left alone.
  DocObjectData u = make();
  u.text.onCurve = false;
  transformObject(u, scaling(2, 2));
  EXPECT_EQ(u.text.curve.verts[1].p.x, 100);
  EXPECT_EQ(u.text.curvePos, 30);

  EXPECT_DOUBLE_EQ(curveLength(make().text.curve), 100);
  EXPECT_DOUBLE_EQ(curveAnchorPos(make().text.curve, TextAlign::center), 50);
  EXPECT_DOUBLE_EQ(curveAnchorPos(make().text.curve, TextAlign::right), 100);
  TextProps tp = make().text;
  // Without a position of its own, the text takes one from its alignment: the centre of 100 is 50.
  tp.hasCurvePos = false;
  tp.align = TextAlign::center;
  EXPECT_DOUBLE_EQ(textCurvePos(tp), 50);
  EXPECT_NEAR(curveLength(rectPath(0, 0, 10, 10)), 40, 1e-12);  // closing edge included
  EXPECT_EQ(curveLength(pathFromPoints({{1, 1}}, false)), 0);
}

TEST(Objects, PathsAndAvoidAreas) {
  auto pathObj = [](bool closed, bool avoid) {
    auto o = std::make_shared<DocObjectData>();
    o->path = pathFromPoints({{0, 0}, {10, 0}, {10, 10}}, closed);
    o->avoid = avoid;
    return o;
  };
  DocObjectData avoidGroup;
  avoidGroup.kind = ObjKind::group;
  avoidGroup.avoid = true;
  avoidGroup.children = {pathObj(true, false), pathObj(false, false)};
  // The group's avoid flag covers its children, whose own flags are false: nothing is left to cut,
  // and both paths are reported as avoid.
  EXPECT_TRUE(objectCutPaths(avoidGroup).empty());
  EXPECT_EQ(objectPaths(avoidGroup).size(), 2u);
  EXPECT_EQ(avoidPaths(avoidGroup).size(), 1u);  // only the closed one
  EXPECT_EQ(objectPathAvoidFlags(avoidGroup, false), (std::vector<bool>{true, true}));
  EXPECT_FALSE(isClosedShape(avoidGroup));

  DocObjectData mixed;
  mixed.kind = ObjKind::group;
  // The third child is open and marked avoid, so it lands in neither list: not cut, and not an
  // area to avoid.
  mixed.children = {pathObj(true, true), pathObj(true, false), pathObj(false, true)};
  EXPECT_EQ(objectCutPaths(mixed).size(), 1u);
  EXPECT_EQ(avoidPaths(mixed).size(), 1u);
  EXPECT_EQ(objectPathAvoidFlags(mixed, false), (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(hasAvoid(mixed));
  // With the open child gone both remaining paths are closed, so the group counts as a closed
  // shape even though one of them is an avoid area.
  mixed.children.erase(mixed.children.begin() + 2);
  EXPECT_TRUE(isClosedShape(mixed));
  EXPECT_FALSE(hasAvoid(*pathObj(true, false)));

  DocObjectData bitmap;
  bitmap.kind = ObjKind::bitmap;
  EXPECT_TRUE(objectPaths(bitmap).empty());
  EXPECT_FALSE(isClosedShape(bitmap));
}

TEST(Objects, BoundsAndCopiesToOtherSide) {
  Document doc = makeDocument();
  DocObject circle = addPathObject(*doc, circlePath(50, 50, 10), "circle");
  Bounds b = objectBounds(*circle);
  EXPECT_NEAR(b.minX, 40, 1e-9);
  EXPECT_NEAR(b.maxY, 60, 1e-9);
  EXPECT_TRUE(isEmpty(selectionBounds(*doc)));

  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  auto child = std::make_shared<DocObjectData>();
  child->path = rectPath(10, 20, 30, 5);
  group->children.push_back(child);
  addObject(*doc, group);
  group->selected = true;
  // Noted before copying, because the copy takes fresh ids from here, group first and then child.
  int32_t nextBefore = doc->nextId;
  std::vector<DocObject> copies = copyToOtherSide(*doc, {group});
  ASSERT_EQ(copies.size(), 1u);
  DocObject copy = copies[0];
  EXPECT_EQ(doc->objects.back(), copy);
  EXPECT_FALSE(copy->selected);
  EXPECT_EQ(copy->side, 1);
  EXPECT_EQ(copy->children[0]->side, 1);
  EXPECT_EQ(copy->id, nextBefore);
  EXPECT_EQ(copy->children[0]->id, nextBefore + 1);
  Bounds cb = objectBounds(*copy);
  // The copy is mirrored by y -> 200 - y, so 20..25 becomes 175..180 and the former upper edge is
  // now the lower one.
  EXPECT_DOUBLE_EQ(cb.minY, 200 - 25);
  EXPECT_DOUBLE_EQ(cb.maxY, 200 - 20);
  EXPECT_EQ(group->children[0]->path.verts[0].p.y, 20);  // the source is untouched

  // In a double-sided job the other side's objects count mirrored back.
  doc->job.doubleSided = true;
  Bounds vis = visibleDesignBounds(*doc);
  EXPECT_DOUBLE_EQ(vis.minY, 20);
  // The top comes from the circle, 50 + 10. Without mirroring back, the copy would push it to 180.
  EXPECT_DOUBLE_EQ(vis.maxY, 60);
  EXPECT_DOUBLE_EQ(vis.maxX, 60);
  // The source group is selected and its copy is not, so one path is found.
  EXPECT_EQ(docSelectedPaths(*doc).size(), 1u);
}

TEST(Objects, CloneIsDeepAndSharesPicture) {
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  group->id = 5;
  auto pic = std::make_shared<DocObjectData>();
  pic->kind = ObjKind::bitmap;
  pic->id = 6;
  pic->bitmap = bitmapFromPixels(1, 1, {0, 0, 0, 0}, "p");
  group->children.push_back(pic);
  // A clone keeps the ids of its source, 6 for the child here, unlike copyToOtherSide, which hands
  // out new ones.
  DocObject c = cloneObject(*group);
  ASSERT_EQ(c->children.size(), 1u);
  EXPECT_NE(c->children[0], pic);
  EXPECT_EQ(c->children[0]->id, 6);
  EXPECT_EQ(c->children[0]->bitmap, pic->bitmap);
  c->children[0]->bitmapOrigin = {3, 3};
  EXPECT_EQ(pic->bitmapOrigin.x, 0);

  DocObjectData target;
  target.id = 1;
  target.name = "keep";
  // Content is taken over while id and name stay with the target. The children are not cloned, so
  // a change to one through the target also shows in the source group.
  assignObjContent(target, *group);
  EXPECT_EQ(target.children[0], pic);  // the same children, shared
  EXPECT_EQ(target.name, "keep");
  EXPECT_EQ(target.id, 1);
}

}  // namespace
}  // namespace mirsel
