// The Import 3D Model form driven as a person would: rows found by their labels, clicks and typed
// text, and the loader's reports either made up for a case or made by the real calculation worker
// from binary STL boxes that python3's struct writes and admesh accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/calcworker.h"
#include "actions/collect.h"
#include "actions/importmodel.h"
#include "actions/importpreview.h"
#include "actions/importstate.h"
#include "actions/lifecycle.h"
#include "actions/modelimport.h"
#include "actions/modelplanes.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/sheets.h"
#include "panels/importmodelform.h"
#include "panels_fixture.h"
#include "state/settingsseams.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

constexpr double kImportFormNaN = std::numeric_limits<double>::quiet_NaN();

// The box of the solid quads drawn in a colour inside the rectangle.
struct ImportFormRows {
  // The box starts inside out, so the first matching vertex sets all four sides. A colour that is
  // not drawn keeps top at 1e9 and bottom at -1e9, which fails a comparison with a real row.
  double top = 1e9, bottom = -1e9, left = 1e9, right = -1e9;
};
std::vector<ImportFormRows> importFormColourRows(const Canvas& canvas, const Rect& r, const std::vector<Color>& colours) {
  // Cuts the fraction off instead of rounding: 0.5 gives 127, not 128. The colour test below is
  // exact, so this has to agree with the way the canvas stores vertex colours.
  auto byte = [](float f) { return uint8_t(f * 255.0f); };
  std::vector<ImportFormRows> out;
  for (const Color& c : colours) {
    ImportFormRows b;
    // Only x is held to the rectangle. Vertices above or below it still count, so a quad drawn
    // outside the plot's rows shows up in top or bottom. Alpha has to match too.
    for (const CanvasVertex& v : canvas.vertices)
      if (v.q[2] == float(DrawMode::solid) && v.r == byte(c.r) && v.g == byte(c.g) && v.b == byte(c.b) && v.a == byte(c.a) &&
          v.x >= r.x && v.x <= r.x + r.w) {
        b.top = std::min(b.top, double(v.y));
        b.bottom = std::max(b.bottom, double(v.y));
        b.left = std::min(b.left, double(v.x));
        b.right = std::max(b.right, double(v.x));
      }
    out.push_back(b);
  }
  return out;
}

// Holds the stock, the open form and the two ways a report reaches it. Without withWorker a case
// writes actionsOf(app).importInfo itself through fakeReport; with it each frame runs the model
// steps and the calculation worker loads a real file. Either way a case acts through frame, click
// and typeInto and then reads `shown` or st().
class ImportModelFormTest : public PanelsTest {
 protected:
  ImportModelFormTest() {
    // The worker's state is reached without an app, so it can outlive a test. Stopping it and
    // putting the default hooks back gives each case the same start.
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
    setStock(300, 200, 18, false);
    app.formKind = FormKind::importMesh;
    // The model steps come before the form, so a report collected in a frame is drawn in that same
    // frame. The form is drawn only while its kind is set, so after Close or Import the next frame
    // has none of its rows.
    draw = [this] {
      if (withWorker) modelSteps();
      if (app.formKind == FormKind::importMesh) importModelForm(app);
    };
  }
  ~ImportModelFormTest() override {
    stopCalcWorker();
    calcWorkerState().hooks = defaultCalcWorkerHooks();
    // A case may have put in a chooseFile that captures its own local variables by reference; it
    // must not outlive that case.
    resetSettingsSeams();
  }

  void setStock(double width, double height, double thickness, bool doubleSided) {
    Job job = app.document->job;
    job.width = width;
    job.height = height;
    job.thickness = thickness;
    job.doubleSided = doubleSided;
    job.resolution = Resolution::low;
    setJob(*app.document, job);
    syncReliefToStock(app);
  }

