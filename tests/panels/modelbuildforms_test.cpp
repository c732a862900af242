// The vector slot rows and the Two Rail Sweep, Extrude and Rope forms driven by scripted frames on a
// real job: what the slots show of the rows the commands keep, removals clicked in them, the
// notices and complaints word for word, the rope's rows by link kind, its crossings and picking
// mode, and the components "Apply" builds.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "base/floattext.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/formframe.h"
#include "panels/modelbuildforms.h"
#include "panels/mouldingsections.h"
#include "panels/profilecommands.h"
#include "modelbuild_support.h"
#include "relief/componentedits.h"
#include "relief/rope.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Each test sets the forms' state or the selection, draws a frame and reads the labels that frame
// showed. Labels and buttons belong to the last frame drawn, so a change in the state is visible
// to has() only after another frame().
class ModelBuildFormsTest : public ModelBuildFormsBase {
 protected:
  DocObject vector(const Path& p, const std::string& name) { return addPathObject(*app.document, p, name); }
  // The ids are passed on in the order given, which matters to the commands that give the selected
  // vectors their roles by position. An empty list clears the selection.
  void pick(const std::vector<DocObject>& objects) {
    std::vector<int32_t> ids;
    for (const DocObject& o : objects) ids.push_back(o->id);
    selectObjectsById(*app.document, ids);
  }
  // Both helpers return references into the state the forms draw from, so a test can write a row
  // directly and see it in the next frame, without a click.
  ProfileFormState& rows() { return profileFormOf(app); }
  RopeParams& rope() { return modelFormsOf(app).ropeParams; }
};

TEST_F(ModelBuildFormsTest, SlotsShowNamesPlacesCountsAndDeletedEntries) {
  const DocObject a = vector(archPath(10, 10, 40, 5), "Arc A");
  const DocObject b = vector(archPath(10, 30, 40, 5), "Arc B");
  const DocObject bead = vector(archPath(0, 0, 4, 1), "Bead");
  app.formKind = FormKind::extrude;
  frame();
  EXPECT_TRUE(has("(none)"));
  EXPECT_TRUE(has("Add selection"));
  EXPECT_TRUE(has("Use selection"));
  EXPECT_TRUE(has("Pick Drive curves"));
  EXPECT_TRUE(has("Pick Cross section"));
  // A slot offers its Remove button only once it holds something, so this one must be missing
  // while the cross section is empty.
  EXPECT_FALSE(has("Remove Cross section"));

  rows().driveCurves = {a->id};
  rows().section = bead->id;
  frame();
  EXPECT_TRUE(has("1 vector"));
  EXPECT_TRUE(has("Arc A"));
  // Place numbers appear only from the second entry on: a lone vector shows its bare name, while
  // two read "1. Arc A" and "2. Arc B". Labels are matched whole, so the bare name is then gone.
  EXPECT_FALSE(has("1. Arc A"));
  EXPECT_TRUE(has("Bead"));
  EXPECT_TRUE(has("Remove Drive curves 1"));
  EXPECT_TRUE(has("Remove Cross section"));
  EXPECT_FALSE(has("(none)"));

  rows().driveCurves = {a->id, b->id};
  frame();
  EXPECT_TRUE(has("2 vectors"));
  EXPECT_TRUE(has("1. Arc A"));
  EXPECT_TRUE(has("2. Arc B"));
  EXPECT_FALSE(has("Arc A"));

  // Deleted objects stay in their slots, shown without their place.
  deleteObject(*app.document, b->id);
  deleteObject(*app.document, bead->id);
  frame();
  EXPECT_TRUE(has("(deleted)"));
  EXPECT_FALSE(has("2. Arc B"));
  EXPECT_FALSE(has("Bead"));
  // Deleting an object doesn't clean the rows: the ids stay and the form shows the gap, so the
  // user sees what is missing and decides what to do about it.
  EXPECT_EQ(rows().driveCurves, (std::vector<int32_t>{a->id, b->id}));
  EXPECT_EQ(rows().section, bead->id);
  // The slot buttons stand in their 104 px cells after the 104 px label cells.
  const Rect pickRect = rectOf("Pick Drive curves");
  // The row is a 104 px label cell, the theme's spacing and then the button's cell. The tolerance
  // of 1.5 px leaves room for rounding.
  EXPECT_NEAR(pickRect.x, column().x + 104 + spacing(*ui), 1.5);
  EXPECT_NEAR(pickRect.w, 104, 1.5);
}

