// The rows of the sweep, extrude and rope forms and their build commands on a real job: every
// message word for word, the refusals that change nothing, and the components and undo steps the
// builds make.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "codecs/bitmap.h"
#include "codecs/png.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/profilecommands.h"
#include "modelbuild_support.h"
#include "panels_support.h"
#include "relief/componentedits.h"
#include "relief/rope.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

// Fixture for the row tests: a 60 by 40 job at low resolution with the sweep form open. The
// helpers create vectors, select them in a chosen order and reach the rows the form fills, so a
// test can set a row directly or through the commands behind the buttons.
class ProfileRowsTest : public PanelCommandsTest {
 protected:
  ProfileRowsTest() {
    setStock(60, 40, false, Resolution::low);
    app.formKind = FormKind::sweep;
  }
  // Returns a reference into the app's own state, so an assignment here is what the next check or
  // build command reads.
  ProfileFormState& rows() { return profileFormOf(app); }
  DocObject vector(const Path& p, const std::string& name) { return addPath(p, name, false); }
  // Selects by id in the order given. That order matters to the commands under test, since the
  // sweep takes its first vector as Rail 1. An empty list leaves nothing selected.
  void pick(const std::vector<DocObject>& objects) {
    std::vector<int32_t> ids;
    for (const DocObject& o : objects) ids.push_back(o->id);
    selectObjectsById(*app.document, ids);
  }
  Picture before() { return picture(); }
};

