// Another project merged into the open job: a real project file written by the program, read back
// and added with its layers matched by name, fresh ids, placement at a point by the union of the
// objects and the component footprints, and two undo steps that restore everything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/modelundo.h"
#include "actions/projectfile.h"
#include "geometry/path.h"
#include "panels/projectimport.h"
#include "panels_support.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Two programs side by side: app holds the open job and other the project to be imported. Their
// only meeting point is the file that other saves and app reads, so the tests cover writing and
// reading as well as merging.
class ProjectIntoJobTest : public PanelCommandsTest {
 protected:
  ProjectIntoJobTest() {
    other.configDir = scratch.str("other-config");
    other.document = makeDocument();
    Job job = other.document->job;
    job.width = 600;
    job.height = 400;
    job.thickness = 18;
    job.resolution = Resolution::low;
    setJob(*other.document, job);
  }
  // The other project's design: four objects, two on its layer Cut and two on Pocket, the job
  // lacking Pocket.
  void addOtherObjects() {
    DocumentData& d = *other.document;
    const Layer cut = addLayer(d, "Cut");
    const Layer pocket = addLayer(d, "Pocket");
    pocket->color = {0.25f, 0.5f, 0.75f};
    // Three rectangles 20 wide and 10 high. With the group's child from x = 220 to 230 the objects
    // span (100, 100) to (230, 110), the box the placement test relies on.
    for (const auto& [x, layer] : std::vector<std::pair<double, Layer>>{{100, cut}, {140, cut}, {180, pocket}}) {
      const DocObject o = addPathObject(d, rectPath(x, 100, 20, 10), "Part");
      o->layer = layer->id;
      o->selected = true;
    }
    // A group whose child lies on Pocket too.
    auto group = std::make_shared<DocObjectData>();
    group->kind = ObjKind::group;
    group->name = "Pair";
    group->layer = cut->id;
    auto child = std::make_shared<DocObjectData>();
    child->kind = ObjKind::path;
    child->path = rectPath(220, 100, 10, 10);
    child->layer = pocket->id;
    group->children = {child};
    addObject(d, group);
  }
  // Two blocks with fields and a group of two more, which stays behind.
  void addOtherComponents() {
    // Must come before the active relief is dereferenced, because the placement test resets that
    // pointer between its rounds.
    syncReliefToStock(other);
    Relief& m = *actionsOf(other).activeRelief;
    // Kept so that a test can turn the blocks' cell positions into job units.
    otherCell = m.cell;
    // Covers cells 40 to 52 by 60 to 68. With the next block, 200 to 206 by 60 to 66, the union is
    // (40, 60) to (206, 68). The group's blocks lie beyond x = 300 and would widen it if they were
    // counted.
    addBlock(m, 40, 60, 12, 8, 2.0f, 0);
    addBlock(m, 200, 60, 6, 6, 1.0f, 0);
    groupOf(m, addBlock(m, 300, 10, 4, 4, 1.0f, 0), addBlock(m, 310, 10, 4, 4, 1.0f, 0));
  }
  // Returns the full path for the import. A failed save shows the other program's own status
  // message.
  std::string saveOther(const std::string& name) {
    const std::string path = scratch.str(name);
    EXPECT_TRUE(saveProject(other, path)) << other.status.message;
    return path;
  }
  // Null when the job has no layer of that name.
  Layer layerNamed(const std::string& name) const {
    for (const Layer& l : app.document->layers)
      if (l->name == name) return l;
    return nullptr;
  }

  AppContext other;
  double otherCell = 1;
};

// The job starts with its own Cut layer and one block, so the import has to reuse the first and
// append after the second.
TEST_F(ProjectIntoJobTest, ObjectsAndComponentsComeInWithTheirLayersAndTwoUndosTakeThemBack) {
  const Layer cut = addLayer(*app.document, "Cut");
  addBlock(*top, 5, 5, 4, 4, 1.0f, 0);
  addOtherObjects();
  addOtherComponents();
  const std::string path = saveOther("other.mirsel");
  const Picture before = picture();
  const size_t layersBefore = app.document->layers.size();
  const int32_t nextComponent = top->nextId;

  // The empty point means no placement, so positions stay as they were in the other project.
  ASSERT_TRUE(importProjectIntoJob(app, path, {}, false));
  EXPECT_EQ(app.status.message, "Imported 4 objects and 2 components from other.mirsel");
  // A reference to the live list, so the count after the first undo is read from the document as
  // it stands then.
  const std::vector<DocObject>& objs = app.document->objects;
  ASSERT_EQ(objs.size(), 4u);
  const Layer pocket = layerNamed("Pocket");
  ASSERT_TRUE(pocket);
  EXPECT_EQ(app.document->layers.size(), layersBefore + 1) << "Cut is the job's own";
  EXPECT_EQ(pocket->color, (std::array<float, 3>{0.25f, 0.5f, 0.75f}));
  // The layer id must be that of the job's own Cut. The same translation has to reach inside
  // groups, which the child's layer checks.
  EXPECT_EQ(objs[0]->layer, cut->id);
  EXPECT_EQ(objs[2]->layer, pocket->id);
  EXPECT_EQ(objs[3]->children[0]->layer, pocket->id);
  // Positions kept, fresh ids, and the imported objects are the selection.
  EXPECT_NEAR(objectBounds(*objs[0]).minX, 100, 1e-9);
  for (const DocObject& o : objs) {
    EXPECT_TRUE(o->selected);
    EXPECT_GT(o->id, 0);
  }
  EXPECT_NE(objs[3]->children[0]->id, 0);

  ASSERT_EQ(top->components.size(), 3u);
  // Starts at 1 because index 0 is the block the job already had; the first import therefore takes
  // the id nextComponent.
  for (size_t i = 1; i < 3; ++i) {
    const Component& c = *top->components[i];
    EXPECT_EQ(c.id, nextComponent + int32_t(i) - 1);
    EXPECT_TRUE(c.children.empty());
    EXPECT_NE(c.kind, "group");
  }
  EXPECT_EQ(top->components[1]->cellX, 40) << "the same lattice: the same cells";
  EXPECT_EQ(top->components[1]->cellY, 60);
  // Two ids used for two components: the group left behind uses up none.
  EXPECT_EQ(top->nextId, nextComponent + 2);

  // Components and objects are separate steps, undone newest first. The second undo also takes
  // away the Pocket layer, as the last check shows.
  undoCommand(app);
  EXPECT_EQ(top->components.size(), 1u) << "the components' step is the newer";
  EXPECT_EQ(objs.size(), 4u);
  undoCommand(app);
  expectSamePicture(picture(), before);
  EXPECT_EQ(app.document->layers.size(), layersBefore);
}

