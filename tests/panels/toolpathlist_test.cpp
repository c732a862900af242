// The toolpath list in scripted frames on the recording backend: the warnings' order of
// precedence, each row's text, icon and colour, ticks, clicks, the drag that reorders the
// machining order (with its Escape), and a double click on a toolpath from a damaged project.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/batches.h"
#include "actions/spoilboard.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "document/sheets.h"
#include "panels/calcbar.h"
#include "panels/toolpathlist.h"
#include "panels_fixture.h"
#include "state/viewhelpers.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

class TpListFrames : public PanelsTest {
 protected:
  TpListFrames() {
    clearSpoilboardCache();
    draw = [this] {
      escapeSeenAfter = false;
      rows = toolpathList(app, canReorder);
      escapeSeenAfter = keyPressed(*ui, Key::escape);
    };
  }
  ~TpListFrames() override { clearSpoilboardCache(); }

  Toolpath add(const std::string& name, int32_t sheet = 0, bool withTool = true) {
    Tool tool;
    if (withTool) tool = newTool("End Mill 6", ToolKind::endMill, 6);
    Toolpath tp = newToolpath(name, "Profile", tool);
    tp->id = newId(*app.document);
    tp->sheet = sheet;
    rapidMove(*tp, 5, 5, 5);
    feedMove(*tp, 5, 5, -2, 500);
    feedMove(*tp, 50, 5, -2, 500);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  std::vector<std::string> order() const {
    std::vector<std::string> out;
    for (const Toolpath& tp : app.document->toolpaths) out.push_back(tp->name);
    return out;
  }
  Vec2 at(size_t row, double fraction) {
    frame();
    const Rect r = rows.at(row).rect;
    return vec2(r.x + r.w / 2, r.y + r.h * fraction);
  }
  // A press on one place, a move of the held button to another and the release there.
  void dragTo(Vec2 from, Vec2 to) {
    frame({uitest::moveTo(from.x, from.y)});
    frame({uitest::pressAt(from.x, from.y)});
    frame({uitest::moveTo(to.x, to.y)});
    frame({uitest::moveTo(to.x, to.y)});
    frame({uitest::releaseAt(to.x, to.y)});
    frame({uitest::moveTo(1, 1)});
  }

  bool canReorder = true;
  std::vector<ToolpathListRow> rows;
  bool escapeSeenAfter = false;
};

TEST_F(TpListFrames, TheFirstConditionThatHoldsGivesTheSuffix) {
  setStockThickness(*app.document, 1);
  using Set = std::function<void(ToolpathData&)>;
  struct Condition {
    std::string suffix;
    Set set;
  };
  const std::vector<Condition> conditions = {
      {"  - out of date", [](ToolpathData& t) { t.stale = true; }},
      {"  - shank hits", [](ToolpathData& t) { t.shankCheck.hit = 2; }},
      // Cutting 2 mm deep into stock 1 mm thick.
      {"  - cuts into the spoilboard", [](ToolpathData&) {}},
      {"  - crosses an avoid area", [](ToolpathData& t) { t.avoidBlocked = 1; }},
      {"  - goes down in the material", [](ToolpathData& t) { t.liftsInMaterial = 3; }},
      {"  - cuts past a tab's end", [](ToolpathData& t) { t.tabOverruns = 1; }},
      {"  - tabs left off", [](ToolpathData& t) { t.tabsDropped = 1; }},
      {"  - leads left off", [](ToolpathData& t) { t.leadsDropped = 2; }},
      {"  - nothing left to cut", [](ToolpathData& t) { t.restEmptied = true; }},
  };
  // Each condition with every later one holding too: the earlier wins.
  for (size_t first = 0; first < conditions.size(); ++first) {
    SCOPED_TRACE(conditions[first].suffix);
    Toolpath tp = add("Cut " + std::to_string(first));
    if (first > 2) {
      tp->moves.clear();
      rapidMove(*tp, 5, 5, 5);
      feedMove(*tp, 50, 5, -0.5, 500);
    }
    for (size_t i = first; i < conditions.size(); ++i) conditions[i].set(*tp);
    EXPECT_EQ(toolpathWarningSuffix(app, *tp), conditions[first].suffix);
    EXPECT_EQ(toolpathWarned(app, *tp), first < 8);
  }
  Toolpath rubs = add("Rubs");
  rubs->shankCheck.hit = 1;
  rubs->shankCheck.rubs = 1;
  EXPECT_EQ(toolpathWarningSuffix(app, *rubs), "  - shank rubs");
  Toolpath clean = add("Clean");
  clean->moves.clear();
  rapidMove(*clean, 5, 5, 5);
  EXPECT_EQ(toolpathWarningSuffix(app, *clean), "");
}

TEST_F(TpListFrames, RowTextIconAndColourFollowTheToolpathsState) {
  Toolpath plain = add("Profile 1");
  plain->color = {0.25f, 0.5f, 0.75f};
  Toolpath stale = add("Pocket 1");
  stale->stale = true;
  stale->avoidBlocked = 4;
  Toolpath emptied = add("Rest");
  emptied->restEmptied = true;
  emptied->color = {0.5f, 0.25f, 0.0f};
  Toolpath toolless = add("Bare", 0, false);
  Toolpath busy = add("Busy");
  busy->stale = true;
  actionsOf(app).calculating = true;
  CalcBatchEntry e;
  e.toolpathId = busy->id;
  calcBatchOf(app).runningEntries = {e};
  const Theme& th = ui->theme;
  struct Case {
    Toolpath tp;
    std::string text;
    Icon icon;
    Color color;
  };
  const Case cases[] = {
      {plain, "Profile 1  (End Mill 6)", operationIcon(*plain), {0.25f, 0.5f, 0.75f, 1}},
      {stale, "Pocket 1  (End Mill 6)  - out of date", Icon::warning, th.danger},
      {emptied, "Rest  (End Mill 6)  - nothing left to cut", operationIcon(*emptied), {0.5f, 0.25f, 0.0f, 1}},
      {toolless, "Bare  ()", operationIcon(*toolless), {0.2f, 0.5f, 1.0f, 1}},
      {busy, "Busy  (End Mill 6)  - out of date", Icon::clock, th.textMuted},
  };
  frame();
  ASSERT_EQ(rows.size(), 5u);
  // One record serves every row, as in the list: nothing of one row's look may show on the next,
  // whichever comes first.
  ToolpathRowLook look;
  for (int pass = 0; pass < 2; ++pass)
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[pass == 0 ? i : std::size(cases) - 1 - i];
      SCOPED_TRACE(c.text);
      toolpathRowLook(app, *c.tp, look);
      EXPECT_EQ(look.text, c.text);
      EXPECT_EQ(look.icon, c.icon);
      EXPECT_TRUE(colorNear(look.color, c.color));
      EXPECT_EQ(look.color.a, c.color.a);
    }
  actionsOf(app).calculating = false;
}

