// Export Vectors: DXF read back by ezdxf, SVG parsed by xml.etree and drawn by rsvg-convert, and
// LightBurn projects parsed by xml.etree (data/export_oracle.py), with the laser settings the
// job's toolpaths give each layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/vectorexport.h"
#include "base/json.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "operations/laserparams.h"
#include "support/actions/project_support.h"
#include "support/testsupport.h"
#include "toolpaths/toolpath.h"

namespace mirsel {
namespace {

// A job of 100 x 80 mm with its origin in the middle, so that the stock's corner is at (-50, -40).
class VectorExportTest : public ActionsTest {
 protected:
  // The job is copied, edited and handed back through setJob rather than changed in place. The
  // laser's 80 power and 1200 mm/min are the figures the LightBurn tests below look for, so
  // changing either means changing those expectations too.
  VectorExportTest() {
    Job job = app.document->job;
    job.width = 100;
    job.height = 80;
    job.thickness = 6;
    job.origin = Origin::center;
    setJob(*app.document, job);
    laser = newTool("Diode", ToolKind::laser, 0.1);
    laser->power = 80;
    laser->feedRate = 1200;
    laser->feedUnits = FeedUnits::mmPerMin;
    laser->stepover = 0.08;
  }

  // A layer of 0 leaves the object on whatever layer addPathObject gave it. The returned handle
  // shares the document's object, so a test can select it later or use its id as a toolpath
  // source.
  DocObject add(const Path& p, const std::string& name, int32_t layer = 0) {
    DocObject o = addPathObject(*app.document, p, name);
    if (layer != 0) o->layer = layer;
    return o;
  }
  // The three paths of the plain drawing: a rectangle, a triangle and a single line.
  void addDrawing() {
    add(rectPath(-40, -30, 20, 10), "Rectangle");
    add(pathFromPoints({{0, 0}, {30, 0}, {15, 25}}, true), "Triangle");
    add(pathFromPoints({{-45, 35}, {45, 35}}, false), "Line");
  }
  // Stores the parameters as a JSON tree of the form {"op": ..., "p": {...}}, which is where the
  // exporter finds the operation and its settings. The sources are object ids, and it is through
  // them that a toolpath reaches the layer its settings go to. Toolpaths are appended, so the
  // order of calls becomes their order in the document.
  Toolpath addLaserToolpath(const std::string& name, const std::string& op, const Json& p,
                            std::vector<int32_t> sources) {
    Toolpath tp = newToolpath(name, op == "lasercut" ? "Laser Cut" : "Laser Fill", laser);
    tp->id = newId(*app.document);
    tp->params = std::make_shared<Json>(Json::object());
    (*tp->params)["op"] = op;
    (*tp->params)["p"] = p;
    tp->sourceIds = std::move(sources);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  // Runs the Python script on an exported file and parses what it prints. A failed run is reported
  // with EXPECT because gtest's ASSERT cannot be used in a function that returns a value; the
  // caller then gets an empty object.
  Json oracle(const std::string& mode, const std::string& file) {
    std::string out;
    const int rc = testsupport::runTool(
        {"/usr/bin/python3", testsupport::dataPath("export_oracle.py"), mode, file}, &out, nullptr);
    EXPECT_EQ(rc, 0) << out;
    return rc == 0 ? parseJson(out) : Json::object();
  }
  std::string file(const std::string& name) { return scratch.str(name); }

  Tool laser;
};

TEST_F(VectorExportTest, DxfKeepsJobCoordinatesOnLayerZero) {
  addDrawing();
  // The upper-case extension is deliberate: the format must be recognised whatever the case of the
  // letters.
  const std::string path = file("drawing.DXF");
  ASSERT_TRUE(exportVectors(app, path, false));
  EXPECT_EQ(app.status.message, "Exported 3 vectors");
  const Json read = oracle("dxf", path);
  const Json& entities = read["entities"];
  ASSERT_EQ(entities.size(), 3u);
  // Points in the job's own coordinates, with no shift to the stock corner, and entities in the
  // order addDrawing added them. The triangle and the rectangle list each corner once, without
  // repeating the first at the end.
  const std::vector<std::vector<std::vector<double>>> expected = {
      {{-40, -30}, {-20, -30}, {-20, -20}, {-40, -20}},
      {{0, 0}, {30, 0}, {15, 25}},
      {{-45, 35}, {45, 35}},
  };
  for (size_t i = 0; i < entities.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entities[i]["layer"], "0");
    const Json& points = entities[i]["points"];
    // Stops here if the counts differ, since the loop below indexes both lists by the same k.
    ASSERT_EQ(points.size(), expected[i].size());
    for (size_t k = 0; k < points.size(); ++k) {
      EXPECT_NEAR(points[k][0].get<double>(), expected[i][k][0], 1e-9);
      EXPECT_NEAR(points[k][1].get<double>(), expected[i][k][1], 1e-9);
    }
  }
}

TEST_F(VectorExportTest, SvgPutsTheStockCornerAtTheOriginOfAPageOfTheJobsSize) {
  addDrawing();
  const std::string path = file("drawing.svg");
  // Probes from the page's top left, millimetres: the rectangle's corners and the line's middle
  // where the drawing lies once the corner is the origin, and the page's empty middle.
  testsupport::writeFile(path + ".probes", "10 70\n30 60\n50 5\n80 60\n");
  ASSERT_TRUE(exportVectors(app, path, false));
  EXPECT_EQ(app.status.message, "Exported 3 vectors");
  // The script is given just the SVG's path, so the probe points have to be in the file beside it,
  // named path plus ".probes", before this call.
  const Json read = oracle("svg", path);
  EXPECT_EQ(read["width"], "100mm");
  EXPECT_EQ(read["height"], "80mm");
  EXPECT_EQ(read["viewBox"], "0 0 100 80");
  const Json& paths = read["paths"];
  ASSERT_EQ(paths.size(), 3u);
  // The rectangle's first vertex (-40, -30) is (10, 10) from the corner: y flipped on the page, 70.
  EXPECT_NEAR(paths[0][0].get<double>(), 10, 1e-9);
  EXPECT_NEAR(paths[0][1].get<double>(), 70, 1e-9);
  // The line starts at (-45, 35), which is (5, 75) from the stock corner; flipped on a page 80
  // high, that is (5, 5).
  EXPECT_NEAR(paths[2][0].get<double>(), 5, 1e-9);
  EXPECT_NEAR(paths[2][1].get<double>(), 5, 1e-9);
  // The drawn page has ten pixels to the millimetre: 100 x 80 mm gives 1000 x 800.
  EXPECT_EQ(read["pixels"], Json::parse("[1000, 800]"));
  const Json& probes = read["probes"];
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_LT(probes[0].get<int>(), 128);
  EXPECT_LT(probes[1].get<int>(), 128);
  EXPECT_LT(probes[2].get<int>(), 128);
  // The probe at (80, 60) is job point (30, -20), below the triangle and right of the rectangle,
  // so it must stay pure white. Without it, a page drawn dark all over would pass the three checks
  // above.
  EXPECT_EQ(probes[3].get<int>(), 255);
}

TEST_F(VectorExportTest, WhatIsExportedAndWhatIsNot) {
  struct Case {
    const char* what;
    bool selectFirst;
    // Passed to exportVectors as its flag; it narrows the export when something is selected and
    // has no effect otherwise.
    bool selectedOnly;
    const char* name;
    bool written;
    const char* status;
  };
  const Case cases[] = {
      {"the selection only", true, true, "a.dxf", true, "Exported 1 vectors"},
      {"the flag without a selection takes everything", false, true, "b.dxf", true, "Exported 2 vectors"},
      {"a selection without the flag", true, false, "c.dxf", true, "Exported 2 vectors"},
      {"an unknown format", false, false, "d.pdf", false, "Unsupported export format: .pdf"},
      {"upper case counts as the format", false, false, "e.PDF", false, "Unsupported export format: .pdf"},
      {"no extension", false, false, "f", false, "Unsupported export format: "},
  };
  const DocObject first = add(rectPath(0, 0, 5, 5), "First");
  add(rectPath(10, 0, 5, 5), "Second");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set for every row, because all rows share the same two objects and a selection would
    // otherwise carry over to the next.
    first->selected = c.selectFirst;
    const std::string path = file(c.name);
    EXPECT_EQ(exportVectors(app, path, c.selectedOnly), c.written);
    EXPECT_EQ(app.status.message, c.status);
    // Each row has a file name of its own, so a file written by an earlier row cannot be mistaken
    // for this one's.
    EXPECT_EQ(std::filesystem::exists(path), c.written);
  }
}

TEST_F(VectorExportTest, FailuresLeaveNoFile) {
  struct Case {
    const char* what;
    bool paths;
    // Looked at only when paths is true, as the unreadable toolpath needs the square for its
    // source.
    bool badParams;
    std::string path;
    const char* statusStart;
  };
  const Case cases[] = {
      {"nothing to export", false, false, "none.svg", "Nothing to export"},
      {"a picture has no vectors", false, false, "picture.dxf", "Nothing to export"},
      {"laser settings that do not read", true, true, "bad.lbrn2", "Export failed: "},
      {"a folder that is not there", true, false, "missing/folder/x.svg", "Export failed: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one document, so both lists are emptied; a square left from an earlier row
    // would give the picture row something to export.
    app.document->objects.clear();
    app.document->toolpaths.clear();
    if (std::string(c.what) == "a picture has no vectors") {
      auto picture = std::make_shared<DocObjectData>();
      picture->kind = ObjKind::bitmap;
      addObject(*app.document, picture);
    }
    if (c.paths) {
      const DocObject o = add(rectPath(0, 0, 10, 10), "Square");
      if (c.badParams) {
        // A pass count past 32 bits is refused by the parameters' reader.
        addLaserToolpath("Cut", "lasercut", Json::parse(R"({"passes": 12345678901})"), {o->id});
      }
    }
    const std::string path = file(c.path);
    EXPECT_FALSE(exportVectors(app, path, false));
    // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of
    // the message is left open because the reason varies.
    EXPECT_EQ(app.status.message.rfind(c.statusStart, 0), 0u) << app.status.message;
    if (std::string(c.statusStart) == "Export failed: ") {
      // A failure has to give a reason after the prefix, not just the prefix itself.
      EXPECT_GT(app.status.message.size(), std::string(c.statusStart).size());
    }
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

TEST_F(VectorExportTest, LightBurnTakesThirtyLayers) {
  DocumentData& doc = *app.document;
  // Two layers more than the thirty settings the file can hold, with one square on each.
  for (int i = 1; i <= 32; ++i) {
    const Layer layer = addLayer(doc, "L" + std::to_string(i));
    add(rectPath(i, i, 5, 5), "Square " + std::to_string(i), layer->id);
  }
  const std::string path = file("layers.lbrn2");
  ASSERT_TRUE(exportVectors(app, path, false));
  // Running out of settings loses no shapes: all 32 squares are still counted.
  EXPECT_EQ(app.status.message, "Exported 32 vectors");
  const Json read = oracle("lbrn2", path);
  const Json& settings = read["settings"];
  ASSERT_EQ(settings.size(), 30u);
  for (size_t i = 0; i < settings.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(settings[i]["index"], std::to_string(i));
    EXPECT_EQ(settings[i]["name"], "L" + std::to_string(i + 1));
    EXPECT_EQ(settings[i]["type"], "Cut");
    // No laser toolpath: every layer keeps its layer order, and the writer's values for speed and power.
    EXPECT_EQ(settings[i]["priority"], std::to_string(i));
    EXPECT_TRUE(settings[i]["speed"].is_null());
    EXPECT_TRUE(settings[i]["maxPower"].is_null());
  }
  std::vector<int> perIndex(30, 0);
  // at() throws if a shape refers to an index outside the thirty settings, so a stray index cannot
  // pass unnoticed.
  for (const Json& shape : read["shapes"]) perIndex.at(size_t(std::stoi(shape["cutIndex"].get<std::string>())))++;
  EXPECT_EQ(perIndex[0], 1);
  EXPECT_EQ(perIndex[28], 1);
  // Layers 30, 31 and 32 share the last index: its own square plus the two that no longer fit.
  EXPECT_EQ(perIndex[29], 3);
}

TEST_F(VectorExportTest, LightBurnLayersCarryTheirLaserToolpaths) {
  DocumentData& doc = *app.document;
  const Layer cutLayer = addLayer(doc, "Cuts");
  const Layer fillLayer = addLayer(doc, "Fills");
  const Layer plainLayer = addLayer(doc, "Plain");
  const Path square = rectPath(-10, -10, 20, 20);
  const DocObject cutSquare = add(square, "Square", cutLayer->id);
  const DocObject fillSquare = add(rectPath(20, 20, 10, 10), "Fill", fillLayer->id);
  const DocObject plain = add(rectPath(-45, -35, 5, 5), "Plain", plainLayer->id);

  LaserFillParams fill = initLaserFillParams();
  fill.eachShape = true;
  // The fill is added before the cuts although its layer comes second, so that toolpath order and
  // layer order give different priorities.
  addLaserToolpath("Fill", "laserfill", laserFillToJson(fill), {fillSquare->id});
  LaserCutParams cut = initLaserCutParams();
  cut.tabs = true;
  cut.manualTabs = true;
  // Each tab pairs an object's id with a position in turns round its outline. The whole turns drop
  // out, so 1.5 lands where 0.5 would.
  cut.tabPositions = {{cutSquare->id, 0.25}, {cutSquare->id, 1.5}};
  cut.allowReverse = true;
  cut.removeOverlaps = true;
  cut.overlapDist = 0.5;
  addLaserToolpath("Cut 1", "lasercut", laserCutToJson(cut), {cutSquare->id});
  LaserCutParams second = initLaserCutParams();
  second.passes = 3;
  // A second cut of the same square: the layer keeps the first cut's settings and this one becomes
  // its sub-layer.
  addLaserToolpath("Cut 2", "lasercut", laserCutToJson(second), {cutSquare->id});
  // A milling toolpath on the plain layer does not make it a laser layer.
  Toolpath profile = newToolpath("Profile", "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
  // The parameters claim to be a laser cut on purpose, so it has to be the tool's kind that rules
  // the toolpath out.
  profile->params = std::make_shared<Json>(Json::parse(R"({"op": "lasercut", "p": {}})"));
  profile->sourceIds = {plain->id};
  doc.toolpaths.push_back(profile);

  const std::string path = file("lasers.lbrn2");
  ASSERT_TRUE(exportVectors(app, path, false));
  const Json read = oracle("lbrn2", path);
  const Json& settings = read["settings"];
  ASSERT_EQ(settings.size(), 3u);
  struct Expected {
    const char* name;
    const char* type;
    const char* priority;  // the order of the toolpaths that set the layers up; laser-less last
    size_t subLayers;
  };
  const Expected expected[] = {{"Cuts", "Cut", "1", 1}, {"Fills", "Scan", "0", 0}, {"Plain", "Cut", "2", 0}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(settings[i]["name"], expected[i].name);
    EXPECT_EQ(settings[i]["type"], expected[i].type);
    EXPECT_EQ(settings[i]["priority"], expected[i].priority);
    EXPECT_EQ(settings[i]["subLayers"].size(), expected[i].subLayers);
  }
  // The tool's 1200 mm/min is 20 mm/s in the file.
  EXPECT_EQ(settings[0]["speed"], "20");
  EXPECT_EQ(settings[0]["maxPower"], "80");
  EXPECT_EQ(settings[0]["tabsEnabled"], "1");
  EXPECT_EQ(settings[0]["subLayers"][0]["type"], "Cut");
  EXPECT_EQ(settings[0]["subLayers"][0]["speed"], "20");
  // This is what the fill's eachShape turns into in the file.
  EXPECT_EQ(settings[1]["scanOpt"], "individual");
  EXPECT_TRUE(settings[2]["speed"].is_null());
  // The optimisation settings come from the first Laser Cut.
  EXPECT_EQ(read["prefs"]["Optimize_AllowReverse"], "1");
  EXPECT_EQ(read["prefs"]["Optimize_RemoveOverlaps"], "1");
  EXPECT_EQ(read["prefs"]["Optimize_OverlapDist"], "0.5");

  // The manual tabs: a quarter of the way round the square is its second corner, one and a half
  // times round its third, in stock-corner coordinates.
  const Json* cutShape = nullptr;
  for (const Json& shape : read["shapes"])
    if (shape["cutIndex"] == "0") cutShape = &shape;
  ASSERT_NE(cutShape, nullptr);
  const Json& tabs = (*cutShape)["tabs"];
  ASSERT_EQ(tabs.size(), 2u);
  // The square's outline is 80 mm long. A position of 0.25 is 20 mm along, at verts[1], and 1.5
  // comes down to 40 mm, at verts[2].
  const Vec2 corners[] = {square.verts[1].p, square.verts[2].p};
  for (size_t k = 0; k < 2; ++k) {
    // Adding 50 and 40, half the job's width and height, moves the origin from the middle of the
    // stock to its corner.
    EXPECT_NEAR(tabs[k][0].get<double>(), corners[k].x + 50, 1e-6);
    EXPECT_NEAR(tabs[k][1].get<double>(), corners[k].y + 40, 1e-6);
  }
}

TEST_F(VectorExportTest, LaserSettingsOfOneToolpath) {
  LaserFillParams rings = initLaserFillParams();
  rings.pattern = LaserFillPattern::rings;
  LaserFillParams outlined = initLaserFillParams();
  outlined.outline = true;
  outlined.angle = 45;
  outlined.minPower = 12;
  const DocObject o = add(rectPath(0, 0, 5, 5), "Square");
  struct Case {
    const char* what;
    const char* op;
    Json p;
    bool enabled;
    // Whether laserCutSetting takes the toolpath at all; when it is false the expected kind is not
    // compared.
    bool filled;
    LbCutKind kind;
  };
  const Case cases[] = {
      {"laser cut", "lasercut", laserCutToJson(initLaserCutParams()), true, true, LbCutKind::cut},
      {"offset fill", "laserfill", laserFillToJson(rings), true, true, LbCutKind::offset},
      {"scan and cut", "laserfill", laserFillToJson(outlined), false, true, LbCutKind::scanCut},
      {"a laser picture is not a layer setting", "laserpicture", Json::object(), true, false, LbCutKind::cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Toolpath tp = addLaserToolpath(c.what, c.op, c.p, {o->id});
    tp->enabled = c.enabled;
    LbCutSetting s;
    s.name = "untouched";
    // Starts as true so that the disabled toolpath shows the flag really being cleared, not merely
    // left at false.
    s.doOutput = true;
    ASSERT_EQ(laserCutSetting(*tp, s), c.filled);
    EXPECT_EQ(s.name, "untouched");
    if (!c.filled) continue;
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.doOutput, c.enabled);
    // Here the speed is still the tool's own 1200 mm/min; the 20 mm/s of the previous test appears
    // in the written file.
    EXPECT_EQ(s.speed, 1200);
    EXPECT_EQ(s.maxPower, 80);
  }
}

}  // namespace
}  // namespace mirsel