  // The project commands' model steps of a frame, in the frame's order.
  void modelSteps() {
    importPreviewFrameSteps(app);
    updateActiveModel(app);
    collectBackgroundResults(app, 0);
    updateModelImport(app);
  }
  // Frames until the load the form's settings ask for has been collected and drawn.
  void framesUntilLoaded() {
    // The first frame lets the model steps ask for the load, so withWorker has to be set: without
    // it the frames run no model steps.
    frame();
    while (actionsOf(app).modelImporting) {
      while (!calcWorkerState().modelDone.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
      frame();
    }
    frame();
  }

  // Binary STL boxes from python3's struct, each read back by admesh as a clean closed box.
  std::string writeBox(const std::string& name, Vec3 lo, Vec3 hi) {
    const std::string file = scratch.str(name);
    // The question names one model with one box, given as its low and high corner. The answers
    // come back under the model's index, hence the "0." in each key.
    Json q = Json::object();
    Json box = Json::array({Json::array({Json::array({lo.x, lo.y, lo.z}), Json::array({hi.x, hi.y, hi.z})})});
    q["models"] = Json::array({Json::object({{"file", file}, {"boxes", box}})});
    const auto a =
        testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/actions/data/stl_fixtures.py", "write", jsonText(q), "stl");
    EXPECT_EQ(a.at("0.facets"), 12);
    EXPECT_EQ(a.at("0.disconnected"), 0);
    EXPECT_EQ(a.at("0.reversed"), 0);
    EXPECT_NEAR(a.at("0.maxx") - a.at("0.minx"), hi.x - lo.x, 1e-4);
    return file;
  }

  // A report of the present settings as the loader would send it: a model w x d x h mm whose slice
  // plane stands `under` above its bottom, solid over the middle columns, at half size unscaled.
  void fakeReport(double w, double d, double h, double under) {
    ModelImportInfo& i = actionsOf(app).importInfo;
    i = ModelImportInfo();
    // The key is built from the settings at this moment. Set the path, orientation and stock
    // first, and call this again after changing them, or the form may take the report for an old
    // one.
    i.key = modelImportKey(app, st().importPath);
    i.footprint = {w, d};
    i.height = h;
    // The unscaled size differs from the scaled one, so a button that used the wrong pair would
    // show: for w = 80 Original size has to give 40.
    i.extent = {w / 2, d / 2};
    i.meshHeight = h / 2;
    i.sliceDepth = under;
    i.triangleCount = 12;
    // NaN marks a column with no model over it. Only columns 20 to 99 get a top and a bottom, so
    // 20 at each end stay empty and the drawn model is narrower than its footprint.
    i.profileTop.fill(float(kImportFormNaN));
    i.profileBottom.fill(float(kImportFormNaN));
    for (size_t c = 20; c < 100; ++c) {
      i.profileTop[c] = float(h);
      i.profileBottom[c] = 0;
    }
  }

  // A length as the form writes it, in the job's units.
  std::string len(double mm) { return formatJobLength(app.document->job, mm, 2); }
  bool showsStart(const std::string& prefix) const {
    for (const auto& [label, r] : shown)
      if (label.rfind(prefix, 0) == 0) return true;
    return false;
  }
  std::string shownStarting(const std::string& prefix) const {
    for (const auto& [label, r] : shown)
      if (label.rfind(prefix, 0) == 0) return label;
    return {};
  }

  ModelImportState& st() { return modelImportOf(app); }
  bool withWorker = false;
};

TEST_F(ImportModelFormTest, WithoutAFileOnlyTheFileRowsAndCloseShowAndNothingLoads) {
  // The model steps run here, so the empty lastRequestedKey shows that an empty path asks for no
  // load, not just that nothing was there to ask.
  withWorker = true;
  std::vector<std::string> asked;
  settingsSeams().chooseFile = [&asked](AppContext&, FilePurpose purpose, const std::vector<std::string>& filters,
                                        const std::string&, const std::string& title) {
    asked.push_back(std::to_string(int(purpose)) + " " + title);
    for (const std::string& f : filters) asked.back() += " " + f;
  };
  frame();
  frame();
  for (const char* row : {"Import 3D Model", "File: (none)", "Choose file...", "Facing up", "Turn", "Width (X)", "Close",
                          "This first model sets the zero plane that every model stands on."})
    EXPECT_TRUE(shown.count(row)) << row;
  for (const char* row : {"Original size", "Fit inside stock", "Slice at", "Import", "Reading the model...",
                          "Both sides", "Section diagram"})
    EXPECT_FALSE(shown.count(row)) << row;
  EXPECT_FALSE(showsStart("Size: "));
  EXPECT_FALSE(showsStart("Plane depth: "));
  EXPECT_FALSE(actionsOf(app).modelImporting);
  EXPECT_TRUE(st().lastRequestedKey.empty());
  click("Choose file...");
  EXPECT_EQ(asked, std::vector<std::string>{"4 Import 3D Model .stl .obj .mirselclip"});
  click("Close");
  EXPECT_EQ(app.formKind, FormKind::none);
}

TEST_F(ImportModelFormTest, AChosenFileStartsWithTheSliceOfItsSidesAndForgetsTheLastFit) {
  struct Case {
    const char* name;
    bool doubleSided, thisSideOnly;
    double slice;
  };
  // Only a two-sided job cut from both sides starts at 50; the one-sided job and the choice of
  // this side start at 0, which keeps the whole model above the plane.
  const std::vector<Case> table = {
      {"one-sided job", false, false, 0},
      {"two-sided job, both sides", true, false, 50},
      {"two-sided job, this side only", true, true, 0},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    setStock(300, 200, 18, c.doubleSided);
    st().importThisSideOnly = c.thisSideOnly;
    st().importSlice = 17;
    st().placedPath = "/models/old.stl";
    st().placed = true;
    st().importPlaneDepth = 4;
    chooseImportModelFile(app, "/models/new.stl");
    EXPECT_EQ(st().importPath, "/models/new.stl");
    EXPECT_EQ(st().importSlice, c.slice);
    EXPECT_TRUE(st().placedPath.empty());
    EXPECT_FALSE(st().placed);
    EXPECT_EQ(st().importPlaneDepth, 0);
    frame();
    EXPECT_TRUE(shown.count("File: new.stl"));
    EXPECT_EQ(shown.count("Both sides") != 0, c.doubleSided);
  }
}

TEST_F(ImportModelFormTest, AReportCountsOnlyForItsOwnFileAndOrientation) {
  ModelImportInfo info;
  // The path "/m/a.stl" is also the start of this key, so comparing the starts of strings is not
  // enough: the path has to be followed by the key's bar.
  info.key = "/m/a.stl.bak|Top|0|0";
  EXPECT_FALSE(importReportIsFor(info, "/m/a.stl"));
  EXPECT_TRUE(importReportIsFor(info, "/m/a.stl.bak"));
  EXPECT_FALSE(importReportIsFor(info, ""));
  // After the path come the side up and the turns; the fields behind them do not stop a report
  // from counting for this orientation.
  info.key = "/m/a.stl|Front|1|50|false";
  EXPECT_TRUE(importReportInOrientation(info, "/m/a.stl", UpAxis::front, 1));
  EXPECT_FALSE(importReportInOrientation(info, "/m/a.stl", UpAxis::top, 1));
  EXPECT_FALSE(importReportInOrientation(info, "/m/a.stl", UpAxis::front, 2));

  // A report for another file is the form's "no info": the rows wait for the file's own.
  st().importPath = "/m/a.stl";
  fakeReport(80, 40, 20, 0);
  // "/m/a.stl" is 8 characters long, so substr(8) keeps everything from the first bar on and only
  // the path changes.
  actionsOf(app).importInfo.key = "/m/a.stl.bak" + actionsOf(app).importInfo.key.substr(8);
  frame();
  EXPECT_TRUE(shown.count("Reading the model..."));
  EXPECT_FALSE(showsStart("Size: "));
}

TEST_F(ImportModelFormTest, SizingButtonsWaitForAReportInThePresentOrientation) {
  st().importPath = "/m/a.stl";
  fakeReport(80, 40, 20, 0);
  frame();
  EXPECT_EQ(shownStarting("Size: "), "Size: " + len(80) + " x " + len(40) + " x " + len(20));
  // A turn or another side up: the old report no longer says how big the model is this way.
  for (int32_t c : {0, 1}) {
    st().importUp = c == 0 ? UpAxis::front : UpAxis::top;
    st().importTurns = c == 0 ? 0 : 2;
    st().importWidth = 33;
    click("Original size");
    click("Fit inside stock");
    EXPECT_EQ(st().importWidth, 33);
    EXPECT_FALSE(st().placed);
  }
  fakeReport(80, 40, 20, 0);
  st().lastRequestedKey = "asked";
  click("Original size");
  EXPECT_EQ(st().importWidth, 40);
  EXPECT_TRUE(st().lastRequestedKey.empty());
  // No new report is needed between the two clicks: the width has changed from 33 to 40, but only
  // the path, side up and turns count here.
  click("Fit inside stock");
  // The three limits are 300 / 40 = 7.5, 200 / 20 = 10 and 18 / 10 = 1.8; the smallest gives 40 x
  // 1.8 = 72.
  EXPECT_NEAR(st().importWidth, 72, 1e-9);  // 40 x 20 x 10 unscaled: the 18 mm thickness is the limit
  EXPECT_TRUE(st().placed);
  EXPECT_EQ(st().placedPath, "/m/a.stl");
  EXPECT_EQ(st().placedPos, (Vec2{150, 100}));
  EXPECT_FALSE(st().importPlaceByHand);
}

TEST_F(ImportModelFormTest, FitInsideStockMatchesTheOracle) {
  struct Case {
    const char* name;
    double jw, jh, t;
    Vec3 base;
    bool both;
    double slice;
  };
  // Stock divided by model in x, y and z shows which limit binds: the first row has 7.5, 10 and
  // 18, the second 7.5, 2.5 and 18, the third 7.5, 10 and 0.6. The last three have a slice above
  // the top, no height and no width, where a plain ratio would be negative or divide by zero.
  const std::vector<Case> table = {
      {"width-bound", 300, 200, 18, {40, 20, 1}, false, 0},
      {"depth-bound", 300, 100, 18, {40, 40, 1}, false, 0},
      {"thickness-bound", 300, 200, 18, {40, 20, 30}, false, 0},
      {"half kept on one side", 300, 200, 18, {10, 10, 10}, false, 50},
      {"both sides keep the whole", 300, 200, 18, {10, 10, 10}, true, 50},
      {"slice past the top", 300, 200, 18, {10, 10, 10}, false, 150},
      {"flat model", 300, 200, 18, {40, 20, 0}, false, 0},
      {"no width", 300, 200, 18, {0, 20, 5}, false, 0},
  };
  std::string question;
  for (const Case& c : table) {
    std::string name = c.name;
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    question += name + " " + std::to_string(c.jw) + " " + std::to_string(c.jh) + " " + std::to_string(c.t) + " " +
                std::to_string(c.base.x) + " " + std::to_string(c.base.y) + " " + std::to_string(c.base.z) + " " +
                (c.both ? "1" : "0") + " " + std::to_string(c.slice) + "\n";
  }
  const auto answers = testsupport::askOracle(MIRSEL_TEST_DATA "/import_fit.py", "fit", question, "fit");
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    for (char& ch : name)
      if (ch == ' ') ch = '_';
    EXPECT_NEAR(importFitWidth(c.jw, c.jh, c.t, c.base, c.both, c.slice), answers.at(name + ".width"), 1e-9);
  }
  // Sliced at half height on one side only, the model may stand twice the material's thickness.
  EXPECT_NEAR(answers.at("half_kept_on_one_side.height"), 36, 1e-9);
  EXPECT_NEAR(answers.at("both_sides_keep_the_whole.height"), 18, 1e-9);
}

