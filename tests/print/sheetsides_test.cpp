// Which sheet sides get pages, and which toolpaths and 3D components belong to each.
#include <gtest/gtest.h>

#include "actions/actionsstate.h"
#include "document/sheets.h"
#include "print/printstate.h"
#include "print/sheetsides.h"
#include "printtest.h"

namespace mirsel {
namespace {

// A toolpath counts as calculated here once it has moves, so one default Move is enough and its
// values don't matter. With calculated false the list stays empty, which is the state the tests
// use for a toolpath that must be left out. No tool is set, since the sides are chosen from sheet,
// side and moves.
Toolpath sideToolpath(int32_t sheet, int32_t side, bool calculated = true) {
  Toolpath tp = newToolpath("Cut", "Profile", nullptr);
  tp->sheet = sheet;
  tp->side = side;
  if (calculated) tp->moves.push_back(Move{});
  return tp;
}

// The loop starts at 1 because the empty project already has its first sheet: sheets = 3 adds two.
// The list is taken by value, so a caller can still compare results with its own handles after the
// move.
AppContextRef projectOf(int32_t sheets, bool doubleSided, std::vector<Toolpath> toolpaths) {
  AppContextRef app = printtest::emptyApp();
  for (int32_t s = 1; s < sheets; ++s) addSheet(*app->document, "");
  app->document->job.doubleSided = doubleSided;
  app->document->toolpaths = std::move(toolpaths);
  return app;
}

TEST(PrintedSheetSides, PairsByJobKindSheetCountAndToolpaths) {
  struct Case {
    const char* what;
    int32_t sheets;
    bool doubleSided;
    bool allSheets;
    int32_t activeSheet, activeSide;
    std::vector<Toolpath> toolpaths;
    std::vector<SheetSide> pairs;
    std::vector<std::string> labels;
  };
  // Rows give zero-based pairs, while labels count sheets from one. With several sheets of a
  // double-sided job, a sheet gets each side that has calculated work, top first whatever the list
  // order, and falls back to its top when it has none. In the second row sheet 0 is empty and
  // gives {0, 0}, while sheet 1 gives only {1, 1}. A double-sided job of one sheet prints the side
  // worked on, even with allSheets set and the work on the other side. Labels name the sheet only
  // when there are several, and the side only when the job is double-sided.
  const Case cases[] = {
      {"single-sided, one sheet", 1, false, true, 0, 0, {sideToolpath(0, 1)}, {{0, 0}}, {""}},
      {"double-sided, bottom work only on sheet 1", 2, true, true, 0, 0, {sideToolpath(1, 1)}, {{0, 0}, {1, 1}},
       {"Sheet 1, top", "Sheet 2, bottom"}},
      {"double-sided, both sides of sheet 0", 2, true, true, 0, 0,
       {sideToolpath(0, 1), sideToolpath(0, 0)}, {{0, 0}, {0, 1}, {1, 0}},
       {"Sheet 1, top", "Sheet 1, bottom", "Sheet 2, top"}},
      {"double-sided, never-calculated bottom toolpath counts as none", 2, true, true, 0, 0,
       {sideToolpath(1, 1, false)}, {{0, 0}, {1, 0}}, {"Sheet 1, top", "Sheet 2, top"}},
      {"double-sided printed for one sheet: the side worked on", 2, true, false, 1, 1, {}, {{1, 1}},
       {"Sheet 2, bottom"}},
      {"double-sided, one sheet", 1, true, true, 0, 1, {sideToolpath(0, 0)}, {{0, 1}}, {"bottom"}},
      {"single-sided, several sheets", 3, false, true, 0, 0, {}, {{0, 0}, {1, 0}, {2, 0}},
       {"Sheet 1", "Sheet 2", "Sheet 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppContextRef app = projectOf(c.sheets, c.doubleSided, c.toolpaths);
    app->document->activeSheet = c.activeSheet;
    app->document->activeSide = c.activeSide;
    printOf(*app).sheetOptions.allSheets = c.allSheets;
    std::vector<SheetSide> pairs = printedSheetSides(*app);
    EXPECT_EQ(pairs, c.pairs);
    // The comparison above does not stop the test, so the loop is bounded by both lists; a wrong
    // number of pairs is reported without reading past the end of either.
    for (size_t i = 0; i < pairs.size() && i < c.labels.size(); ++i)
      EXPECT_EQ(sheetSideLabel(*app, pairs[i].sheet, pairs[i].side), c.labels[i]);
  }
}

TEST(SheetToolpaths, CalculatedOnesOfThePairInListOrderEnabledOrNot) {
  Toolpath off = sideToolpath(0, 1);
  off->enabled = false;
  // By index: 0 is on the top, 1 is on the top without moves, 2 is the switched-off one on the
  // bottom, 3 is on the other sheet and 4 is on the bottom. The expected lists below refer to
  // these positions.
  std::vector<Toolpath> list = {sideToolpath(0, 0), sideToolpath(0, 0, false), off, sideToolpath(1, 0),
                                sideToolpath(0, 1)};
  AppContextRef doubleJob = projectOf(2, true, list);
  EXPECT_EQ(sheetToolpaths(*doubleJob, 0, 1), (std::vector<Toolpath>{list[2], list[4]}));
  EXPECT_EQ(sheetToolpaths(*doubleJob, 0, 0), (std::vector<Toolpath>{list[0]}));
  // A single-sided job does not look at the side.
  AppContextRef singleJob = projectOf(2, false, list);
  // Index 1 still drops out for having no moves and 3 for its sheet; 2 and 4 join although their
  // side is 1.
  EXPECT_EQ(sheetToolpaths(*singleJob, 0, 0), (std::vector<Toolpath>{list[0], list[2], list[4]}));
}

// A component's sheet counts from one with 0 for the active sheet, while activeSheet and the
// argument of sheetComponents count from zero. Sheet 2 of a component is therefore index 1 here.
TEST(SheetComponents, SheetNumbersLayersVisibilityAndBounds) {
  AppContextRef app = projectOf(3, false, {});
  app->document->activeSheet = 1;
  Layer shown = addLayer(*app->document, "Shown");
  Layer hidden = addLayer(*app->document, "Hidden");
  hidden->visible = false;
  ReliefPtr relief = newRelief(100, 100, -5, -5, 100);
  // Set by hand so that component positions, given in cells, differ from millimetres and a missed
  // scaling shows in the bounds.
  relief->cell = 0.5;
  struct Part {
    const char* name;
    int32_t sheet;
    int32_t layerId;
    bool visible;
    bool field;
  };
  // The first four parts are expected back in this order; each of the rest fails for one reason
  // only. The order matters further down, where index 6 is picked as the part without a field.
  const Part parts[] = {
      {"on sheet 2", 2, shown->id, true, true},       {"sheet 0 means active", 0, shown->id, true, true},
      {"past the count means active", 9, shown->id, true, true},
      {"missing layer kept", 2, 4711, true, true},    {"hidden layer", 2, hidden->id, true, true},
      {"invisible", 2, shown->id, false, true},       {"no field", 2, shown->id, true, false},
      {"on sheet 1", 1, shown->id, true, true},
  };
  for (const Part& p : parts) {
    ComponentPtr c = std::make_shared<Component>();
    c->name = p.name;
    c->sheet = p.sheet;
    c->layerId = p.layerId;
    c->visible = p.visible;
    // 8 x 4 cells of 0.5 give a component 4 wide and 2 high, the extents checked at the end.
    if (p.field) c->field = newHeightGrid(8, 4, 0, 0, 0.5, 0);
    c->cellX = 10;
    c->cellY = 20;
    relief->components.push_back(c);
  }
  actionsOf(*app).activeRelief = relief;
  std::vector<ComponentPtr> got = sheetComponents(*app, 1, 0);
  std::vector<std::string> names;
  for (const ComponentPtr& c : got) names.push_back(c->name);
  EXPECT_EQ(names, (std::vector<std::string>{"on sheet 2", "sheet 0 means active", "past the count means active",
                                             "missing layer kept"}));
  ASSERT_FALSE(got.empty());
  EXPECT_NE(got[0], relief->components[0]);  // copies the caller owns
  // The relief's corner is -5, -5 and the part sits at cell 10, 20, so its bounds run from 0, 5 to
  // 4, 7.
  Bounds b = componentBounds(*relief, *got[0]);
  EXPECT_DOUBLE_EQ(b.minX, -5 + 0.5 * 10);
  EXPECT_DOUBLE_EQ(b.minY, -5 + 0.5 * 20);
  EXPECT_DOUBLE_EQ(b.maxX, b.minX + 4);
  EXPECT_DOUBLE_EQ(b.maxY, b.minY + 2);
  // Without a field the bounds come back inverted, minimum above maximum, which is how a caller
  // can tell that they are empty.
  EXPECT_GT(componentBounds(*relief, *relief->components[6]).minX, componentBounds(*relief, *relief->components[6]).maxX);
}

TEST(ReliefForSide, TheStoredModelOfTheOtherSideElseTheCurrentOne) {
  AppContextRef app = projectOf(1, true, {});
  ReliefPtr current = newRelief(10, 10, 0, 0, 10);
  ReliefPtr otherSide = newRelief(10, 10, 0, 0, 10);
  actionsOf(*app).activeRelief = current;
  EXPECT_EQ(reliefForSide(*app, 0), current);
  EXPECT_EQ(reliefForSide(*app, 1), current);  // nothing stored for the bottom yet
  actionsOf(*app).sideReliefs[1] = otherSide;
  EXPECT_EQ(reliefForSide(*app, 1), otherSide);
  // The stored bottom model stays in place, so the last check shows that a single-sided job
  // ignores it rather than that it is gone.
  app->document->job.doubleSided = false;
  EXPECT_EQ(reliefForSide(*app, 1), current);
}

}  // namespace
}  // namespace mirsel