// The form already holds Rail 1 and one cross section before the table runs, so the "already"
// refusals come from those two rows. The check returns an empty string when the vector may be
// used.
TEST_F(ProfileRowsTest, EachCheckSaysWhyAVectorCannotServe) {
  const DocObject rail = vector(archPath(0, 0, 10, 3), "Left rail");
  const DocObject section = vector(archPath(0, 10, 4, 1), "Bead");
  const DocObject dot = vector(pathFromPoints({{5, 5}}, false), "Dot");
  std::vector<DocObject> parts = {vector(archPath(0, 20, 5, 1), "a"), vector(archPath(0, 22, 5, 1), "b"),
                                  vector(archPath(0, 24, 5, 1), "c")};
  const DocObject frame = groupObjects(*app.document, parts);
  frame->name = "Frame";
  // The bitmap object gets no name, so its message falls back to "That vector" even though it is
  // not one.
  auto picture = std::make_shared<DocObjectData>();
  picture->kind = ObjKind::bitmap;
  addObject(*app.document, picture);
  rows().rail1 = rail->id;
  rows().sections = {section->id};
  struct Case {
    DocObject object;
    int32_t role;
    std::string name;  // "" keeps the object's own
    std::string want;
  };
  // A vector may be offered again to the row that already holds it: the rail passes as Rail 1 and
  // the section as a sweep section. Drive curves and the extrude section are not compared with the
  // sweep's rows, so the rail passes there too.
  const Case cases[] = {
      {frame, prRail1, "", "Frame is made of 3 vectors. Pick a single vector for Rail 1 (ungroup it, or select just one part)."},
      {frame, prRail2, "-", "That vector is made of 3 vectors. Pick a single vector for Rail 2 (ungroup it, or select just one part)."},
      {picture, prExtrudeSection, "", "That vector is not a vector, so it can't be a cross section."},
      {dot, prDriveCurve, "", "Dot is a single point, so it can't be a drive curve."},
      {dot, prSweepSection, "", "Dot is a single point, so it can't be a cross section."},
      {rail, prRail1, "", ""},
      {rail, prRail2, "", "Left rail is already Rail 1. One vector can't be used twice."},
      {rail, prSweepSection, "", "Left rail is already Rail 1. One vector can't be used twice."},
      {rail, prDriveCurve, "", ""},
      {rail, prExtrudeSection, "", ""},
      {section, prRail2, "", "Bead is already a cross section. One vector can't be used twice."},
      {section, prSweepSection, "", ""},
      {section, prDriveCurve, "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want);
    // A non-empty name in the table is only a switch that blanks the object's name for this case;
    // its text is not used. The literal put back afterwards is the frame's, so a row for another
    // object that sets the field would leave that object misnamed.
    if (!k.name.empty()) k.object->name = "";
    EXPECT_EQ(checkProfileVector(app, *k.object, k.role), k.want);
    if (!k.name.empty()) k.object->name = "Frame";
  }
}

// The steps build on one another: each relies on the rows left by the one before, until the rows
// are reset halfway through. Moving a step changes what the later ones should expect.
TEST_F(ProfileRowsTest, AssigningSelectionsToRows) {
  const DocObject r1 = vector(archPath(0, 0, 20, 2), "R1");
  const DocObject r2 = vector(archPath(0, 8, 20, 2), "R2");
  const DocObject s1 = vector(archPath(0, 16, 6, 2), "S1");
  const DocObject s2 = vector(archPath(10, 16, 6, 2), "S2");
  // In picking order, whatever the drawing order.
  pick({r2, r1, s2, s1});
  // The first pick becomes Rail 1, the second Rail 2, and the rest become cross sections in order.
  // Picking r2, r1, s2, s1 therefore puts r2 on Rail 1 although it was created after r1.
  useSweepSelectionInOrder(app);
  EXPECT_EQ(rows().rail1, r2->id);
  EXPECT_EQ(rows().rail2, r1->id);
  EXPECT_EQ(rows().sections, (std::vector<int32_t>{s2->id, s1->id}));
  EXPECT_EQ(rows().message, "");
  // Two are too few: the rows stay.
  pick({r1, r2});
  useSweepSelectionInOrder(app);
  EXPECT_EQ(rows().message, "Select at least three vectors in order: Rail 1, Rail 2, then the cross sections.");
  // The message is stored with the form it belongs to, here the sweep.
  EXPECT_EQ(rows().messageForm, FormKind::sweep);
  EXPECT_EQ(rows().rail1, r2->id);
  // Rail 1 already holds r2: as Rail 2 it is refused, and Rail 2 keeps what it had.
  pick({r2});
  useProfileSelection(app, prRail2);
  EXPECT_EQ(rows().message, "R2 is already Rail 1. One vector can't be used twice.");
  EXPECT_EQ(rows().rail2, r1->id);
  // Added twice, a cross section is kept once; a rail cannot be one.
  pick({s1, r1});
  // Each picked vector is judged by itself: s1 is already in the list and adds nothing, while r1
  // is refused as Rail 2 and supplies the message. The list stays s2, s1.
  useProfileSelection(app, prSweepSection);
  EXPECT_EQ(rows().sections, (std::vector<int32_t>{s2->id, s1->id}));
  EXPECT_EQ(rows().message, "R1 is already Rail 2. One vector can't be used twice.");
  // Three usable vectors for the one Rail 1 row: the first is taken.
  rows() = {};
  // Left without a name so that the message below has to call it "That vector".
  const DocObject unnamed = vector(archPath(0, 30, 20, 2), "");
  pick({unnamed, s1, s2});
  useProfileSelection(app, prRail1);
  EXPECT_EQ(rows().rail1, unnamed->id);
  EXPECT_EQ(rows().message, "Rail 1 is one vector, so only That vector was used. Pick the others on their own rows.");
  // Nothing picked.
  pick({});
  useProfileSelection(app, prDriveCurve);
  EXPECT_EQ(rows().message, "Nothing is selected. Select a vector in the 2D view first, then click the button.");
  // Drive curves keep their order and are not compared with the sweep's rows.
  pick({r2, unnamed});
  // Adds r2 and the unnamed vector; the second call offers the unnamed one again, and the list
  // stays at two entries.
  useProfileSelection(app, prDriveCurve);
  pick({unnamed});
  useProfileSelection(app, prDriveCurve);
  EXPECT_EQ(rows().driveCurves, (std::vector<int32_t>{r2->id, unnamed->id}));
  // For a row that holds a list, the id says which entry to remove. Rail 1 holds a single vector,
  // so the next call passes 0 and the row is emptied.
  clearProfileRow(app, prDriveCurve, r2->id);
  clearProfileRow(app, prRail1, 0);
  EXPECT_EQ(rows().driveCurves, (std::vector<int32_t>{unnamed->id}));
  EXPECT_EQ(rows().rail1, 0);
  EXPECT_EQ(rows().message, "");
}

// The check returns a list of problems, and an empty list means the sweep can be built. Rows are
// set directly here, which lets the table hold combinations the picking commands would refuse.
TEST_F(ProfileRowsTest, SweepSetupProblems) {
  const DocObject open1 = vector(archPath(0, 0, 20, 2), "Open");
  const DocObject open2 = vector(archPath(0, 10, 20, 2), "Open too");
  // This rectangle spans 0 to 30 both ways, so Inner, from 10 to 15, lies within it, while Aside
  // starts at x = 40 and lies clear of it. These give the nested and side by side cases.
  const DocObject outer = vector(rectPath(0, 0, 30, 30), "Outer");
  const DocObject inner = vector(rectPath(10, 10, 5, 5), "Inner");
  const DocObject aside = vector(rectPath(40, 0, 5, 5), "Aside");
  const DocObject arch = vector(archPath(0, 0, 6, 2), "Arch");
  const DocObject straight = vector(pathFromPoints({{0, 0}, {5, 0}}, false), "Straight");
  // The negative rise puts the curve below the line between its ends, so it counts as flat just as
  // the straight line does.
  const DocObject sagging = vector(archPath(0, 0, 6, -2), "Sag");
  // Both ends are at x = 0, which gives no width from side to side. The empty name again brings
  // out "That vector".
  const DocObject upright = vector(pathFromPoints({{0, 0}, {0, 5}}, false), "");
  struct Case {
    const char* what;
    int32_t rail1, rail2;
    std::vector<int32_t> sections;
    std::vector<std::string> want;
  };
  // Shared ending of the flatness message; the table puts the section's name in front.
  const std::string flat =
      " is flat (it never rises above the line between its end points), so it makes no height. Draw it bulging up from "
      "that line.";
  // Ids from 9001 up match no object, which is how a deleted vector looks to the check. Problems
  // are gathered rather than stopping at the first: two missing rails give two messages, and bad
  // sections are reported in list order with the good arch between them adding nothing. An empty
  // section list is not itself a problem here; the build command reports that.
  const Case cases[] = {
      {"open rails and an arch", open1->id, open2->id, {arch->id}, {}},
      {"nested, outer first", outer->id, inner->id, {arch->id}, {}},
      {"nested, inner first", inner->id, outer->id, {arch->id}, {}},
      {"open and closed", open1->id, outer->id, {},
       {"One rail is closed and the other open. Both rails must be open, or both closed (one inside the other, for a "
        "frame)."}},
      {"side by side", outer->id, aside->id, {},
       {"The closed rails don't sit one inside the other, so there is no ring between them to sweep."}},
      {"deleted rails", 9001, 9002, {},
       {"Rail 1's vector has been deleted. Pick another.", "Rail 2's vector has been deleted. Pick another."}},
      {"sections", open1->id, open2->id, {straight->id, arch->id, upright->id, sagging->id, 9003},
       {"Straight" + flat,
        "That vector has no width. Draw a cross section from side to side, the way the sweep looks cut across.",
        "Sag" + flat, "A cross section has been deleted. Remove it from the list."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    rows().rail1 = k.rail1;
    rows().rail2 = k.rail2;
    rows().sections = k.sections;
    EXPECT_EQ(checkSweepSetup(app), k.want);
  }
}

// In the tilted chord case the ends are (0, 0) and (8, 6). The width is the horizontal 8, not the
// chord's length of 10. The height is measured square to the chord: (3, 4) stands 0.8 * 4 - 0.6 *
// 3 = 1.4 above it, and (6, 0) lies below, so it adds nothing.
TEST_F(ProfileRowsTest, CrossSectionSizes) {
  struct Case {
    const char* what;
    Path path;
    double width, height;
  };
  // This chord runs from right to left, so the height must not depend on the drawing direction. A
  // half circle 10 wide has a radius of 5, which is the expected height.
  Path semicircle = newPath(false);
  moveTo(semicircle, 10, 0);
  arcTo(semicircle, 0, 0, 1);  // counter-clockwise from the right: over the top
  const Case cases[] = {
      {"arch", archPath(0, 0, 8, 3), 8, 3},
      {"semicircle drawn right to left", semicircle, 10, 5},
      {"tilted chord", pathFromPoints({{0, 0}, {3, 4}, {6, 0}, {8, 6}}, false), 8, 1.4},
      {"vertical line", pathFromPoints({{2, 0}, {2, 5}}, false), 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const CrossSectionSize s = crossSectionSize(k.path);
    EXPECT_NEAR(s.width, k.width, 1e-9);
    EXPECT_NEAR(s.height, k.height, 0.011);  // flattened within 0.01 mm
  }
}

// Adds to the row fixture what the build commands need: a check that a refused command left the
// model alone, and access to the component a successful one appended.
class ProfileBuildsTest : public ProfileRowsTest {
 protected:
  // Takes the command as a function so that the state can be recorded before it runs. Besides the
  // picture it compares the number of undo steps and the next component id, so a refusal that
  // leaves an empty step or uses up an id fails too.
  void expectRefusal(const std::function<void()>& command, const std::string& text) {
    const Picture was = picture();
    const size_t steps = modelSteps();
    const int32_t next = top->nextId;
    command();
    EXPECT_EQ(app.status.message, text);
    EXPECT_EQ(modelSteps(), steps);
    EXPECT_EQ(top->nextId, next);
    expectSamePicture(picture(), was);
  }
  // Builds append, so the last component is the latest. Null for an empty model, which is why
  // callers assert the result before reading it.
  ComponentPtr newest() { return top->components.empty() ? nullptr : top->components.back(); }
};

// The rows are filled one at a time, so the refusals show the order of the checks: rails, then the
// presence of a section, then its shape.
TEST_F(ProfileBuildsTest, TwoRailSweep) {
  const DocObject r1 = vector(archPath(5, 5, 40, 3), "R1");
  const DocObject r2 = vector(archPath(5, 15, 40, 3), "R2");
  const DocObject flat = vector(pathFromPoints({{0, 0}, {5, 0}}, false), "Flat");
  const DocObject bead = vector(archPath(0, 0, 10, 2), "Bead");
  expectRefusal([&] { twoRailSweepCommand(app); }, "Pick both rails first");
  rows().rail1 = r1->id;
  rows().rail2 = r2->id;
  expectRefusal([&] { twoRailSweepCommand(app); }, "Pick a cross section");
  rows().sections = {flat->id};
  expectRefusal([&] { twoRailSweepCommand(app); },
                "Flat is flat (it never rises above the line between its end points), so it makes no height. Draw it "
                "bulging up from that line.");
  rows().sections = {bead->id};
  // Read before the build, since the new component takes this id and carries it in its name.
  const int32_t id = top->nextId;
  const Picture was = picture();
  twoRailSweepCommand(app);
  const ComponentPtr made = newest();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->id, id);
  EXPECT_EQ(made->kind, "sweep");
  EXPECT_EQ(made->name, "Sweep " + std::to_string(id));
  EXPECT_EQ(app.status.message, "Created component Sweep " + std::to_string(id));
  EXPECT_EQ(actionsOf(app).activeComponentId, id);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Two rail sweep");
  undoCommand(app);
  expectSamePicture(picture(), was);
}

TEST_F(ProfileBuildsTest, ExtrudeAlongThreeDriveCurvesIsOneStep) {
  const DocObject bead = vector(archPath(0, 0, 2, 1), "Bead");
  std::vector<int32_t> drives;
  // Three equal arches, starting at y = 5, 15 and 25.
  for (int i = 0; i < 3; ++i) drives.push_back(vector(archPath(5, 5 + 10 * i, 30, 4), "D")->id);
  expectRefusal([&] { extrudeCommand(app); }, "Pick a cross section");
  rows().section = bead->id;
  expectRefusal([&] { extrudeCommand(app); }, "Pick one or more drive curves");
  rows().driveCurves = {9001};  // deleted meanwhile: no path
  expectRefusal([&] { extrudeCommand(app); }, "Pick one or more drive curves");
  rows().driveCurves = drives;
  const int32_t first = top->nextId;
  const size_t steps = modelSteps();
  const Picture was = picture();
  extrudeCommand(app);
  // Three components but a single undo step, so the one undo at the end must remove all three.
  EXPECT_EQ(modelSteps(), steps + 1);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Extrude");
  EXPECT_EQ(app.status.message, "Created 3 extrusion component(s)");
  ASSERT_EQ(top->components.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(top->components[size_t(i)]->name, "Extrude " + std::to_string(first + i));
    EXPECT_EQ(top->components[size_t(i)]->kind, "extrude");
  }
  // With several components made, the last one becomes active: ids first to first + 2, the third
  // being first + 2.
  EXPECT_EQ(actionsOf(app).activeComponentId, first + 2);
  undoCommand(app);
  expectSamePicture(picture(), was);
}

TEST_F(ProfileBuildsTest, RopeWithAndWithoutItsLink) {
  const DocObject drive = vector(archPath(5, 5, 40, 10), "Drive");
  // A reference into the live form, so the later changes to link and width reach the next command
  // without being stored again.
  RopeParams& rope = modelFormsOf(app).ropeParams;
  rope = defaultRopeParams();
  expectRefusal([&] { ropeCommand(app); }, "Pick one or more drive curves");
  rows().driveCurves = {drive->id};
  rope.link = RopeLink::component;
  // Drive curves are checked before the link, so this refusal shows only once a drive curve is
  // set.
  expectRefusal([&] { ropeCommand(app); }, "Pick the link component");
  expectRefusal([&] { useLinkComponent(app); }, "Select a component first");
  const ComponentPtr link = addBlock(*top, 10, 10, 30, 20, 2.0f, 0);
  link->name = "Bead";
  selectComponents({link->id});
  useLinkComponent(app);
  EXPECT_EQ(rows().linkComponentId, link->id);
  EXPECT_EQ(linkComponent(app), link);
  rope.width = 0;  // nothing to lay
  expectRefusal([&] { ropeCommand(app); }, "The rope came out empty: check the width and the link");
  rope.width = 8;
  const int32_t id = top->nextId;
  const Picture was = picture();
  ropeCommand(app);
  // The link is hidden by the build and the message says so. Hiding it belongs to the same undo
  // step, as the checks after the undo show.
  EXPECT_EQ(app.status.message, "Created component Rope " + std::to_string(id) + " (link Bead hidden)");
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Rope");
  EXPECT_FALSE(link->visible);
  EXPECT_EQ(newest()->kind, "rope");
  undoCommand(app);
  expectSamePicture(picture(), was);
  // Looked up by id again rather than through the earlier pointer, so the check reads the
  // component that is in the model after the undo.
  EXPECT_TRUE(findComponent(*top, link->id)->visible);
  // Twisted strands use no link.
  rows().linkComponentId = 0;
  rope.link = RopeLink::twistedStrands;
  ropeCommand(app);
  // Here the id is read after the build, so the new component's is one less than the next. The
  // message has no link part because nothing was hidden.
  EXPECT_EQ(app.status.message, "Created component Rope " + std::to_string(top->nextId - 1));
}

TEST_F(ProfileBuildsTest, ComponentFromImage) {
  ImageToolSettings settings;
  initImageSettings(settings);
  expectRefusal([&] { componentFromImageCommand(app, settings); }, "Select an image first");
  Image image = newImage(8, 6, 4);
  // Gives the pixels varying values instead of one flat tone: the bytes run 0, 29, 58 and so on,
  // wrapping at 256, so the tenth is 261 - 256 = 5.
  for (size_t i = 0; i < image->data.size(); ++i) image->data[i] = uint8_t(i * 29 % 256);
  auto photo = std::make_shared<DocObjectData>();
  photo->kind = ObjKind::bitmap;
  photo->name = "Photo";
  photo->bitmap = bitmapFromPixels(8, 6, image->data, encodePng(image, true));
  photo->bitmapOrigin = {10, 5};
  photo->bitmapSize = {16, 12};
  addObject(*app.document, photo);
  photo->selected = true;
  // The flag was set on the object directly, so the selection order has to be brought into line
  // before a command reads it.
  syncSelectionOrder(*app.document);
  const Picture was = picture();
  componentFromImageCommand(app, settings);
  const ComponentPtr made = newest();
  ASSERT_TRUE(made);
  EXPECT_EQ(made->kind, "bitmap");
  // Takes the image's name, unlike the sweep, extrude and rope, which are named by kind and id.
  EXPECT_EQ(made->name, "Photo");
  EXPECT_EQ(app.status.message, "Created component Photo");
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Component from image");
  // The image starts at (10, 5) and measures 16 by 12, so its top edge is at y = 17. The margin of
  // two cells allows for the field lying on the model's lattice.
  const Bounds box = fieldRect(*top, *made);
  EXPECT_NEAR(box.minX, 10, 2 * top->cell);
  EXPECT_NEAR(box.maxY, 17, 2 * top->cell);
  undoCommand(app);
  expectSamePicture(picture(), was);
}

}  // namespace
}  // namespace mirsel