TEST_F(ImportModelFormTest, SwitchingSidesMovesOnlyTheSliceThatBelongedToTheOtherChoice) {
  setStock(300, 200, 18, true);
  struct Case {
    const char* name;
    bool fromThisSideOnly;
    double slice, after;
  };
  // 50 is the start value for both sides and 0 the one for this side only. Only these move with
  // the switch; 30 and 20 belong to neither choice and stay.
  const std::vector<Case> table = {
      {"both at 50 to this side", false, 50, 0},
      {"this side at 0 to both", true, 0, 50},
      {"both at 30 to this side", false, 30, 30},
      {"this side at 20 to both", true, 20, 20},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    st().importThisSideOnly = c.fromThisSideOnly;
    st().importSlice = c.slice;
    frame();
    click(c.fromThisSideOnly ? "Both sides" : "This side only");
    EXPECT_EQ(st().importThisSideOnly, !c.fromThisSideOnly);
    EXPECT_EQ(st().importSlice, c.after);
  }
}

TEST_F(ImportModelFormTest, SliceAtTheModelsHeightIsZeroPercentUnderTheWholeModel) {
  st().importPath = "/m/a.stl";
  st().importSlice = 50;
  fakeReport(80, 40, 20, 10);
  frame();
  EXPECT_TRUE(shown.count("The plane is " + len(10) + " below the model's top; what is under it is left out."));
  // The row takes a depth under the top, while the state holds a percentage from the bottom: 100 x
  // (1 - depth / height). A depth of 20 gives 0, and the 5 typed further down gives 75.
  typeInto("Slice at", "20");
  EXPECT_NEAR(st().importSlice, 0, 1e-9);
  fakeReport(80, 40, 20, 0);
  frame();
  EXPECT_TRUE(shown.count("The plane is " + len(20) + " below the model's top, under the whole model."));
  typeInto("Slice at", "5");
  EXPECT_NEAR(st().importSlice, 75, 1e-9);
  // In a two-sided job the rest is cut from the other side.
  setStock(300, 200, 18, true);
  fakeReport(80, 40, 20, 15);
  frame();
  EXPECT_TRUE(
      shown.count("The plane is " + len(5) + " below the model's top; what is under it is cut from the other side."));
  EXPECT_TRUE(shownStarting("Plane depth: ").ends_with(", the model centred in the material"));
}

