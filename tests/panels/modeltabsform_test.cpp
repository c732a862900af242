// The Tabs form driven by clicks, typed values and the Delete key over a model of three parts (two
// of them named alike) with tabs on two sheets: what it lists, the defaults and a picked tab's own
// values, the undo step of each frame that changed something, placing, removing and deleting.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modeltabgeom.h"
#include "document/document.h"
#include "document/sheets.h"
#include "panels/modeltabsform.h"
#include "panels/panelsstate.h"
#include "panels_fixture.h"
#include "relief/relief.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/widgets.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// A glyph of the last frame: across from a rectangle's left edge, and where in the font it is (the
// rows a field's text sits on may differ by a fraction of a pixel).
struct TabsFormGlyph {
  float dx, u, v;
  bool operator==(const TabsFormGlyph&) const = default;
};

class ModelTabsFormTest : public PanelsTest {
 protected:
  ModelTabsFormTest() {
    DocumentData& doc = *app.document;
    Job job = doc.job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    setJob(doc, job);
    addSheet(doc, "Second");
    doc.activeSheet = 0;
    ModelTabs& t = doc.modelTabs;
    t.width = 8;
    t.inward = 2;
    t.length = 20;
    t.thickness = 3;
    model = newRelief(300, 200, 0, 0, 300);
    for (const char* name : {"Lid", "Lid", "Base"}) {
      ComponentPtr c = newComponent(*model, name, "shape");
      c->field = newHeightGrid(20, 20, 0, 0, model->cell, 5);
      addComponent(*model, c, true);
      ids.push_back(c->id);
    }
    updateRelief(*model);
    actionsOf(app).activeRelief = model;
    app.formKind = FormKind::modelTabs;
    draw = [this] {
      if (app.formKind == FormKind::modelTabs) modelTabsForm(app);
    };
    frame();  // gives the components their part numbers
    for (int32_t id : ids) parts.push_back(findComponent(*model, id)->part);
    // Two tabs on the first part, one on the third, one on another sheet, one of no part.
    addTab(parts[0], 0, 0);
    addTab(parts[0], 0, 5);
    addTab(parts[2], 0, 0);
    addTab(parts[0], 1, 0);
    addTab(9999, 0, 0);
  }

  void addTab(int32_t part, int32_t sheet, double thickness) {
    ModelTab t;
    t.part = part;
    t.x = 100;
    t.y = 100;
    t.dx = 1;
    t.sheet = sheet;
    t.width = 8;
    t.inward = 2;
    t.length = 20;
    t.thickness = thickness;
    app.document->modelTabs.items.push_back(t);
  }

  std::vector<ModelTab>& tabs() { return app.document->modelTabs.items; }
  int32_t& picked() { return viewsOf(app).modelTabTool.selectedTab; }
  std::vector<std::string> undoNames() {
    std::vector<std::string> out;
    for (const UndoStep& s : app.document->undoStack) out.push_back(s.name);
    return out;
  }
  void select(const std::vector<int32_t>& which) {
    actionsOf(app).selectedComponentIds = which;
    actionsOf(app).activeComponentId = which.empty() ? 0 : which.back();
  }
  bool showsStart(const std::string& prefix) const {
    for (const auto& [label, r] : shown)
      if (label.rfind(prefix, 0) == 0) return true;
    return false;
  }

  std::vector<TabsFormGlyph> glyphsIn(const Rect& r) const {
    std::vector<TabsFormGlyph> out;
    for (const CanvasVertex& v : canvas->vertices)
      if (v.q[2] == float(DrawMode::glyph) && v.x >= r.x && v.x <= r.x + r.w && v.y >= r.y && v.y <= r.y + r.h)
        out.push_back({float(v.x - r.x), v.u, v.v});
    return out;
  }
  // The glyphs of the row of the label as the form drew it in the last frame, and as a disabled
  // length row of that value draws them.
  void expectRowShows(const std::string& rowLabel, double value) {
    frame();
    const Rect r = rectOf(rowLabel);
    const std::vector<TabsFormGlyph> drawn = glyphsIn(r);
    const std::function<void()> form = draw;
    draw = [this, &rowLabel, value] {
      double v = value;
      numberRow(*ui, rowLabel, v, 0.5, 10000, 1, 2, "mm", 110 * ui->scale, false, true);
    };
    frame();
    draw = form;
    EXPECT_EQ(glyphsIn(rectOf(rowLabel)), drawn) << rowLabel << " " << value;
  }

  ReliefPtr model;
  std::vector<int32_t> ids, parts;
};