TEST_F(ModelBuildFormsTest, ARemovalTakesEveryOccurrenceOnceTheListIsDrawn) {
  const DocObject a = vector(archPath(10, 10, 40, 5), "A");
  const DocObject b = vector(archPath(10, 30, 40, 5), "B");
  const DocObject bead = vector(archPath(0, 0, 4, 1), "Bead");
  app.formKind = FormKind::extrude;
  // The same vector stands at places 1 and 3. Removing place 3 must take both, since the removal
  // goes by the object and not by the place, and only B is left.
  rows().driveCurves = {a->id, b->id, a->id};
  rows().section = bead->id;
  rows().message = "an old complaint";
  // A message is drawn only in the form it is marked for, so the form has to be set along with the
  // text or the complaint would not show.
  rows().messageForm = FormKind::extrude;
  frame();
  EXPECT_TRUE(has("3. A"));
  EXPECT_TRUE(has("an old complaint"));
  click("Remove Drive curves 3");
  EXPECT_EQ(rows().driveCurves, std::vector<int32_t>{b->id});
  // A removal also clears the complaint, which was about rows that have since changed.
  EXPECT_EQ(rows().message, "");
  frame();
  EXPECT_TRUE(has("B"));
  EXPECT_FALSE(has("an old complaint"));
  click("Remove Cross section");
  // An id of 0 stands for an empty slot. The drive curves are checked again below because a
  // removal in one slot must not touch another.
  EXPECT_EQ(rows().section, 0);
  EXPECT_EQ(rows().driveCurves, std::vector<int32_t>{b->id});
}

TEST_F(ModelBuildFormsTest, UseSelectionInOrderAndTheComplaintsShowOnlyInTheirForm) {
  const DocObject r1 = vector(archPath(10, 10, 60, 3), "R1");
  const DocObject r2 = vector(archPath(10, 40, 60, 3), "R2");
  const DocObject s1 = vector(archPath(0, 70, 8, 3), "S1");
  app.formKind = FormKind::sweep;
  pick({r1, r2});
  frame();
  click("Use selection in order");
  frame();
  const std::string tooFew = "Select at least three vectors in order: Rail 1, Rail 2, then the cross sections.";
  EXPECT_TRUE(has(tooFew));
  // The message is still kept in the shared rows at this point; the Extrude form leaves it out
  // because it belongs to the Sweep form.
  app.formKind = FormKind::extrude;
  frame();
  EXPECT_FALSE(has(tooFew));
  app.formKind = FormKind::sweep;
  // The vectors are picked in another order than they were made, so the rails below show that the
  // order of selection decides: R2 becomes Rail 1 and R1 becomes Rail 2.
  pick({r2, r1, s1});
  frame();
  click("Use selection in order");
  EXPECT_EQ(rows().rail1, r2->id);
  EXPECT_EQ(rows().rail2, r1->id);
  EXPECT_EQ(rows().sections, std::vector<int32_t>{s1->id});
  frame();
  EXPECT_FALSE(has(tooFew));
  EXPECT_TRUE(has("R2"));
  EXPECT_TRUE(has("S1"));

  // A slot button's complaints, each line its own notice.
  pick({});
  click("Pick Rail 1");
  frame();
  EXPECT_TRUE(has("Nothing is selected. Select a vector in the 2D view first, then click the button."));
  const DocObject unnamed = vector(archPath(10, 80, 20, 2), "");
  // S1 is already the cross section, so it is refused with a notice. The other vector of the same
  // selection is still taken as Rail 2: one refusal doesn't void the whole pick.
  pick({unnamed, s1});
  click("Pick Rail 2");
  frame();
  EXPECT_TRUE(has("S1 is already a cross section. One vector can't be used twice."));
  EXPECT_EQ(rows().rail2, unnamed->id);
  // Every kind of line break ends a line.
  rows().message = "first\r\nsecond\rthird\n";
  frame();
  EXPECT_TRUE(has("first"));
  EXPECT_TRUE(has("second"));
  EXPECT_TRUE(has("third"));
}