TEST_F(TpListFrames, ListsTheSheetBeingEditedTicksAndClicks) {
  addSheet(*app.document, "Sheet 2");
  Toolpath a = add("A");
  add("Other sheet", 1);
  Toolpath b = add("B");
  frame();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, a->id);
  EXPECT_EQ(rows[1].id, b->id);
  // The rows stand 2 pixels apart; the line leaves room for the tick box.
  EXPECT_NEAR(rows[1].rect.y - (rows[0].rect.y + rows[0].rect.h), 2, 1e-9);
  EXPECT_NEAR(rows[0].rect.h, 22, 1e-9);
  EXPECT_GT(rows[0].rect.x, column().x + 21);

  // Unticking hides the toolpath and the material preview no longer shows the current set.
  actionsOf(app).simCurrent = true;
  clickAt(column().x + 11, rows[1].rect.y + 11);
  EXPECT_FALSE(b->visible);
  EXPECT_FALSE(actionsOf(app).simCurrent);
  EXPECT_TRUE(a->visible);

  // A click selects; a press moved less than 6 pixels and released is a click, and moves nothing.
  const Vec2 p = at(0, 0.5);
  clickAt(p.x, p.y);
  EXPECT_EQ(actionsOf(app).currentToolpathId, a->id);
  const Vec2 q = at(1, 0.5);
  dragTo(q, vec2(q.x, q.y - 5.5));
  EXPECT_EQ(actionsOf(app).currentToolpathId, b->id);
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "Other sheet", "B"}));
  EXPECT_EQ(panelsOf(app).toolpathDrag.id, 0);
  // At twice the scale the threshold doubles.
  makeUi(2.0);
  const Vec2 r = at(0, 0.5);
  dragTo(r, vec2(r.x, r.y + 11));
  EXPECT_EQ(actionsOf(app).currentToolpathId, a->id);
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "Other sheet", "B"}));
}

// A list scrolled inside a clip runs only the rows in sight; the others keep the places the whole
// list gives them, for the drag's drop places.
TEST_F(TpListFrames, RowsOutsideTheClipKeepTheirPlacesAndDrawNothing) {
  for (int i = 0; i < 24; ++i) add("T" + std::to_string(i));
  frame();
  const std::vector<ToolpathListRow> whole = rows;
  const size_t wholeVertices = canvas->vertices.size();
  const auto drawList = draw;
  const Rect sight{column().x, whole[4].rect.y, column().w, whole[8].rect.y - whole[4].rect.y};
  draw = [&] {
    pushClip(*canvas, sight);
    drawList();
    popClip(*canvas);
  };
  frame();
  ASSERT_EQ(rows.size(), whole.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].id, whole[i].id);
    EXPECT_DOUBLE_EQ(rows[i].rect.x, whole[i].rect.x);
    EXPECT_DOUBLE_EQ(rows[i].rect.y, whole[i].rect.y);
    EXPECT_DOUBLE_EQ(rows[i].rect.w, whole[i].rect.w);
    EXPECT_DOUBLE_EQ(rows[i].rect.h, whole[i].rect.h);
  }
  EXPECT_LT(canvas->vertices.size(), wholeVertices / 3);
  const Vec2 p{whole[5].rect.x + 20, whole[5].rect.y + 11};
  clickAt(p.x, p.y);
  EXPECT_EQ(actionsOf(app).currentToolpathId, whole[5].id);
}