TEST_F(ImportModelFormTest, PlacingThePlaneByHandFillsTheAutomaticDepthOnceAndKeepsATypedOne) {
  st().importPath = "/m/a.stl";
  fakeReport(80, 40, 20, 0);
  frame();
  const double automatic = defaultImportLevel(app, actionsOf(app).importInfo);
  EXPECT_TRUE(shown.count("Plane depth: " + formatJobLength(app.document->job, automatic, 2)));
  // With the automatic depth there is only a text row. The editable row, whose label ends without
  // a colon and a number, comes with placing by hand.
  EXPECT_FALSE(shown.count("Plane depth"));
  click("Place the plane myself");
  EXPECT_TRUE(st().importPlaceByHand);
  EXPECT_EQ(st().importPlaneDepth, automatic);
  EXPECT_TRUE(shown.count("Plane depth"));
  typeInto("Plane depth", "7.5");
  EXPECT_EQ(st().importPlaneDepth, 7.5);
  click("Place the plane myself");
  click("Place the plane myself");
  EXPECT_EQ(st().importPlaneDepth, 7.5);
  EXPECT_TRUE(shown.count("This first model sets the zero plane that every model stands on."));
}

TEST_F(ImportModelFormTest, EveryNumberRowRefusesBadTextAndClampsToItsRange) {
  st().importPath = "/m/a.stl";
  fakeReport(80, 40, 20, 0);
  st().importPlaceByHand = true;
  st().importPlaneDepth = 3;
  frame();
  expectNumberRowRefusesAndClamps("Width (X)", [this] { return st().importWidth; }, 0, 100000);
  // The check before this typed other values into the form, so the report is made again to match
  // the present settings.
  fakeReport(80, 40, 20, 0);
  expectNumberRowRefusesAndClamps("Plane depth", [this] { return st().importPlaneDepth; }, -1000, 1000);
  fakeReport(80, 40, 20, 0);
  // "Slice at" is a depth below the top from 0 (slice 100 %) to the model's height (slice 0 %).
  expectNumberRowRefusesAndClamps("Slice at", [this] { return 20 * (1 - st().importSlice / 100); }, 0, 20);
}