TEST_F(ModelTabsFormTest, TheScopeNamesEachSelectedNameOnce) {
  struct Case {
    const char* name;
    std::vector<size_t> selected;
    std::string text;
  };
  const std::vector<Case> table = {
      {"nothing selected", {}, "Tabs on every part on this sheet. Select a part first to work on its tabs alone."},
      {"two of one name", {0, 1}, "Tabs on Lid."},
      {"two names", {1, 2, 0}, "Tabs on Lid, Base."},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    std::vector<int32_t> which;
    for (size_t i : c.selected) which.push_back(ids[i]);
    select(which);
    frame();
    EXPECT_TRUE(shown.count(c.text));
  }
  // The count covers the tabs of the parts on this sheet only.
  select({});
  frame();
  EXPECT_TRUE(showsStart("3 tab(s). Click a part's edge to add one"));
  select({ids[2]});
  frame();
  EXPECT_TRUE(showsStart("1 tab(s). Click a part's edge to add one"));
}

TEST_F(ModelTabsFormTest, WithoutAPartPlacingReportsItAndRemoveAllIsDisabled) {
  model->components.clear();
  updateRelief(*model);
  frame();
  EXPECT_TRUE(shown.count("There is no 3D part yet. Import or create one first."));
  EXPECT_FALSE(showsStart("Tabs on every part"));
  EXPECT_FALSE(showsStart("0 tab(s)."));
  click("Place tabs");
  EXPECT_EQ(app.status.message, "There is no 3D model to put tabs on");
  const size_t before = tabs().size();
  click("Remove all");
  EXPECT_EQ(tabs().size(), before);
  EXPECT_TRUE(undoNames().empty());
}

TEST_F(ModelTabsFormTest, DefaultsReachTheTabsOfThePartsButNotAnOwnThickness) {
  frame();
  typeInto("Tab width", "12");
  typeInto("Tab thickness", "4");
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Tab size", "Tab size"}));
  EXPECT_EQ(app.document->modelTabs.width, 12);
  EXPECT_EQ(app.document->modelTabs.thickness, 4);
  EXPECT_TRUE(app.document->modified);
  // The tabs of the parts on this sheet take the width; the others keep theirs.
  EXPECT_EQ(tabs()[0].width, 12);
  EXPECT_EQ(tabs()[1].width, 12);
  EXPECT_EQ(tabs()[2].width, 12);
  EXPECT_EQ(tabs()[3].width, 8);
  EXPECT_EQ(tabs()[4].width, 8);
  // A tab without a thickness of its own follows the default; one with its own keeps it.
  EXPECT_EQ(modelTabThickness(app, tabs()[0]), 4);
  EXPECT_EQ(tabs()[1].thickness, 5);
  EXPECT_TRUE(shown.count("Standing up from the bottom of the material."));
}

TEST_F(ModelTabsFormTest, RunningToTheEdgeStoresZeroAndShowsTheLengthRowDisabled) {
  frame();
  click("To the material's edge");
  EXPECT_EQ(app.document->modelTabs.length, 0);
  EXPECT_EQ(tabs()[0].length, 0);
  expectRowShows("Tab length", 20);
  typeInto("Tab length", "55");
  EXPECT_EQ(app.document->modelTabs.length, 0);
  click("To the material's edge");
  EXPECT_EQ(app.document->modelTabs.length, 20);
  typeInto("Tab length", "0.2");
  EXPECT_EQ(app.document->modelTabs.length, 0.5);
  EXPECT_EQ(tabs()[2].length, 0.5);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Tab size", "Tab size", "Tab size"}));

  // A picked tab that runs to the edge shows how far it reaches.
  tabs()[1].length = 0;
  picked() = 1;
  frame();
  expectRowShows("Tab length", modelTabLength(app, tabs()[1]));
}