TEST_F(TpListFrames, DragsMoveOnlyWhereTheOrderChanges) {
  addSheet(*app.document, "Sheet 2");
  add("A");
  add("B");
  add("C");
  add("Other sheet", 1);
  struct Case {
    std::string what;
    size_t from;
    size_t ontoRow;
    double fraction;  // of the row dropped on
    std::vector<std::string> order;
  };
  const std::vector<std::string> same = {"A", "B", "C", "Other sheet"};
  const Case cases[] = {
      {"its own lower half", 0, 0, 0.8, same},
      {"the next row's upper half", 0, 1, 0.3, same},
      {"the next row's lower half", 0, 1, 0.8, {"B", "A", "C", "Other sheet"}},
      {"the first row's upper half", 2, 0, 0.2, {"C", "A", "B", "Other sheet"}},
      // Below the last row: after the sheet's last toolpath, before the other sheet's.
      {"below the last row", 0, 2, 3.0, {"B", "C", "A", "Other sheet"}},
      {"the last row below itself", 2, 2, 3.0, same},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.document->toolpaths = {app.document->toolpaths[0], app.document->toolpaths[1], app.document->toolpaths[2],
                               app.document->toolpaths[3]};
    std::sort(app.document->toolpaths.begin(), app.document->toolpaths.end(),
              [](const Toolpath& x, const Toolpath& y) { return x->id < y->id; });
    app.document->modified = false;
    const Vec2 from = at(c.from, 0.5);
    const Vec2 to = at(c.ontoRow, c.fraction);
    dragTo(from, to);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(app.document->modified, c.order != same);
    EXPECT_EQ(panelsOf(app).toolpathDrag.id, 0);
  }
  // A disabled list (a job running on the machine) neither reorders, ticks nor selects.
  canReorder = false;
  dragTo(at(0, 0.5), at(2, 3.0));
  EXPECT_EQ(order(), same);
  const int32_t current = actionsOf(app).currentToolpathId;
  const Vec2 second = at(1, 0.5);
  clickAt(second.x, second.y);
  EXPECT_EQ(actionsOf(app).currentToolpathId, current);
  clickAt(column().x + 11, second.y);
  EXPECT_TRUE(app.document->toolpaths[1]->visible);
  EXPECT_FALSE(app.document->modified);
}

TEST_F(TpListFrames, EscapeCancelsADragAndNoLaterReaderSeesIt) {
  add("A");
  add("B");
  const Vec2 from = at(0, 0.5), to = at(1, 0.9);
  frame({uitest::moveTo(from.x, from.y)});
  frame({uitest::pressAt(from.x, from.y)});
  frame({uitest::moveTo(to.x, to.y)});
  ASSERT_TRUE(panelsOf(app).toolpathDrag.moved);
  frame({uitest::keyEvent(Key::escape)});
  EXPECT_FALSE(escapeSeenAfter);
  EXPECT_EQ(panelsOf(app).toolpathDrag.id, 0);
  frame({uitest::releaseAt(to.x, to.y)});
  EXPECT_EQ(order(), (std::vector<std::string>{"A", "B"}));
  // Escape while nothing is dragged is left for the others.
  frame({uitest::keyEvent(Key::escape)});
  EXPECT_TRUE(escapeSeenAfter);
}

TEST_F(TpListFrames, ADoubleClickOpensOnlyAToolpathForm) {
  Toolpath tp = add("Profile 1");
  const Vec2 p = at(0, 0.5);
  auto doubleClick = [&] {
    frame({uitest::moveTo(p.x, p.y)});
    frame({uitest::pressAt(p.x, p.y)});
    frame({uitest::releaseAt(p.x, p.y)});
    frame({uitest::pressAt(p.x, p.y)});
    frame({uitest::releaseAt(p.x, p.y)});
  };
  tp->params = std::make_shared<Json>(Json::parse(R"({"name": "Profile 1", "form": {"kind": 21}})"));
  doubleClick();
  EXPECT_EQ(app.formKind, FormKind::profile);
  // A project doctored to name the Trace Image form (a drawing form) opens nothing and the frame
  // gets the error; the form open before stays.
  app.formKind = FormKind::none;
  frame({uitest::moveTo(1, 1)});
  ui->lastPressTime = {};
  tp->params = std::make_shared<Json>(Json::parse(R"({"name": "Profile 1", "form": {"kind": 34}})"));
  EXPECT_THROW(doubleClick(), ValueError);
  EXPECT_EQ(app.formKind, FormKind::none);
}

}  // namespace
}  // namespace mirsel
