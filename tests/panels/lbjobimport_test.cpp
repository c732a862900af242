// A LightBurn project brought into the job: its layers become document layers by name and colour,
// its shapes objects on them, and its cut settings laser operations calculated at once, with the
// status line, the undo step and the toolpaths checked as the user meets them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/fileimport.h"
#include "base/errors.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "panels/lbjobimport.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// The body goes in as it stands, so each test must pass well-formed elements. Where a body has
// both, the shapes come before the cut settings, so an import that looked up an index's setting
// while reading the shapes would find nothing yet.
std::string lbProjectText(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LightBurnProject AppVersion=\"1.0\">\n" + body +
         "</LightBurnProject>\n";
}

// A W x H rectangle centred on (x, y).
std::string lbRect(int index, double w, double h, double x, double y) {
  // The XForm is an identity matrix followed by the translation, so the centre given here is the
  // place in the project. std::to_string writes six decimals, so 10 goes in as 10.000000.
  return "<Shape Type=\"Rect\" CutIndex=\"" + std::to_string(index) + "\" W=\"" + std::to_string(w) + "\" H=\"" +
         std::to_string(h) + "\" Cr=\"0\"><XForm>1 0 0 1 " + std::to_string(x) + " " + std::to_string(y) +
         "</XForm></Shape>\n";
}

// One operation as the import asked for it.
struct LbAsked {
  OpKindCode kind{};
  Operation operation;
  std::vector<int32_t> ids;
};

// The import runs on a real document and the calculation it is handed is wrapped, so a test can
// check both what was asked for and the toolpaths that came of it. The tool list starts without a
// laser; tests that want toolpaths call addLaser() first.
class LbJobImportTest : public ::testing::Test {
 protected:
  LbJobImportTest() : scratch("lbjobimport"), configHome("XDG_CONFIG_HOME", scratch.str()) {
    app.configDir = scratch.str("mirsel");
    app.document = makeDocument();
    // The job is changed in a copy and handed back through setJob. The sheet is 300 x 200, which
    // matters to the test that centres a shape lying outside it.
    Job job = app.document->job;
    job.width = 300;
    job.height = 200;
    job.thickness = 6;
    setJob(*app.document, job);
  }
  // A laser whose feeds are in mm/s, after an end mill, as a library holds them.
  void addLaser() {
    // The end mill goes in first so that the laser stands at index 1. The operations are expected
    // to carry toolIdx 1, which an import that simply took the first tool would fail.
    app.tools.push_back(newTool("End Mill 6", ToolKind::endMill, 6));
    Tool laser = newTool("Diode", ToolKind::laser, 0.2);
    // Feed units, feed rate, stepover and power all differ from what the test projects set, so an
    // expected value shows whether it came from the file or from the tool: a stepover of 0.1 is
    // the file's, 0.15 the laser's.
    laser->feedUnits = FeedUnits::mmPerSec;
    laser->feedRate = 20;
    laser->stepover = 0.15;
    laser->power = 70;
    app.tools.push_back(laser);
  }
  bool import(const std::string& body, const std::string& name = "sign.lbrn2") {
    // With the last flag false the shapes keep their places in the project. The name serves both
    // the status line and the name of the undo step.
    return importLightBurnIntoJob(app, lbProjectText(body), name, {}, false, recorder());
  }
  // The real calculation, recording what it was asked.
  LbCalculate recorder() {
    return [this](AppContext& a, OpKindCode kind, const Operation& op, const std::vector<int32_t>& ids) {
      // The request is recorded before the calculation runs, so the order of the entries is the
      // order in which the import asked, and an entry would remain even if the calculation threw.
      asked.push_back({kind, op, ids});
      return calculateImportedOperation(a, kind, op, ids);
    };
  }
  // The search runs to the end, so the last layer of that name wins. Without a match the result is
  // an empty handle, which callers must check before they read through it.
  Layer layerNamed(const std::string& name) const {
    Layer found;
    for (const Layer& l : app.document->layers)
      if (l->name == name) found = l;
    return found;
  }
  std::vector<std::string> askedNames() const {
    std::vector<std::string> out;
    for (const LbAsked& a : asked) out.push_back(a.operation.name);
    return out;
  }

  // The scratch folder must be declared before the environment variable: members are built in this
  // order, and the variable takes its value from scratch.str().
  testsupport::ScratchDir scratch;
  testsupport::EnvVar configHome;
  AppContext app;
  std::vector<LbAsked> asked;
};