TEST_F(ModelBuildFormsTest, SweepWarningsFromTheRowsAndApply) {
  const DocObject open1 = vector(archPath(10, 10, 60, 3), "Open");
  const DocObject open2 = vector(archPath(10, 40, 60, 3), "Open too");
  const DocObject outer = vector(rectPath(5, 5, 80, 80), "Outer");
  const DocObject aside = vector(rectPath(120, 5, 20, 20), "Aside");
  const DocObject bead = vector(archPath(0, 0, 8, 3), "Bead");
  // This section has width but no rise, while the next one rises but has no width. Each breaks
  // just one of the two demands on a cross section, so each brings out its own warning.
  const DocObject straight = vector(pathFromPoints({{0, 0}, {5, 0}}, false), "Straight");
  const DocObject upright = vector(pathFromPoints({{0, 0}, {0, 5}}, false), "Upright");
  const DocObject gone = vector(archPath(0, 0, 8, 3), "Gone");
  app.formKind = FormKind::sweep;
  frame();
  click("Apply");
  EXPECT_EQ(app.status.message, "Pick both rails first");
  const std::string flat = " is flat (it never rises above the line between its end points), so it makes no height. "
                           "Draw it bulging up from that line.";
  struct Case {
    const char* what;
    int32_t rail1, rail2;
    std::vector<int32_t> sections;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"deleted rail and section", gone->id, open2->id, {gone->id},
       {"Rail 1's vector has been deleted. Pick another.", "A cross section has been deleted. Remove it from the list."}},
      {"section without width", open1->id, open2->id, {upright->id},
       {"Upright has no width. Draw a cross section from side to side, the way the sweep looks cut across."}},
      {"flat section", open1->id, open2->id, {straight->id}, {"Straight" + flat}},
      {"open and closed", open1->id, outer->id, {bead->id},
       {"One rail is closed and the other open. Both rails must be open, or both closed (one inside the other, for a "
        "frame)."}},
      {"closed apart", outer->id, aside->id, {bead->id},
       {"The closed rails don't sit one inside the other, so there is no ring between them to sweep."}},
  };
  // The vector is deleted before the loop but its handle is kept, so the first case can still put
  // its id in the rows, as a user's earlier pick would.
  deleteObject(*app.document, gone->id);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    rows().rail1 = k.rail1;
    rows().rail2 = k.rail2;
    rows().sections = k.sections;
    // The warnings are worked out from the rows as the form is drawn, so the frame has to come
    // between setting the rows and looking for the text.
    frame();
    for (const std::string& w : k.want) EXPECT_TRUE(has(w)) << w;
    // Apply refuses with the first warning; a deleted rail leaves nothing to build on at all.
    click("Apply");
    EXPECT_EQ(app.status.message, k.rail1 == gone->id ? "Pick both rails first" : k.want.front());
  }
  // Five refused attempts must leave the model empty; otherwise the count of one component below
  // would prove nothing.
  EXPECT_TRUE(model->components.empty());

  rows().rail1 = open1->id;
  rows().rail2 = open2->id;
  rows().sections = {bead->id};
  // The next id is read before "Apply", because the new component takes it and carries it in its
  // name.
  const int32_t id = model->nextId;
  frame();
  click("Apply");
  ASSERT_EQ(model->components.size(), 1u);
  EXPECT_EQ(model->components[0]->name, "Sweep " + std::to_string(id));
  EXPECT_EQ(model->components[0]->kind, "sweep");
  EXPECT_EQ(app.status.message, "Created component Sweep " + std::to_string(id));
  // Only the successful "Apply" leaves an undo step; the refused ones before it add none. The form
  // stays open afterwards, ready for another sweep, until "Close".
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Two rail sweep"});
  EXPECT_EQ(app.formKind, FormKind::sweep);
  click("Close");
  EXPECT_EQ(app.formKind, FormKind::none);
}

TEST_F(ModelBuildFormsTest, ExtrudeApplyAlongTwoDriveCurves) {
  const DocObject a = vector(archPath(10, 10, 60, 5), "A");
  const DocObject b = vector(archPath(10, 40, 60, 5), "B");
  const DocObject bead = vector(archPath(0, 0, 4, 2), "Bead");
  app.formKind = FormKind::extrude;
  frame();
  click("Apply");
  EXPECT_EQ(app.status.message, "Pick a cross section");
  // The slot buttons take whatever is selected when they are clicked, so each selection has to be
  // made just before its own button.
  pick({a, b});
  click("Pick Drive curves");
  pick({bead});
  click("Pick Cross section");
  frame();
  click("Apply");
  EXPECT_EQ(app.status.message, "Created 2 extrusion component(s)");
  // Each drive curve gives a component of its own, so two curves make two, yet a single undo step
  // covers them both.
  EXPECT_EQ(model->components.size(), 2u);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Extrude"});
  EXPECT_EQ(app.formKind, FormKind::extrude);
}