TEST_F(ImportModelFormTest, SectionScalesMapHeightsRowsAndColumns) {
  // The plot leaves 70 at the left, 10 at the top and right and 20 at the bottom: 10 + 70 = 80,
  // 300 - 80 = 220, 130 - 30 = 100.
  const Rect plot = importSectionPlot({10, 20, 300, 130}, 1);
  EXPECT_EQ(plot.x, 80);
  EXPECT_EQ(plot.y, 30);
  EXPECT_EQ(plot.w, 220);
  EXPECT_EQ(plot.h, 100);
  // A 30 mm model, slice 10 mm up, plane 12 mm down in 18 mm stock, the kept part stretched 1.5 times.
  const ImportSectionScale s = importSectionScale(10, 12, 1.5, 18, 30, plot);
  // Height above the slice is stretched, then set down by the plane's depth: (30 - 10) x 1.5 - 12
  // = 18 above the surface. Under the slice nothing is stretched, so the bottom is at 0 - 10 - 12
  // = -22.
  EXPECT_DOUBLE_EQ(importSectionZ(s, 30), 20 * 1.5 - 12);
  EXPECT_DOUBLE_EQ(importSectionZ(s, 10), -12);
  EXPECT_DOUBLE_EQ(importSectionZ(s, 0), -22);
  EXPECT_DOUBLE_EQ(s.zLow, -22);
  // The 18 here is the kept part's top above the surface, not the thickness, which happens to be
  // equal. The low end is the deeper of -18 and -22.
  EXPECT_DOUBLE_EQ(s.zRange, 18 + 22);
  EXPECT_DOUBLE_EQ(importSectionRow(s, s.zLow), 130);
  EXPECT_DOUBLE_EQ(importSectionRow(s, 18), 30);
  EXPECT_DOUBLE_EQ(importSectionRow(s, 0), 130 - 22.0 / 40 * 100);
  // A model inside the material: the material's bottom is the lowest z, and the top of the plot is
  // the material's top.
  const ImportSectionScale inside = importSectionScale(0, 5, 1, 18, 4, plot);
  EXPECT_DOUBLE_EQ(inside.zLow, -18);
  EXPECT_DOUBLE_EQ(inside.zRange, 18);
  const ImportSectionScale none = importSectionScale(kImportFormNaN, 5, 1, 18, kImportFormNaN, plot);
  EXPECT_DOUBLE_EQ(none.zLow, -18);
  EXPECT_DOUBLE_EQ(none.zRange, 18);
  // No thickness and no height would leave a range of 0; the small floor keeps importSectionRow
  // from dividing by it.
  const ImportSectionScale flat = importSectionScale(0, 0, 1, 0, 0, plot);
  EXPECT_DOUBLE_EQ(flat.zRange, 1e-6);
  EXPECT_EQ(importSectionExtent(300, 120), 300);
  EXPECT_EQ(importSectionExtent(300, 450), 450);
  EXPECT_EQ(importSectionExtent(300, kImportFormNaN), 300);
  EXPECT_DOUBLE_EQ(importSectionColumnWidth(150, 300, 240, 120), 1);
  EXPECT_EQ(importSectionColumnWidth(150, 0, 240, 120), 0);
}