TEST_F(ProjectIntoJobTest, AtAPointTheUnionOfObjectsAndFootprintsIsCentredThere) {
  struct Case {
    const char* what;
    bool objects, components;
  };
  for (const Case& c : {Case{"objects and components", true, true}, Case{"components only", false, true}}) {
    // Each round starts the other project afresh: a new document with the job's settings, and no
    // reliefs, so blocks from the first round are not saved again in the second.
    other.document = makeDocument();
    Job job = app.document->job;
    setJob(*other.document, job);
    actionsOf(other).activeRelief.reset();
    actionsOf(other).sideReliefs = {};
    if (c.objects) addOtherObjects();
    if (c.components) addOtherComponents();
    const std::string path = saveOther(std::string("placed-") + (c.objects ? "a" : "b") + ".mirsel");
    // The lists are emptied directly, so the counts and index 0 below refer to this round's
    // import.
    app.document->objects.clear();
    top->components.clear();
    // The union in the other project: objects from (100, 100) to (230, 110), blocks from cell
    // (40, 60) to cell (206, 68).
    Bounds want;
    if (c.objects) {
      extend(want, {100, 100});
      extend(want, {230, 110});
    }
    extend(want, {40 * otherCell, 60 * otherCell});
    extend(want, {206 * otherCell, 68 * otherCell});
    const Vec2 point{300, 250};
    // Moves the centre of the union to the point. With a cell of 1, for example, objects and
    // blocks together span (40, 60) to (230, 110), centre (135, 85), so the shift is (165, 165).
    // Blocks alone have their centre at (123, 64), and the shift is (177, 186).
    const Vec2 shift{point.x - 0.5 * (want.minX + want.maxX), point.y - 0.5 * (want.minY + want.maxY)};
    ASSERT_TRUE(importProjectIntoJob(app, path, point, true)) << c.what;
    if (c.objects) {
      ASSERT_EQ(app.document->objects.size(), 4u) << c.what;
      // Objects are not tied to the lattice, so they must follow the shift exactly, while the
      // blocks below may be off by half a cell from rounding.
      EXPECT_NEAR(objectBounds(*app.document->objects[0]).minX, 100 + shift.x, 1e-9) << c.what;
      EXPECT_NEAR(objectBounds(*app.document->objects[0]).minY, 100 + shift.y, 1e-9) << c.what;
    } else {
      // With no objects in the file, the message leaves them out instead of counting zero.
      EXPECT_EQ(app.status.message, "Imported 2 components from placed-b.mirsel");
    }
    // Components land on whole cells of the job's lattice, the nearest to their shifted corners.
    ASSERT_EQ(top->components.size(), 2u) << c.what;
    const Bounds first = fieldRect(*top, *top->components[0]);
    EXPECT_NEAR(first.minX, 40 * otherCell + shift.x, 0.5 * top->cell) << c.what;
    EXPECT_NEAR(first.minY, 60 * otherCell + shift.y, 0.5 * top->cell) << c.what;
  }
}

// Three ways to fail: a readable project with nothing to bring in, a file that is not a project,
// and a path where no file exists.
TEST_F(ProjectIntoJobTest, AnEmptyOrUnreadableProjectChangesNothing) {
  syncReliefToStock(other);
  Relief& m = *actionsOf(other).activeRelief;
  // The project's sole content is a group of two blocks. Groups stay behind on import, and so do
  // their members, which leaves nothing.
  groupOf(m, addBlock(m, 300, 10, 4, 4, 1.0f, 0), addBlock(m, 310, 10, 4, 4, 1.0f, 0));
  const std::string onlyGroup = saveOther("group only.mirsel");
  const std::string broken = scratch.str("broken.mirsel");
  testsupport::writeFile(broken, "MIRSEL1 not really");
  const Picture before = picture();
  struct Case {
    std::string path, status;
  };
  for (const Case& c : {Case{onlyGroup, "Nothing to import in group only.mirsel"},
                        Case{broken, "Import failed: broken.mirsel: "},
                        Case{scratch.str("gone.mirsel"), "Import failed: gone.mirsel: "}}) {
    EXPECT_FALSE(importProjectIntoJob(app, c.path, {}, false)) << c.path;
    // Compares just the start of the message, since the reader's own reason follows the file name
    // in the two failed reads.
    EXPECT_EQ(app.status.message.substr(0, c.status.size()), c.status) << c.path;
    expectSamePicture(picture(), before);
    // A refused import must not leave an undo step that would do nothing.
    EXPECT_TRUE(app.document->undoStack.empty());
  }
}

}  // namespace
}  // namespace mirsel