TEST_F(ModelBuildFormsTest, RopeRowsFollowTheLinkKindAndABraidKeepsTwoOrThreeStrands) {
  openRopeForm(app);
  struct Case {
    RopeLink link;
    int32_t strandsBefore, strandsAfter;
    std::vector<std::string> present, absent;
  };
  // The strand count is fitted to the kind of link: a braid turns 5 into 3 and 1 into 2, while
  // twisted strands keep 5 and a component link leaves 1 alone, having no row for it.
  const std::vector<Case> cases = {
      {RopeLink::twistedStrands, 5, 5, {"Rope height", "Strands", "Lay length", "Twist", "Groove depth"}, {"Link spacing", "Link component"}},
      {RopeLink::braided, 5, 3, {"Rope height", "Strands", "Lay length"}, {"Twist", "Groove depth", "Link spacing"}},
      {RopeLink::braided, 1, 2, {"Strands", "Twist"}, {"Groove depth"}},
      {RopeLink::component, 1, 1, {"Link component", "Link spacing", "Rope width"}, {"Rope height", "Strands", "Twist"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.link));
    rope().link = k.link;
    rope().strands = k.strandsBefore;
    frame();
    // The count is corrected in the parameters while the form is drawn, not just in the text
    // shown, so the value has to be read after the frame.
    EXPECT_EQ(rope().strands, k.strandsAfter);
    for (const std::string& l : k.present) EXPECT_TRUE(has(l)) << l;
    for (const std::string& l : k.absent) EXPECT_FALSE(has(l)) << l;
    if (k.link != RopeLink::component) {
      EXPECT_EQ(shownText("Strands"), std::to_string(k.strandsAfter));
    }
  }
  // A typed strand count keeps its whole part.
  rope().link = RopeLink::twistedStrands;
  typeInto("Strands", "7.8");
  EXPECT_EQ(rope().strands, 7);
}

TEST_F(ModelBuildFormsTest, RopeCrossingsCountPickingAndReset) {
  const DocObject across = vector(pathFromPoints({{10, 50}, {150, 50}}, false), "Across");
  const DocObject up1 = vector(pathFromPoints({{40, 10}, {40, 90}}, false), "Up 1");
  const DocObject up2 = vector(pathFromPoints({{100, 10}, {100, 90}}, false), "Up 2");
  openRopeForm(app);
  frame();
  EXPECT_TRUE(has("  0 crossings"));
  click("Pick Crossings");  // disabled: nothing to pick
  EXPECT_FALSE(viewsOf(app).ropePickCrossings);

  // The curves are straight: Across runs along y = 50 and the other two stand at x = 40 and x =
  // 100. With one of them there is a single crossing at (40, 50); the second adds (100, 50). The
  // wording changes between one and several.
  rows().driveCurves = {across->id, up1->id};
  frame();
  EXPECT_TRUE(has("  1 crossing"));
  rows().driveCurves = {across->id, up1->id, up2->id};
  frame();
  EXPECT_TRUE(has("  2 crossings"));

  // The test starts in the 3D view to show that picking switches to the 2D view, where the
  // crossings are clicked.
  app.edit.mainView = MainView::model3D;
  click("Pick Crossings");
  EXPECT_TRUE(viewsOf(app).ropePickCrossings);
  EXPECT_EQ(app.edit.mainView, MainView::design2D);
  frame();
  EXPECT_TRUE(has("Click a crossing in the 2D view to swap which pass goes over. The bold stroke shows the pass on top."));
  EXPECT_TRUE(has("Done"));
  EXPECT_FALSE(has("Pick Crossings"));

  // A crossing switched by hand, as a click in the 2D view switches it.
  const std::vector<RopeCrossing> found = ropeCrossings({pathFromPoints({{10, 50}, {150, 50}}, false),
                                                         pathFromPoints({{40, 10}, {40, 90}}, false),
                                                         pathFromPoints({{100, 10}, {100, 90}}, false)},
                                                        rope());
  ASSERT_EQ(found.size(), 2u);
  toggleCrossingPick(rope(), found[0]);
  frame();
  EXPECT_TRUE(has("  2 crossings (1 switched by hand)"));
  click("Reset Crossings");
  // Resetting drops the switches made by hand but leaves the drive curves, so there are still two
  // crossings, now without the remark.
  EXPECT_TRUE(rope().picks.empty());
  frame();
  EXPECT_TRUE(has("  2 crossings"));
  click("Done");
  EXPECT_FALSE(viewsOf(app).ropePickCrossings);
}

TEST_F(ModelBuildFormsTest, CrossingPickingEndsWhenAnotherFormOpens) {
  openRopeForm(app);
  viewsOf(app).ropePickCrossings = true;
  turnOffClosedFormPicks(app);
  // The call leaves the mode on while the Rope form is the open one. Only after the form kind
  // changes does the same call end it.
  EXPECT_TRUE(viewsOf(app).ropePickCrossings);
  app.formKind = FormKind::extrude;
  turnOffClosedFormPicks(app);
  EXPECT_FALSE(viewsOf(app).ropePickCrossings);
}