TEST_F(ImportModelFormTest, SectionBandsColourEachPartOfAColumn) {
  const Rect plot{0, 0, 100, 100};
  struct Band {
    double lo, hi;
    Color colour;
  };
  struct Case {
    const char* name;
    double under, plane, thickness, top, bottom;
    bool both;
    std::vector<Band> bands;
  };
  // The slice and the plane's depth place a column: z = height - under - plane. In the first row
  // 15 - 5 - 12 = -2 and 0 - 5 - 12 = -17, parted at the plane, -12. A kept part is parted again
  // at the surface, 0, and what is under the plane at the material's bottom, -18. Below that
  // bottom a one-sided column is red only if it also has a kept part; the row that is all under
  // the slice stays in the left-out colour down to -30.
  const std::vector<Case> table = {
      {"inside, one side, left out under the plane", 5, 12, 18, 15, 0, false,
       {{-12, -2, kImportKeptColour}, {-17, -12, kImportLeftOutColour}}},
      {"inside, both sides", 5, 12, 18, 15, 0, true,
       {{-12, -2, kImportKeptColour}, {-17, -12, kImportOtherSideColour}}},
      {"standing out of the top", 0, 4, 18, 10, 0, false, {{-4, 0, kImportKeptColour}, {0, 6, kImportOutsideColour}}},
      {"through the bottom, both sides", 20, 10, 18, 25, 0, true,
       {{-10, -5, kImportKeptColour}, {-18, -10, kImportOtherSideColour}, {-30, -18, kImportOutsideColour}}},
      {"through the bottom under a kept part, one side", 20, 10, 18, 25, 0, false,
       {{-10, -5, kImportKeptColour}, {-18, -10, kImportLeftOutColour}, {-30, -18, kImportOutsideColour}}},
      {"through the bottom, all under the slice, one side", 20, 10, 18, 15, 0, false,
       {{-18, -15, kImportLeftOutColour}, {-30, -18, kImportLeftOutColour}}},
      {"empty column", 0, 4, 18, kImportFormNaN, 0, false, {}},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    const ImportSectionScale s = importSectionScale(c.under, c.plane, 1, c.thickness, c.top, plot);
    const std::vector<ImportSectionBand> got = importSectionBands(s, c.top, c.bottom, c.both);
    ASSERT_EQ(got.size(), c.bands.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].zLow, c.bands[i].lo) << i;
      EXPECT_DOUBLE_EQ(got[i].zHigh, c.bands[i].hi) << i;
      EXPECT_EQ(got[i].colour, c.bands[i].colour) << i;
    }
  }
}