TEST_F(LbJobImportTest, CutIndicesBecomeLayersByNameAndColourAndASecondImportReusesThem) {
  // Two layers already carry the name of index 2's setting: the last of them is taken.
  addLayer(*app.document, "Engrave");
  const Layer lastEngrave = addLayer(*app.document, "Engrave");
  // The three indices cover the ways a layer gets its name: 35 has a setting without a name and
  // becomes T6, 2 is named by its setting, and 7 has no setting at all and becomes C07.
  const std::string body = lbRect(35, 10, 10, 50, 50) + lbRect(2, 20, 10, 80, 50) + lbRect(7, 5, 5, 20, 20) +
                           "<CutSetting type=\"Cut\"><index Value=\"35\"/></CutSetting>"
                           "<CutSetting type=\"Cut\"><index Value=\"2\"/><name Value=\"Engrave\"/></CutSetting>";
  ASSERT_TRUE(import(body));
  // The layer count is of layers used, not layers made: T6 and C07 are new, while Engrave was
  // there before, and the line still says 3.
  EXPECT_EQ(app.status.message,
            "Imported 3 vectors on 3 layers from sign.lbrn2 (no laser tool in the Tool Database, so no toolpaths)");
  const Layer t6 = layerNamed("T6"), c07 = layerNamed("C07");
  ASSERT_TRUE(t6 && c07);
  // Index 35 takes the colour of index 31, 0C96D9; index 7 has no setting and takes its own, FF00FF.
  EXPECT_FLOAT_EQ(t6->color[0], 0x0C / 255.0f);
  EXPECT_FLOAT_EQ(t6->color[1], 0x96 / 255.0f);
  EXPECT_FLOAT_EQ(t6->color[2], 0xD9 / 255.0f);
  EXPECT_FLOAT_EQ(c07->color[0], 1.0f);
  EXPECT_FLOAT_EQ(c07->color[1], 0.0f);
  EXPECT_FLOAT_EQ(c07->color[2], 1.0f);
  // This is a reference to the document's own list, so the checks after the second import see the
  // objects it added.
  const std::vector<DocObject>& objs = app.document->objects;
  ASSERT_EQ(objs.size(), 3u);
  EXPECT_EQ(objs[0]->layer, t6->id);
  EXPECT_EQ(objs[1]->layer, lastEngrave->id);
  EXPECT_EQ(objs[2]->layer, c07->id);
  // Without a laser in the tool list the calculation isn't called even once, although two of the
  // indices have Cut settings.
  EXPECT_TRUE(asked.empty());

  // The document now has five layers: the one it began with, two called Engrave, T6 and C07. The
  // second import must add three objects and leave that number alone.
  const size_t layers = app.document->layers.size();
  ASSERT_TRUE(import(body));
  EXPECT_EQ(app.document->layers.size(), layers);
  ASSERT_EQ(objs.size(), 6u);
  EXPECT_EQ(objs[3]->layer, t6->id);
  EXPECT_EQ(objs[5]->layer, c07->id);
}

TEST_F(LbJobImportTest, UndoGivesBackTheDocumentAndItsLayersExactly) {
  addLayer(*app.document, "Existing");
  // The snapshot is taken after the layer is added and before the import, so a single undo has to
  // lead back to exactly this state.
  Json want = documentToJson(*app.document);
  ASSERT_TRUE(import(lbRect(1, 10, 10, 50, 50) + lbRect(4, 10, 10, 90, 50) +
                     "<CutSetting type=\"Cut\"><index Value=\"1\"/><name Value=\"Outline\"/></CutSetting>"));
  EXPECT_EQ(undoTopName(*app.document), "Import sign.lbrn2");
  // Four layers: the document's first, Existing, Outline for index 1, and one for index 4, which
  // has no setting. The undo below must take away the last two together with the shapes.
  EXPECT_EQ(app.document->layers.size(), 4u);
  undo(*app.document);
  Json after = documentToJson(*app.document);
  // The id counter is never given back: ids are not handed out twice.
  after.erase("nextId");
  want.erase("nextId");
  EXPECT_EQ(jsonText(after), jsonText(want));
  ASSERT_EQ(app.document->layers.size(), 2u);
  EXPECT_EQ(app.document->layers[1]->name, "Existing");
}