TEST_F(ModelBuildFormsTest, RopeLinkDeletedVisibleAndApply) {
  const DocObject drive = vector(archPath(20, 20, 120, 40), "Drive");
  openRopeForm(app);
  rope().link = RopeLink::component;
  rows().driveCurves = {drive->id};
  rows().linkComponentId = 9001;  // deleted meanwhile
  frame();
  // A link id that no longer finds a component reads as an empty slot, not as "(deleted)" as in
  // the vector slots, and "Apply" asks for a link as if none had been picked.
  EXPECT_TRUE(has("(none)"));
  click("Apply");
  EXPECT_EQ(app.status.message, "Pick the link component");

  const ComponentPtr link = componentFormsBlock(*model, "Bead", 10, 10, 30, 20, 2);
  // The link row takes its component from the model's selection, not from the vectors selected in
  // the 2D view, so both the selected and the active component are set here.
  actionsOf(app).selectedComponentIds = {link->id};
  actionsOf(app).activeComponentId = link->id;
  frame();
  // The drive curves' slot is a list ("Add selection"): this is the link row's button.
  click("Use selection");
  EXPECT_EQ(rows().linkComponentId, link->id);
  frame();
  EXPECT_TRUE(has("Bead"));
  const int32_t id = model->nextId;
  click("Apply");
  EXPECT_EQ(app.status.message, "Created component Rope " + std::to_string(id) + " (link Bead hidden)");
  // The link is hidden once the rope has been built from it, and the new rope becomes the active
  // component in its place.
  EXPECT_FALSE(link->visible);
  EXPECT_EQ(actionsOf(app).activeComponentId, id);
  EXPECT_EQ(app.formKind, FormKind::rope);
  // The link already hidden: nothing to hide, nothing said of it.
  frame();
  click("Apply");
  // Each "Apply" builds another rope with the next id, so the names run on by one. The suffix
  // about hiding is missing because this run didn't change the link's visibility.
  EXPECT_EQ(app.status.message, "Created component Rope " + std::to_string(id + 1));
  // A twisted rope leaves a picked link alone.
  setComponentVisible(*model, link, true);
  rope().link = RopeLink::twistedStrands;
  frame();
  click("Apply");
  EXPECT_EQ(app.status.message, "Created component Rope " + std::to_string(id + 2));
  EXPECT_TRUE(link->visible);
}

TEST_F(ModelBuildFormsTest, EveryNumberRowRefusesBadTextAndClamps) {
  ProfileFormState& st = rows();
  RopeParams& p = rope();
  struct Case {
    std::function<void()> open;
    std::string label;
    std::function<double()> value;
    double low, high, start;
  };
  // The order of the cases matters. An empty opener keeps the form and link kind of the case
  // before it, so the rows from "Rope height" to the second "Base height" all rely on the twisted
  // rope opened at "Rope width".
  const std::vector<Case> cases = {
      {[&] { app.formKind = FormKind::sweep; }, "Base height", [&] { return st.baseHeight; }, -1000, 1000, 12.5},
      {[&] { app.formKind = FormKind::extrude; }, "Base height", [&] { return st.extrudeBaseHeight; }, -1000, 1000, 12.5},
      {[&] { openRopeForm(app); p.link = RopeLink::twistedStrands; }, "Rope width", [&] { return p.width; }, 0.1, 1000, 12.5},
      {[&] {}, "Rope height", [&] { return p.height; }, 0.01, 1000, 12.5},
      {[&] {}, "Strands", [&] { return double(p.strands); }, 1, 12, 5},
      {[&] {}, "Lay length", [&] { return p.layLength; }, 0.1, 10000, 12.5},
      {[&] {}, "Groove depth", [&] { return p.grooveDepth; }, 0, 100, 12},
      {[&] {}, "Crossing height", [&] { return p.crossingHeight; }, 0, 400, 12},
      {[&] {}, "Base height", [&] { return p.baseHeight; }, -1000, 1000, 12.5},
      {[&] { p.link = RopeLink::braided; }, "Strands", [&] { return double(p.strands); }, 2, 3, 2},
      {[&] { p.link = RopeLink::component; }, "Link spacing", [&] { return p.linkSpacing; }, -1000, 1000, 12.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    k.open();
    frame();
    typeInto(k.label, formatFloat(k.start));
    // The start value lies within the row's limits and must arrive exactly. If it doesn't, the
    // test stops here, since the checks that follow need the row to hold a known value.
    ASSERT_EQ(k.value(), k.start);
    expectNumberRowRefusesAndClamps(k.label, k.value, k.low, k.high);
  }
}

}  // namespace
}  // namespace mirsel