TEST_F(ImportModelFormTest, AModelThroughTheBottomIsDrawnRedAndWarnedAbout) {
  setStock(300, 200, 18, true);
  st().importPath = "/m/a.stl";
  st().importSlice = 50;
  st().importPlaceByHand = true;
  st().importPlaneDepth = 14;
  // 30 mm tall, slice 16 mm up: the kept 14 mm reach the top from the plane, the 16 mm under it
  // reach 30 mm down through 18 mm of material.
  fakeReport(150, 40, 30, 16);
  frame();
  ASSERT_TRUE(shown.count("Section diagram"));
  EXPECT_TRUE(shown.count("Part of the model is outside the material (red): it will not be carved. Make it smaller "
                          "or move the plane."));
  const Rect r = shown.at("Section diagram");
  const ImportSectionScale s = importSectionScale(16, 14, 1, 18, 30, importSectionPlot(r, 1));
  const std::vector<ImportFormRows> found = importFormColourRows(
      *canvas, r, {kImportKeptColour, kImportOtherSideColour, kImportOutsideColour, kImportMaterialFill});
  // Each pair is the upper row and then the lower one, in the order of the colours above. Rows
  // grow downwards, so the higher z comes first.
  const std::vector<std::pair<double, double>> expected = {
      {importSectionRow(s, 0), importSectionRow(s, -14)},
      {importSectionRow(s, -14), importSectionRow(s, -18)},
      {importSectionRow(s, -18), importSectionRow(s, -30)},
      {importSectionRow(s, 0), importSectionRow(s, -18)},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(found[i].top, expected[i].first, 0.01);
    EXPECT_NEAR(found[i].bottom, expected[i].second, 0.01);
  }
  // The model is 150 of the job's 300 mm: its columns span the middle half of the plot, 80 of the
  // 120 columns filled.
  const Rect plot = importSectionPlot(r, 1);
  const double colW = importSectionColumnWidth(150, 300, plot.w, kProfileColumns);
  EXPECT_NEAR(found[2].left, plot.x + plot.w / 4 + 20 * colW, 0.01);
  // Column 99 is the last filled one and ends at 100 widths; its quad reaches half a pixel
  // further.
  EXPECT_NEAR(found[2].right, plot.x + plot.w / 4 + 100 * colW + 0.5, 0.01);

  // A model inside the material raises no warning.
  st().importPlaneDepth = 12;
  // The top is at 10 - 3 - 12 = -5 and the bottom at 0 - 3 - 12 = -15, both within the 18 mm of
  // material.
  fakeReport(150, 40, 10, 3);
  frame();
  EXPECT_FALSE(showsStart("Part of the model is outside the material"));
}