TEST_F(LbJobImportTest, LayersAndSubLayersBecomeLaserOperationsInPriorityOrder) {
  addLaser();
  const std::string body =
      lbRect(1, 40, 20, 60, 60) + lbRect(3, 10, 10, 150, 60) + lbRect(4, 30, 30, 200, 100) +
      // Index 4 runs first by its priority; it is not for output.
      "<CutSetting type=\"Cut\"><index Value=\"4\"/><name Value=\"Tack\"/><priority Value=\"-1\"/>"
      "<doOutput Value=\"0\"/><numPasses Value=\"2\"/></CutSetting>"
      "<CutSetting type=\"Scan\"><index Value=\"1\"/><name Value=\"C01\"/><interval Value=\"0.1\"/>"
      "<maxPower Value=\"40\"/><speed Value=\"100\"/><angle Value=\"-30\"/><scanOpt Value=\"individual\"/>"
      "<SubLayer type=\"Cut\"><maxPower Value=\"90\"/><interval Value=\"2\"/></SubLayer></CutSetting>"
      "<CutSetting type=\"Image\"><index Value=\"3\"/></CutSetting>"
      "<CutSetting type=\"Offset Fill\"><index Value=\"9\"/></CutSetting>";
  ASSERT_TRUE(import(body));
  // Tack comes first through its priority of -1, although its shape stands last in the file. The
  // sub-layer follows its parent with " Line" added to the name. The Image setting yields no
  // operation, and neither does index 9, which no shape uses.
  ASSERT_EQ(askedNames(), (std::vector<std::string>{"Tack", "C01", "C01 Line"}));

  const LbAsked& tack = asked[0];
  EXPECT_EQ(tack.kind, OpKindCode::laserCut);
  EXPECT_EQ(tack.operation.laserCut.passes, 2);
  EXPECT_FALSE(tack.operation.ratesCustom) << "nothing of the cutting data was set";
  EXPECT_EQ(tack.operation.toolIdx, 1);
  EXPECT_EQ(tack.operation.clearanceToolIdx, 0);

  const LbAsked& fill = asked[1];
  EXPECT_EQ(fill.kind, OpKindCode::laserFill);
  EXPECT_TRUE(fill.operation.ratesCustom);
  EXPECT_DOUBLE_EQ(fill.operation.rates.stepover, 0.1);
  EXPECT_DOUBLE_EQ(fill.operation.rates.power, 40);
  EXPECT_DOUBLE_EQ(fill.operation.rates.feedRate, 100) << "6000 mm/min in the laser's mm/s";
  // The file's angle of -30 is brought into the range of a full turn: -30 + 360 = 330.
  EXPECT_DOUBLE_EQ(fill.operation.laserFill.angle, 330);
  EXPECT_TRUE(fill.operation.laserFill.eachShape);

  // The Cut sub-layer keeps the laser's line interval: only fills take the layer's.
  const LbAsked& line = asked[2];
  EXPECT_EQ(line.kind, OpKindCode::laserCut);
  EXPECT_DOUBLE_EQ(line.operation.rates.power, 90);
  // The sub-layer states an interval of 2, so a value of 2 here would mean that a fill's setting
  // had leaked into a cut.
  EXPECT_DOUBLE_EQ(line.operation.rates.stepover, 0.15);
  // A sub-layer has no shapes of its own and works on those of the layer it belongs to.
  EXPECT_EQ(line.ids, fill.ids);

  // Each operation stands in the toolpath list; the one not for output is there but disabled.
  const std::vector<Toolpath>& made = app.document->toolpaths;
  ASSERT_EQ(made.size(), 3u);
  for (const Toolpath& tp : made) {
    EXPECT_FALSE(tp->moves.empty()) << tp->name;
    EXPECT_EQ(tp->enabled, tp->name != "Tack") << tp->name;
    if (tp->name == "C01") {
      // The rate must reach the tool the toolpath itself holds, not just the operation: 100 from
      // the layer's speed in place of the laser's 20.
      EXPECT_DOUBLE_EQ(tp->tool->feedRate, 100);
    }
  }
  // The Image layer counts among the 3 layers although it made no toolpath, and the disabled Tack
  // counts among the 3 toolpaths.
  EXPECT_EQ(app.status.message, "Imported 3 vectors on 3 layers and 3 laser toolpaths from sign.lbrn2");
}

