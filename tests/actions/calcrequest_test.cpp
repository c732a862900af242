// Gathering one operation's calculation out of the document: its paths and their owners, keep-out
// areas, model tabs, picture, material model and flags, on the right side and sheet, and a request
// that shares nothing with the document.
#include <gtest/gtest.h>

#include <climits>

#include "actions/calcrequest.h"
#include "base/errors.h"
#include "calc_support.h"
#include "geometry/path.h"

namespace mirsel {
namespace {

// Fills a document, gathers one operation from it and checks the request that comes back;
// objectAvoidShapes and storeSimulatedStock are also called directly on small inputs. The
// fixture's gather passes on the operation, source ids and toolpath id, and keeps the stock
// simulation request beside the result. The id of an existing toolpath moves the gathering to that
// toolpath's sheet and side for the length of the call, so those tests also check that the active
// sheet, side or relief is back afterwards.
class CalcRequestTest : public CalcTest {
 protected:
  DocObject rect(double x, double y, double w, double h) { return addPathObject(*app.document, rectPath(x, y, w, h), "R"); }
  DocObject avoidArea(double x, double y, bool closed = true) {
    Path p = rectPath(x, y, 20, 20);
    p.closed = closed;
    DocObject o = addPathObject(*app.document, p, "Keep out");
    o->avoid = true;
    o->clearance = 2;
    return o;
  }
  // With toolpathId left at 0 the request is gathered as for a new operation, on the active sheet.
  // The simulation request lands in lastSim, which holds the latest successful call only: when
  // gathering throws, the old value stays.
  CalcRequest gather(OpKindCode kind, const Operation& op, const std::vector<int32_t>& ids, int32_t toolpathId = 0) {
    StockSimRequest sim;
    CalcRequest r;
    gatherCalcRequest(app, kind, op, ids, toolpathId, sim, r);
    lastSim = sim;
    return r;
  }
  StockSimRequest lastSim;
};

TEST_F(CalcRequestTest, SourcesGivePathsWithTheirOwners) {
  // The different x positions identify the rectangles later: a first vertex at x 60 is b, at x 110
  // is c.
  DocObject a = rect(10, 10, 30, 20), b = rect(60, 10, 30, 20), c = rect(110, 10, 30, 20);
  DocObject keepOut = avoidArea(150, 100);
  DocObject group = groupObjects(*app.document, {b, keepOut, c});
  DocObject gone = rect(200, 10, 10, 10);
  const int32_t goneId = gone->id;
  // The id stays in the source list below although its object no longer exists.
  deleteObject(*app.document, goneId);
  const std::vector<int32_t> ids{a->id, goneId, group->id};
  Operation op = initOperation();
  CalcRequest r = gather(OpKindCode::profile, op, ids);
  // The deleted object adds nothing; the group gives its children's paths in order, not the area's.
  ASSERT_EQ(r.paths.size(), 3u);
  // Paths out of a group are owned by the group's id, not by the child's, so owners match the ids
  // the caller listed.
  EXPECT_EQ(r.pathOwners, (std::vector<int32_t>{a->id, group->id, group->id}));
  EXPECT_EQ(r.paths[1].verts[0].p.x, 60);
  EXPECT_EQ(r.paths[2].verts[0].p.x, 110);
  // The source list is kept as given, with the deleted id still in it, though that id has no path.
  EXPECT_EQ(r.sourceIds, ids);
  // The area inside the group is a keep-out shape of the sheet.
  ASSERT_EQ(r.avoidShapes.size(), 1u);
  EXPECT_EQ(r.avoidShapes[0].clearance, 2);
  EXPECT_EQ(r.avoidShapes[0].kind, 0);
  EXPECT_EQ(r.avoidShapes[0].polys.size(), 1u);
}

// Calls objectAvoidShapes on bare objects that belong to no document, so nothing but the path
// decides whether a shape is made.
TEST_F(CalcRequestTest, OnlyClosedRingsOfThreePointsMakeKeepOutShapes) {
  struct Case {
    const char* what;
    Path path;
    size_t shapes;
  };
  // Closed, so only the number of points can rule it out.
  Path twoPoints = pathFromPoints({{0, 0}, {10, 0}}, true);
  Path open = rectPath(0, 0, 10, 10);
  open.closed = false;
  const Case cases[] = {{"closed rectangle", rectPath(0, 0, 10, 10), 1}, {"open", open, 0}, {"two points", twoPoints, 0}};
  for (const Case& c : cases) {
    DocObjectData obj;
    obj.avoid = true;
    obj.path = c.path;
    // Passing over turns the shape's kind to 1; the area in the test above, without this flag,
    // gives kind 0.
    obj.passOver = true;
    std::vector<AvoidShape> shapes;
    objectAvoidShapes(obj, shapes);
    EXPECT_EQ(shapes.size(), c.shapes) << c.what;
    if (!shapes.empty()) {
      EXPECT_EQ(shapes[0].kind, 1) << c.what;
    }
  }
}

TEST_F(CalcRequestTest, ModelTabsGoOnlyToTheKindsThatKeepThem) {
  app.document->modelTabs.width = 8;
  app.document->modelTabs.thickness = 3;
  ModelTab tab;
  tab.x = 100;
  tab.y = 100;
  tab.dx = 1;
  tab.length = 10;
  app.document->modelTabs.items.push_back(tab);
  Operation op = initOperation();
  op.keepTabs = true;
  // One tab is in the document, so each kind expects either that one or none. The first element is
  // spelled as std::pair so that the list's type can be deduced from it.
  for (auto [kind, n] : {std::pair{OpKindCode::profile, 1}, {OpKindCode::pocket, 1}, {OpKindCode::rough3d, 1}, {OpKindCode::finish3d, 1}, {OpKindCode::vCarve, 0},
                         {OpKindCode::drill, 0}, {OpKindCode::engrave, 0}})
    EXPECT_EQ(gather(kind, op, {}).modelTabs.size(), size_t(n)) << int(kind);
  // Even a kind that keeps tabs gets none when the operation has them switched off.
  op.keepTabs = false;
  EXPECT_TRUE(gather(OpKindCode::profile, op, {}).modelTabs.empty());
}

// The operation asks for both projection and rest machining throughout; the request keeps only
// what the kind can use. Thread milling drops both, and the two 3D kinds drop projection but keep
// rest.
TEST_F(CalcRequestTest, FlagsFollowTheKind) {
  addToolpath(0, 0);
  Operation op = initOperation();
  op.project = true;
  op.rest = true;
  op.spoilBoard = SpoilBoardMode::stop;
  struct Case {
    OpKindCode kind;
    bool project, rest;
  };
  for (const Case& c : {Case{OpKindCode::profile, true, true}, Case{OpKindCode::threadMill, false, false}, Case{OpKindCode::rough3d, false, true},
                        Case{OpKindCode::finish3d, false, true}, Case{OpKindCode::laserCut, true, true}}) {
    CalcRequest r = gather(c.kind, op, {});
    EXPECT_EQ(r.projectOnSurface, c.project) << int(c.kind);
    EXPECT_EQ(r.rest, c.rest) << int(c.kind);
    // Either flag alone is enough to need the simulated stock: rough3d has only rest, yet expects
    // a simulation. The stock stamp follows the same rule and is 0 when no simulation is needed.
    EXPECT_EQ(lastSim.needed, c.project || c.rest) << int(c.kind);
    EXPECT_EQ(r.stockStamp != 0, c.project || c.rest) << int(c.kind);
    EXPECT_TRUE(r.clampToBottom);
    EXPECT_EQ(r.topZ, 0);
  }
}

TEST_F(CalcRequestTest, AModelKindOnASideWithoutComponentsGetsAFlatBlock) {
  // Without components there is no model surface to take heights from, which is the case under
  // test.
  actionsOf(app).activeRelief->components.clear();
  for (OpKindCode kind : {OpKindCode::rough3d, OpKindCode::finish3d}) {
    CalcRequest r = gather(kind, initOperation(), {});
    EXPECT_GE(r.surfaceGrid.w, 2);
    EXPECT_GE(r.surfaceGrid.h, 2);
    ASSERT_TRUE(gridComplete(r.surfaceGrid));
    // An assertion that stops the test keeps a wrong grid from reporting a failure for each cell.
    for (float v : r.surfaceGrid.data) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(r.surfaceTopZ, 0);
    // The bottom lies one job thickness below the top: 0 - 18 = -18.
    EXPECT_EQ(r.surfaceBottomZ, -18);
    EXPECT_EQ(r.surfaceOffset, 0);
    EXPECT_TRUE(r.fineShapes.empty());
  }
  // A tiny stock still has two by two cells.
  setJobField([](Job& j) {
    j.width = 0.001;
    j.height = 0.001;
  });
  CalcRequest r = gather(OpKindCode::rough3d, initOperation(), {});
  EXPECT_GE(r.surfaceGrid.w, 2);
  EXPECT_GE(r.surfaceGrid.h, 2);
}

// Each picture kind is gathered twice: with the rectangle alone, which leaves the picture empty,
// and with the rectangle before the bitmap, which shows that a source without a picture is
// skipped.
TEST_F(CalcRequestTest, PictureKindsTakeTheFirstPictureAmongTheirSources) {
  DocObject line = rect(0, 0, 10, 10);
  auto picture = std::make_shared<DocObjectData>();
  picture->kind = ObjKind::bitmap;
  picture->bitmap = std::make_shared<BitmapData>();
  picture->bitmap->width = 2;
  picture->bitmap->height = 1;
  // Two pixels by one at four bytes each make the eight bytes that must arrive in the same order.
  picture->bitmap->pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  picture->bitmapOrigin = {30, 40};
  picture->bitmapSize = {20, 10};
  addObject(*app.document, picture);
  for (OpKindCode kind : {OpKindCode::laserPicture, OpKindCode::photoVCarve}) {
    EXPECT_EQ(gather(kind, initOperation(), {line->id}).picture.width, 0) << int(kind);
    CalcRequest r = gather(kind, initOperation(), {line->id, picture->id});
    EXPECT_EQ(r.picture.width, 2);
    EXPECT_EQ(r.picture.rgba, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    EXPECT_EQ(r.picture.origin.x, 30);
    EXPECT_EQ(r.picture.size.y, 10);
  }
  // A bitmap among the sources is not enough; the kind must use pictures too.
  EXPECT_EQ(gather(OpKindCode::profile, initOperation(), {picture->id}).picture.width, 0);
}

TEST_F(CalcRequestTest, ToolsTravelAsClonesAndACopiedRequestSharesNothingWithTheLibrary) {
  Operation op = initOperation();
  op.toolIdx = 7;  // past the library: its first tool
  // Unlike toolIdx, this counts from 1: the value 2 picks the V-bit at library index 1.
  op.clearanceToolIdx = 2;
  op.ratesCustom = true;
  // The custom feed must reach the request's clone only; the library's end mill has 1500.
  op.rates.feedRate = 1234;
  op.pocket.clearanceTool = app.tools[1];
  op.vcarve.clearanceTool = app.tools[1];
  op.inlay.clearanceTool = app.tools[1];
  op.moulding.clearanceTool = app.tools[1];
  CalcRequest r = gather(OpKindCode::pocket, op, {rect(0, 0, 50, 50)->id});
  ASSERT_TRUE(r.tool && r.clearanceTool);
  EXPECT_EQ(r.tool->name, "End Mill 6");
  EXPECT_EQ(r.tool->feedRate, 1234);
  EXPECT_EQ(r.clearanceTool->name, "V-Bit 90");
  // Compares addresses, since a shared tool would have the same name and values as a clone.
  for (const Tool& t : app.tools) EXPECT_TRUE(t.get() != r.tool.get() && t.get() != r.clearanceTool.get()) << t->name;
  EXPECT_EQ(gather(OpKindCode::pocket, initOperation(), {}).clearanceTool, nullptr);
  // Taken just before the copy, so a reference held by the copy would show up as a higher count
  // below.
  const long libraryUses = app.tools[1].use_count();
  const CalcRequest copy = r;
  // These pointers still lead to the library's V-bit in the operation the caller gave; the copy
  // must drop all four to share nothing.
  for (const Tool* t : {&copy.operation.pocket.clearanceTool, &copy.operation.vcarve.clearanceTool,
                        &copy.operation.inlay.clearanceTool, &copy.operation.moulding.clearanceTool})
    EXPECT_EQ(*t, nullptr);
  EXPECT_FALSE(copy.setup.insideModel);
  EXPECT_EQ(app.tools[1].use_count(), libraryUses);
  // The operation the caller gave keeps its own tools.
  EXPECT_EQ(op.pocket.clearanceTool, app.tools[1]);
}

TEST_F(CalcRequestTest, ARecalculationOnTheOtherSideUsesThatSideAndPutsTheDocumentBack) {
  setJobField([](Job& j) { j.doubleSided = true; });
  ActionsState& a = actionsOf(app);
  syncReliefToStock(app);
  const ReliefPtr topModel = a.activeRelief;
  // With the top model empty, a height difference in the gathered surface can only come from the
  // bottom side.
  topModel->components.clear();
  ReliefPtr bottomModel = newRelief(300, 200, topModel->ox, topModel->oy, resolutionCells(app.document->job.resolution));
  ComponentPtr c = newComponent(*bottomModel, "Boss", "shape");
  c->field = newHeightGrid(40, 40, 0, 0, bottomModel->cell, 5.0f);
  c->cellX = 100;
  c->cellY = 100;
  addComponent(*bottomModel, c, true);
  // Index 1 holds the bottom side's relief while the top side's is the active one.
  a.sideReliefs[1] = bottomModel;
  DocObject bottomArea = avoidArea(10, 10);
  bottomArea->side = 1;
  avoidArea(200, 10);  // on the top side
  Toolpath bottom = addToolpath(0, 1);

  // Side 0 is active here; only the toolpath's id leads the gathering to side 1.
  CalcRequest r = gather(OpKindCode::rough3d, initOperation(), {}, bottom->id);
  ASSERT_EQ(r.avoidShapes.size(), 1u);
  // The area at x 10 is the bottom side's; the one on the top side starts at x 200.
  EXPECT_EQ(r.avoidShapes[0].polys[0][0].x, 10);
  const auto [lo, hi] = std::minmax_element(r.surfaceGrid.data.begin(), r.surfaceGrid.data.end());
  EXPECT_LT(*lo, *hi);  // the bottom side's model, not the empty top one
  EXPECT_EQ(app.document->activeSide, 0);
  EXPECT_EQ(a.activeRelief, topModel);
  EXPECT_EQ(a.sideReliefs[1], bottomModel);

  // A model that cannot be recomposed makes gathering fail; the side and model come back all the same.
  bottomModel->revision = INT32_MAX;
  // The dirty flag makes gathering recompose the model, and the revision, already at the largest
  // int32_t, cannot count any further.
  bottomModel->dirty = true;
  EXPECT_THROW(gather(OpKindCode::rough3d, initOperation(), {}, bottom->id), OverflowError);
  EXPECT_EQ(app.document->activeSide, 0);
  EXPECT_EQ(a.activeRelief, topModel);
}

TEST_F(CalcRequestTest, ARecalculationOnAnotherSheetUsesItsAreasAndPutsTheSheetBack) {
  addSheet(*app.document, "Second");
  // Gathering must start from the first sheet, or the switch to the second and back would not be
  // tested.
  setActiveSheet(*app.document, 0);
  DocObject second = avoidArea(10, 10);
  second->sheet = 1;
  Toolpath onSecond = addToolpath(1, 0), beyond = addToolpath(5, 0);
  EXPECT_EQ(gather(OpKindCode::profile, initOperation(), {}, onSecond->id).avoidShapes.size(), 1u);
  EXPECT_EQ(app.document->activeSheet, 0);
  // A sheet index past the sheets is gathered on the active sheet.
  EXPECT_EQ(gather(OpKindCode::profile, initOperation(), {}, beyond->id).avoidShapes.size(), 0u);
  // The area is on the second sheet, so the zero shapes above show that the first sheet was used.
  EXPECT_EQ(app.document->activeSheet, 0);
}

TEST_F(CalcRequestTest, AModelKindOnAnotherSheetSeesThatSheetsComponents) {
  addSheet(*app.document, "Second");
  setActiveSheet(*app.document, 0);
  ActionsState& a = actionsOf(app);
  Relief& model = *a.activeRelief;
  ComponentPtr c = newComponent(model, "Boss", "shape");
  c->field = newHeightGrid(40, 40, 0, 0, model.cell, 5.0f);
  c->cellX = 100;
  c->cellY = 100;
  addComponent(model, c, true);
  // A component's sheet counts from 1 while a toolpath's counts from 0, so 2 here and
  // addToolpath(1, 0) below mean the same sheet.
  c->sheet = 2;  // bound to the second sheet
  applySheetVisibility(app, 0);
  EXPECT_TRUE(c->viewHidden);
  Toolpath onSecond = addToolpath(1, 0);
  // The difference between the highest and lowest cell: 0 for a flat surface, above 0 once the
  // boss is part of it.
  auto spread = [](const CalcRequest& r) {
    const auto [lo, hi] = std::minmax_element(r.surfaceGrid.data.begin(), r.surfaceGrid.data.end());
    return *hi - *lo;
  };
  EXPECT_GT(spread(gather(OpKindCode::rough3d, initOperation(), {}, onSecond->id)), 0.0f);
  // Gathering for the second sheet had to include the boss, so its hidden state for the first
  // sheet must be back afterwards.
  EXPECT_TRUE(c->viewHidden);
  EXPECT_EQ(app.document->activeSheet, 0);
  // With no toolpath id the active first sheet counts, where the boss is hidden.
  EXPECT_EQ(spread(gather(OpKindCode::rough3d, initOperation(), {})), 0.0f);
  // A layer that is hidden leaves its components out on every sheet.
  c->layerId = app.document->layers.front()->id;
  app.document->layers.front()->visible = false;
  EXPECT_EQ(spread(gather(OpKindCode::rough3d, initOperation(), {}, onSecond->id)), 0.0f);
}

TEST_F(CalcRequestTest, FinishingGetsAFinerGridOnlyWhereTheModelHasFinerDetail) {
  Relief& model = *actionsOf(app).activeRelief;
  ComponentPtr c = newComponent(model, "Boss", "shape");
  c->field = newHeightGrid(40, 40, 0, 0, model.cell, 2.0f);
  c->cellX = 100;
  c->cellY = 100;
  addComponent(model, c, true);
  Tool fine = newTool("End Mill 0.5", ToolKind::endMill, 0.5);
  app.tools.push_back(fine);
  Operation op = initOperation();
  // The 0.5 mm end mill was appended after the two library tools, so it has index 2.
  op.toolIdx = 2;
  // Detail no finer than the model's own cells: no finer grid.
  EXPECT_TRUE(gather(OpKindCode::finish3d, op, {}).fineShapes.empty());
  // Detail of half a cell: a finer grid over the component and the tool's reach around it.
  c->field->cell = model.cell / 2;
  CalcRequest r = gather(OpKindCode::finish3d, op, {});
  ASSERT_EQ(r.fineShapes.size(), 1u);
  EXPECT_NEAR(r.fineCell, model.cell / 2, 1e-12);
  const double reach = 0.25 + 1;  // tool radius + 1 mm
  // The component starts at cell 100 of the model, and the finer grid starts one reach before
  // that.
  EXPECT_NEAR(r.fineX0, model.ox + 100 * model.cell - reach, 1e-9);
  // The component covers 40 model cells, with the reach added on both sides. If the model's cell
  // were 0.5, that would be 20 + 2.5 = 22.5 mm, or 90 columns of 0.25. The small subtraction keeps
  // rounding noise from adding a column when the division comes out whole.
  EXPECT_EQ(r.fineCols, int32_t(std::ceil((40 * model.cell + 2 * reach) / r.fineCell - 1e-9)));
  // Roughing never asks for one, nor does a tool too coarse for the detail.
  EXPECT_TRUE(gather(OpKindCode::rough3d, op, {}).fineShapes.empty());
  // Back to the 6 mm end mill, with the component's fine detail unchanged.
  op.toolIdx = 0;
  EXPECT_TRUE(gather(OpKindCode::finish3d, op, {}).fineShapes.empty());
}

// Projection puts the simulated stock into the surface grid and rest machining into the stock
// grid; with both flags each grid gets it.
TEST_F(CalcRequestTest, TheSimulatedStockGoesWhereTheRequestWantsIt) {
  HeightGridPtr grid = newHeightGrid(3, 2, 1, 2, 0.5, -1.0f);
  struct Case {
    bool project, rest;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}, Case{true, true}}) {
    CalcRequest r;
    r.projectOnSurface = c.project;
    r.rest = c.rest;
    // A starting value that differs from 0 shows whether storing the stock resets the top: it does
    // for projection, while rest alone leaves the 9.
    r.surfaceTopZ = 9;
    // A null stock is accepted and leaves the surface grid empty, even when projection is on.
    storeSimulatedStock(r, nullptr);
    EXPECT_EQ(r.surfaceGrid.w, 0);
    storeSimulatedStock(r, grid.get());
    EXPECT_EQ(r.surfaceGrid.w, c.project ? 3 : 0);
    EXPECT_EQ(r.stockGrid.w, c.rest ? 3 : 0);
    EXPECT_EQ(r.surfaceTopZ, c.project ? 0 : 9);
    if (c.rest) {
      // The whole grid arrives: 3 x 2 = 6 heights.
      EXPECT_EQ(r.stockGrid.data.size(), 6u);
    }
  }
}

}  // namespace
}  // namespace mirsel