TEST_F(ImportModelFormTest, ARealModelComesInAtItsDefaultWidthAndImportsUnderOneStep) {
  withWorker = true;
  const std::string file = writeBox("block.stl", {0, 0, 0}, {40, 20, 10});
  chooseImportModelFile(app, file);
  framesUntilLoaded();
  const ModelImportInfo& info = actionsOf(app).importInfo;
  ASSERT_TRUE(info.error.empty()) << info.error;
  // Width 0: 0.8 of the stock's shorter side.
  EXPECT_NEAR(info.footprint.x, 0.8 * 200, 1e-6);
  // The box is 40 x 20 x 10, so at 160 wide it is 80 deep and 40 high.
  EXPECT_NEAR(info.footprint.y, 0.8 * 200 / 2, 1e-6);
  EXPECT_NEAR(info.height, 0.8 * 200 / 4, 1e-6);
  EXPECT_TRUE(showsStart("Size: "));
  ASSERT_TRUE(shown.count("Import"));
  EXPECT_TRUE(shown.count("Section diagram"));
  click("Import");
  EXPECT_EQ(app.formKind, FormKind::none);
  ASSERT_EQ(actionsOf(app).modelUndo.size(), 1u);
  EXPECT_EQ(actionsOf(app).modelUndo.back().name, "Import model");
  EXPECT_EQ(app.status.message, "Imported block.stl (12 triangles)");

  // The next model stands on the plane the first one set.
  app.formKind = FormKind::importMesh;
  frame();
  const std::string plane = shownStarting("The plane is the model's zero plane, ");
  EXPECT_TRUE(plane.ends_with(" below the surface (Modeling > Model).")) << plane;
  EXPECT_FALSE(shown.count("Place the plane myself"));
  EXPECT_FALSE(shown.count("This first model sets the zero plane that every model stands on."));
}

TEST_F(ImportModelFormTest, ABrokenFileShowsTheLoadersMessageAndNoImport) {
  withWorker = true;
  const std::string file = scratch.str("broken.stl");
  testsupport::writeFile(file, std::string("solid broken\nfacet normal 0 0 1\n  outer loop\n"));
  st().importPath = file;
  // One frame only: the load has been asked for but its result is not in yet, so the form is
  // caught while it waits.
  frame();
  EXPECT_TRUE(shown.count("Reading the model..."));
  framesUntilLoaded();
  const std::string error = actionsOf(app).importInfo.error;
  ASSERT_FALSE(error.empty());
  EXPECT_TRUE(shown.count("The model could not be read: " + error));
  EXPECT_FALSE(shown.count("Import"));
  EXPECT_FALSE(shown.count("Reading the model..."));
  EXPECT_FALSE(shown.count("Section diagram"));
  // Unlike a finished import, a failed load leaves the form open.
  EXPECT_EQ(app.formKind, FormKind::importMesh);
}

}  // namespace
}  // namespace mirsel