// The toolpath form open on a toolpath while the file comes in: the layers' operations are new ones.
TEST_F(LbJobImportTest, AToolpathOpenInTheFormIsNotReplaced) {
  addLaser();
  ASSERT_TRUE(import(lbRect(1, 10, 10, 60, 60) + "<CutSetting type=\"Cut\"><index Value=\"1\"/></CutSetting>"));
  ASSERT_EQ(app.document->toolpaths.size(), 1u);
  const Toolpath edited = app.document->toolpaths[0];
  // This puts the form into the state of editing the first toolpath. A calculation that honoured
  // it would put its result in that toolpath's place instead of adding one.
  actionsOf(app).operation.editGroup = edited->id;
  ASSERT_TRUE(import(lbRect(2, 10, 10, 90, 60) + "<CutSetting type=\"Cut\"><index Value=\"2\"/></CutSetting>"));
  ASSERT_EQ(app.document->toolpaths.size(), 2u);
  // The handles are compared, so the first toolpath must still be the very same object, not an
  // equal one made anew.
  EXPECT_EQ(app.document->toolpaths[0], edited);
  EXPECT_EQ(app.document->toolpaths[1]->name, "C02");
}

TEST_F(LbJobImportTest, AnImageLayerAloneNeitherMakesAnOperationNorAsksForALaser) {
  ASSERT_TRUE(import(lbRect(3, 10, 10, 60, 60) + "<CutSetting type=\"Image\"><index Value=\"3\"/></CutSetting>"));
  // No laser was added, yet the line lacks the remark about a missing one: an Image setting needs
  // no laser operation, so there is nothing to miss.
  EXPECT_EQ(app.status.message, "Imported 1 vectors on 1 layers from sign.lbrn2");
}

TEST_F(LbJobImportTest, TabPointsGoOnTheFirstClosedPathAndOtherShapesGetEvenTabs) {
  addLaser();
  // Two closed squares in one shape, 10 mm a side from (0, 0) counter-clockwise, with three tab
  // points on the first; a rectangle without tab points beside them.
  const std::string body =
      "<Shape Type=\"Path\" CutIndex=\"0\"><VertList>V0 0V10 0V10 10V0 10V20 0V30 0V30 10V20 10</VertList>"
      "<PrimList>L0 1L1 2L2 3L3 0L4 5L5 6L6 7L7 4</PrimList><Tabs>5,0 10,5 5,10</Tabs></Shape>" +
      lbRect(0, 20, 10, 60, 5) +
      "<CutSetting type=\"Cut\"><index Value=\"0\"/><tabsEnabled Value=\"1\"/><tabCount Value=\"3\"/>"
      "<tabCountMax Value=\"2\"/></CutSetting>";
  // The shape's two closed paths become two objects and the rectangle a third, so the tabs are
  // expected on three objects although the file has two shapes.
  ASSERT_TRUE(import(body));
  ASSERT_EQ(asked.size(), 1u);
  const LaserCutParams& p = asked[0].operation.laserCut;
  EXPECT_TRUE(p.tabs);
  EXPECT_TRUE(p.manualTabs);
  EXPECT_EQ(p.tabCount, 3);
  // The file's upper limit of 2 lies below its count of 3, and the limit is raised to the count.
  EXPECT_EQ(p.tabCountMax, 3);
  const std::vector<DocObject>& objs = app.document->objects;
  ASSERT_EQ(objs.size(), 3u);
  struct Want {
    int32_t id;
    double t;
  };
  // Positions are fractions of the way round each path. On the square of perimeter 40 the tab
  // points lie 5, 15 and 25 mm from the start, giving 0.125, 0.375 and 0.625. The other two
  // objects get three even tabs, each in the middle of its third: 1/6, 1/2 and 5/6.
  const std::vector<Want> want = {{objs[0]->id, 0.125},    {objs[0]->id, 0.375},     {objs[0]->id, 0.625},
                                  {objs[1]->id, 1.0 / 6},  {objs[1]->id, 0.5},       {objs[1]->id, 5.0 / 6},
                                  {objs[2]->id, 1.0 / 6},  {objs[2]->id, 0.5},       {objs[2]->id, 5.0 / 6}};
  ASSERT_EQ(p.tabPositions.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(p.tabPositions[i].id, want[i].id) << i;
    EXPECT_NEAR(p.tabPositions[i].t, want[i].t, 1e-9) << i;
  }
}