TEST_F(ModelTabsFormTest, APickedTabEditsItsOwnValuesAndDeleteWaitsForAnUnchangedFrame) {
  picked() = 2;
  frame();
  EXPECT_TRUE(shown.count("Tab 3 (picked)"));
  EXPECT_TRUE(shown.count("Delete tab"));
  EXPECT_FALSE(shown.count("Place tabs"));
  EXPECT_FALSE(shown.count("Number of tabs"));
  picked() = 1;
  frame();
  EXPECT_TRUE(shown.count("Tab 2 (picked)"));
  typeInto("Tab thickness", "6");
  EXPECT_EQ(tabs()[1].thickness, 6);
  EXPECT_EQ(app.document->modelTabs.thickness, 3);
  typeInto("Tab angle", "30");
  EXPECT_EQ(tabs()[1].angle, 30);
  const double top = modelTabTopDepth(app, tabs()[1]);
  EXPECT_TRUE(shown.count("Top " + formatJobLength(app.document->job, top, 2) +
                          " below the surface, up from the bottom of the material."));
  click("Own top depth");
  ASSERT_TRUE(tabs()[1].top.has_value());
  EXPECT_EQ(*tabs()[1].top, top);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Tab size", "Tab size", "Tab size"}));

  // Delete pressed in the frame the check box changed: the change is stored, nothing deleted.
  const Rect box = rectOf("Own top depth");
  const double x = box.x + 8, y = box.y + box.h / 2;
  frame({uitest::moveTo(x, y)});
  frame({uitest::pressAt(x, y)});
  frame({uitest::releaseAt(x, y), uitest::keyEvent(Key::del)});
  EXPECT_FALSE(tabs()[1].top.has_value());
  EXPECT_EQ(tabs().size(), 5u);
  EXPECT_EQ(picked(), 1);
  // Delete alone deletes the picked tab.
  frame({uitest::moveTo(1, 1)});
  frame({uitest::keyEvent(Key::del)});
  EXPECT_EQ(tabs().size(), 4u);
  EXPECT_EQ(picked(), -1);
  EXPECT_EQ(undoNames().back(), "Delete tab");
  EXPECT_EQ(tabs()[1].part, parts[2]);
}

TEST_F(ModelTabsFormTest, DeleteTabAndRemoveAllTakeOnlyWhatTheyName) {
  picked() = 1;
  frame();
  click("Delete tab");
  EXPECT_EQ(tabs().size(), 4u);
  EXPECT_EQ(picked(), -1);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Delete tab"});
  frame();
  EXPECT_TRUE(shown.count("Place tabs"));
  click("Remove all");
  // Left: the first part's tab on the other sheet and the tab of no part.
  ASSERT_EQ(tabs().size(), 2u);
  EXPECT_EQ(tabs()[0].sheet, 1);
  EXPECT_EQ(tabs()[1].part, 9999);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Delete tab", "Remove tabs"}));
  // Nothing left to remove: the button does nothing.
  click("Remove all");
  EXPECT_EQ(tabs().size(), 2u);
  EXPECT_EQ(undoNames().size(), 2u);
}

TEST_F(ModelTabsFormTest, APickOffTheSheetOrThePartsIsDropped) {
  struct Case {
    const char* name;
    int32_t pick;
    int32_t sheet;
    std::vector<int32_t> selected;
    int32_t after;
  };
  const std::vector<Case> table = {
      {"a good pick", 0, 0, {}, 0},
      {"past the list", 5, 0, {}, -1},
      {"on the other sheet", 3, 0, {}, -1},
      {"of no part", 4, 0, {}, -1},
      {"of a part not selected", 2, 0, {ids[0]}, -1},
      {"after switching sheets", 0, 1, {}, -1},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    app.document->activeSheet = c.sheet;
    select(c.selected);
    picked() = c.pick;
    frame();
    EXPECT_EQ(picked(), c.after);
    EXPECT_EQ(shown.count("Delete tab") != 0, c.after >= 0);
  }
}

TEST_F(ModelTabsFormTest, EveryNumberRowRefusesBadTextAndClampsToItsRange) {
  frame();
  ModelTabs& d = app.document->modelTabs;
  expectNumberRowRefusesAndClamps("Tab width", [&d] { return d.width; }, 0.5, 1000);
  expectNumberRowRefusesAndClamps("Tab length", [&d] { return d.length; }, 0.5, 10000);
  expectNumberRowRefusesAndClamps("Into the part", [&d] { return d.inward; }, 0, 100);
  expectNumberRowRefusesAndClamps("Tab thickness", [&d] { return d.thickness; }, 0.1, 1000);
  expectNumberRowRefusesAndClamps("Number of tabs", [this] { return double(panelsOf(app).tabCount); }, 1, 100);
  typeInto("Number of tabs", "7.6");
  EXPECT_EQ(panelsOf(app).tabCount, 8);
  picked() = 0;
  frame();
  expectNumberRowRefusesAndClamps("Tab angle", [this] { return tabs()[0].angle; }, -89, 89);
  click("Own top depth");
  expectNumberRowRefusesAndClamps("Tab top", [this] { return *tabs()[0].top; }, -1000, 10000);
}

}  // namespace
}  // namespace mirsel