TEST_F(LbJobImportTest, GroupsKeepTheirChildrenAndTakeTheirLayer) {
  const std::string body =
      "<Shape Type=\"Group\"><Children>" + lbRect(5, 4, 4, 10, 10) + lbRect(6, 4, 4, 20, 10) +
      "</Children></Shape><CutSetting type=\"Cut\"><index Value=\"5\"/></CutSetting>";
  ASSERT_TRUE(import(body));
  const std::vector<DocObject>& objs = app.document->objects;
  // The group comes in as one object with both children inside, which is why the status line
  // counts 1 vector but 2 layers: each child keeps the layer of its own index.
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]->kind, ObjKind::group);
  ASSERT_EQ(objs[0]->children.size(), 2u);
  EXPECT_EQ(objs[0]->layer, objs[0]->children[0]->layer) << "a group without paths of its own";
  EXPECT_EQ(app.status.message,
            "Imported 1 vectors on 2 layers from sign.lbrn2 (no laser tool in the Tool Database, so no toolpaths)");
}

TEST_F(LbJobImportTest, AnOperationThatCannotBeCalculatedIsReportedAndTheOthersAreMade) {
  addLaser();
  const LbCalculate failing = [this](AppContext& a, OpKindCode kind, const Operation& op,
                                     const std::vector<int32_t>& ids) -> std::vector<Toolpath> {
    // One failure comes before the layer that works and one after it, so the test shows that
    // neither stops the rest. Both throw the same text, and the status line is expected to give it
    // once, after the number of failures.
    if (op.name == "Score" || op.name == "Mark") throw ValueError("The tool's stepover must be a number above 0");
    return calculateImportedOperation(a, kind, op, ids);
  };
  const std::string body = lbRect(1, 10, 10, 60, 60) + lbRect(2, 10, 10, 90, 60) + lbRect(3, 10, 10, 120, 60) +
                           "<CutSetting type=\"Cut\"><index Value=\"1\"/><name Value=\"Score\"/></CutSetting>"
                           "<CutSetting type=\"Cut\"><index Value=\"2\"/><name Value=\"Cut\"/></CutSetting>"
                           "<CutSetting type=\"Cut\"><index Value=\"3\"/><name Value=\"Mark\"/></CutSetting>";
  ASSERT_TRUE(importLightBurnIntoJob(app, lbProjectText(body), "sign.lbrn2", {}, false, failing));
  EXPECT_EQ(app.status.message,
            "Imported 3 vectors on 3 layers and 1 laser toolpaths from sign.lbrn2; 2 laser operation(s) could not be "
            "calculated: The tool's stepover must be a number above 0");
  ASSERT_EQ(app.document->toolpaths.size(), 1u);
  EXPECT_EQ(app.document->toolpaths[0]->name, "Cut");
}

TEST_F(LbJobImportTest, NothingChangesForAWrongOrAnEmptyProject) {
  struct Case {
    std::string text, status;
  };
  const Case cases[] = {
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "Import failed: not a LightBurn project"},
      {lbProjectText("<CutSetting type=\"Cut\"><index Value=\"1\"/></CutSetting>"), "No vectors found in sign.lbrn2"},
      {lbProjectText("<Shape Type=\"Bitmap\" W=\"5\" H=\"5\" CutIndex=\"2\"/>"), "No vectors found in sign.lbrn2"},
  };
  // The cases share one document without a reset. That works because a refused import must leave
  // no object, no layer and no undo step behind, which is what each round checks.
  for (const Case& c : cases) {
    EXPECT_FALSE(importLightBurnIntoJob(app, c.text, "sign.lbrn2", {}, false)) << c.text;
    EXPECT_EQ(app.status.message, c.status) << c.text;
    EXPECT_TRUE(app.document->objects.empty());
    EXPECT_EQ(app.document->layers.size(), 1u) << "no layer is made for a shape that yields nothing";
    EXPECT_TRUE(app.document->undoStack.empty());
  }
}

TEST_F(LbJobImportTest, AtAPointTheShapesAreCentredThere) {
  // The rectangle lies at (500, 500), off the 300 x 200 sheet. With the flag set, its centre must
  // move to (40, 30) whatever its place in the project was.
  ASSERT_TRUE(importLightBurnIntoJob(app, lbProjectText(lbRect(1, 10, 4, 500, 500)), "pasted LightBurn shapes",
                                     {40, 30}, true));
  const Bounds b = objectBounds(*app.document->objects[0]);
  EXPECT_NEAR(0.5 * (b.minX + b.maxX), 40, 1e-9);
  EXPECT_NEAR(0.5 * (b.minY + b.maxY), 30, 1e-9);
  EXPECT_EQ(undoTopName(*app.document), "Import pasted LightBurn shapes");
}

}  // namespace
}  // namespace mirsel
