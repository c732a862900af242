// The Freehand, Smart Cut and Fillet Corners forms by scripted frames: what each shows of its tool's
// work, rows hidden with their values kept, the forms closing once their tool is put away, the
// openers' first values and counters, Smart Cut's joining of its pieces at the end, and every
// number and length row of these and the preview forms refusing bad text and clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actions/imagetrace.h"
#include "actions/opforms.h"
#include "actions/vectorcommands.h"
#include "codecs/bitmap.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "panels/drawtoolforms.h"
#include "panels/formframe.h"
#include "panels/previewforms.h"
#include "panels/vectorclosing.h"
#include "panels_fixture.h"
#include "state/viewhelpers.h"
#include "views/smartcut.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// Runs the forms against the panel fixture with no window. Each test changes the document, tool or
// view state directly, runs a frame, and then reads the shown labels or the state the form wrote
// back. Clicks and typed text go by label, so a frame must have drawn a row before a test can use
// it.
class VectorToolForms : public PanelsTest {
 protected:
  // The hooks and forms are registered before the body of each test, because the openers and the
  // dispatch in draw are used from its first lines. A test that needs one form by itself puts its
  // own function in draw.
  VectorToolForms() {
    installVectorToolFormHooks(app);
    registerVectorToolForms(app);
    // The dispatch draws the open form, under the section the shell would have set before it.
    draw = [this] { drawDrawingToolForm(app); };
  }
  // Some tests here open the preview forms, so any trace worker is stopped before the fixture's
  // state goes away.
  ~VectorToolForms() override {
    stopTraceWorker();
  }
  ViewsState& views() { return viewsOf(app); }
  // Adds an open path of two points and returns its handle, so a caller can move it to another
  // layer or look it up by id later.
  DocObject line(Vec2 a, Vec2 b, const std::string& name = "line") {
    return addPathObject(*app.document, pathFromPoints({a, b}, false), name);
  }
  // rfind with a start of 0 can match only at the beginning of the label, which makes this a plain
  // starts-with test. It serves for rows whose numbers vary, above all to show that no such row is
  // there.
  bool showsPrefix(const std::string& prefix) {
    for (const auto& [label, r] : shown)
      if (label.rfind(prefix, 0) == 0) return true;
    return false;
  }
};

// Each form draws its rows under its own help section and puts back the one it found.
TEST_F(VectorToolForms, EachFormPutsBackTheHelpSectionItFound) {
  struct Case {
    std::function<void()> open;
    std::function<bool(AppContext&)> form;
    std::string row, section;
  };
  const std::vector<Case> cases = {
      {[this] { app.formKind = FormKind::freehand; }, freehandForm, "Smoothness", "freehand"},
      {[this] { openSmartCut(app); }, smartCutForm, "Cut by", "smartcut"},
      {[this] { openFilletCorners(app); }, filletForm, "Radius", "fillet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    c.open();
    std::string after;
    // Calls the form function directly instead of through the dispatch, with a marker section set
    // just before it. The section is read again inside the same frame, straight after the form
    // returns, so nothing later in the frame can hide a section left behind. The function holds c
    // and after by reference, so each pass puts in a new one before its frame.
    draw = [&] {
      ui->contextLabel = "elsewhere";
      EXPECT_TRUE(c.form(app));
      after = ui->contextLabel;
    };
    frame();
    // The row must have been drawn under the form's own section, not the marker; together with the
    // next check this shows that the section was both set and put back.
    EXPECT_EQ(contexts[c.row], c.section);
    EXPECT_EQ(after, "elsewhere");
  }
}

TEST_F(VectorToolForms, FreehandReportsTheLastLineOnlyOnceOneWasDrawn) {
  app.formKind = FormKind::freehand;
  struct Case {
    // Going by the expected texts, the order is lines, arcs, curves, pointer positions. The text
    // lists curves first, then arcs, then lines, and leaves out a kind with none: {2, 0, 1, 57}
    // reads "1 curve, 2 lines".
    StrokeCounts counts;
    std::string lastLine, from;  // empty: no statistics
  };
  const std::vector<Case> cases = {
      {{0, 0, 0, 0}, "", ""},
      {{2, 0, 1, 57}, "Last line: 1 curve, 2 lines", "  from 57 pointer positions"},
      {{1, 1, 0, 1}, "Last line: 1 arc, 1 line", "  from 1 pointer positions"},
      {{0, 3, 2, 12}, "Last line: 2 curves, 3 arcs", "  from 12 pointer positions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lastLine);
    views().lastStroke = c.counts;
    frame();
    EXPECT_TRUE(shown.count("Draw Freehand"));
    if (c.lastLine.empty()) {
      EXPECT_FALSE(showsPrefix("Last line"));
      EXPECT_FALSE(showsPrefix("  from"));
    } else {
      EXPECT_TRUE(shown.count(c.lastLine));
      EXPECT_TRUE(shown.count(c.from));
    }
  }
  // The form gave the tool its first values.
  const FreehandSettings& fs = views().strokeSettings;
  // The test set only formKind and called no opener, so these first values come from drawing the
  // form. The ready flag marks that they have been filled in.
  EXPECT_TRUE(views().strokeSettingsReady);
  EXPECT_EQ(fs.fit, FitKind::curves);
  EXPECT_EQ(fs.smoothness, 50);
  EXPECT_TRUE(fs.keepCorners);
  EXPECT_EQ(fs.cornerAngle, 60);
  EXPECT_TRUE(fs.closeWhenEndsMeet);
}

TEST_F(VectorToolForms, FreehandToleranceFollowsTheZoomInTheJobsUnits) {
  app.formKind = FormKind::freehand;
  struct Case {
    double smoothness, zoom;
    Units units;
    std::string line;
  };
  // The expected distances fit (0.5 + 0.055 x smoothness) / zoom in mm. Smoothness 50 at zoom 4
  // gives 3.25 / 4 = 0.8125, shown as 0.81; 100 at zoom 2 gives 3 mm, which is 0.118 in and shows
  // as 0.12. The zoom of 0 gives 6 / 0.000000001, so the divisor has a floor and the row still
  // shows a finite number.
  const std::vector<Case> cases = {
      {100, 2, Units::mm, "  Follows the line within 3 mm at this zoom"},
      {0, 1, Units::mm, "  Follows the line within 0.5 mm at this zoom"},
      {50, 4, Units::mm, "  Follows the line within 0.81 mm at this zoom"},
      {100, 2, Units::inches, "  Follows the line within 0.12 in at this zoom"},
      {100, 0, Units::mm, "  Follows the line within 6000000000 mm at this zoom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // This frame lets the form fill in its first values. Without it, on the first pass, the
    // smoothness set below would be overwritten when the form is first drawn.
    frame();
    views().strokeSettings.smoothness = c.smoothness;
    views().viewZoom = c.zoom;
    app.document->job.units = c.units;
    frame();
    EXPECT_TRUE(shown.count(c.line));
  }
}

TEST_F(VectorToolForms, TurningCornersOffHidesTheAngleAndKeepsIt) {
  struct Case {
    FormKind kind;
    std::function<void()> open;
    std::function<void(double)> setAngle;
    std::function<double()> angle;
  };
  const std::vector<Case> cases = {
      {FormKind::freehand, [this] { app.formKind = FormKind::freehand; }, [this](double a) { views().strokeSettings.cornerAngle = a; },
       [this] { return views().strokeSettings.cornerAngle; }},
      {FormKind::smoothVectors, [this] { openSmoothVectorsForm(app); },
       [this](double a) { views().smooth.settings.cornerAngle = a; },
       [this] { return views().smooth.settings.cornerAngle; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    c.open();
    frame();
    // 75 is not the first value, which is 60 for Freehand, so an angle put back to its default
    // while the row is hidden would fail the checks below.
    c.setAngle(75);
    frame();
    EXPECT_TRUE(shown.count("Corner angle"));
    click("Keep sharp corners");
    EXPECT_FALSE(shown.count("Corner angle"));
    EXPECT_EQ(c.angle(), 75);
    click("Keep sharp corners");
    EXPECT_TRUE(shown.count("Corner angle"));
    EXPECT_EQ(c.angle(), 75);
  }
}

TEST_F(VectorToolForms, SmartCutOpensWithFirstValuesAndKeepsItsCountersWhenOpenedAgain) {
  openSmartCut(app);
  EXPECT_EQ(app.formKind, FormKind::smartCut);
  EXPECT_EQ(app.edit.toolMode, ToolMode::smartCut);
  // The reference is kept through the later openings, so the checks see what each opening does to
  // this one state.
  SmartCutState& sc = views().smartCut;
  EXPECT_EQ(sc.mode, SmartCutMode::takeOutSection);
  EXPECT_EQ(sc.cutWith, 0);
  EXPECT_TRUE(sc.selfCrossings);
  EXPECT_TRUE(vectorToolsOf(app).joinCutPieces);
  frame();

  // A part with a count of zero is left out, each part has its own singular, and with both at zero
  // the whole row goes.
  struct Case {
    int32_t sections, vectors;
    std::string soFar;  // empty: no counts shown
  };
  const std::vector<Case> cases = {
      {0, 0, ""},
      {3, 1, "So far: 3 sections taken out, 1 vector cut into pieces"},
      {1, 0, "So far: 1 section taken out"},
      {0, 2, "So far: 2 vectors cut into pieces"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soFar);
    sc.sectionsTakenOut = c.sections;
    sc.vectorsCutIntoPieces = c.vectors;
    frame();
    EXPECT_EQ(showsPrefix("So far"), !c.soFar.empty());
    if (!c.soFar.empty()) {
      EXPECT_TRUE(shown.count(c.soFar));
    }
  }
  // Opening it again while it is the open form and tool changes nothing.
  sc.cutPieceIds = {7, 8};
  openSmartCut(app);
  // The last case of the loop left 0 sections and 2 vectors, and those are the numbers that must
  // survive.
  EXPECT_EQ(sc.sectionsTakenOut, 0);
  EXPECT_EQ(sc.vectorsCutIntoPieces, 2);
  EXPECT_EQ(sc.cutPieceIds.size(), 2u);
  // Opened from another tool, the counters start again and the options stay.
  sc.cutWith = 1;
  // Both the tool and the form are put away, so the next opening counts as a new run. cutWith was
  // set to 1 just before, away from its first value of 0, so a reset of the options would show.
  app.edit.toolMode = ToolMode::select;
  app.formKind = FormKind::none;
  openSmartCut(app);
  EXPECT_EQ(sc.vectorsCutIntoPieces, 0);
  EXPECT_TRUE(sc.cutPieceIds.empty());
  EXPECT_EQ(sc.cutWith, 1);
}

TEST_F(VectorToolForms, CuttingIntoPiecesHidesTheJoinBoxAndKeepsItsValue) {
  openSmartCut(app);
  frame();
  click("Join the pieces that meet when done");
  // The box starts ticked, so it is cleared before it is hidden. A value lost while hidden would
  // come back as true and fail the last check.
  EXPECT_FALSE(vectorToolsOf(app).joinCutPieces);
  click("Cuts into pieces");
  EXPECT_EQ(views().smartCut.mode, SmartCutMode::cutIntoPieces);
  EXPECT_FALSE(shown.count("Join the pieces that meet when done"));
  click("Selected vectors");
  EXPECT_EQ(views().smartCut.cutWith, 1);
  click("Takes out the section");
  EXPECT_TRUE(shown.count("Join the pieces that meet when done"));
  EXPECT_FALSE(vectorToolsOf(app).joinCutPieces);
}

// The Smart Cut and Fillet forms stay while their tool or Pan is active and close on the first
// frame another tool is.
TEST_F(VectorToolForms, ToolFormsCloseOnceTheirToolIsPutAway) {
  struct Case {
    std::function<void()> open;
    FormKind kind;
  };
  const std::vector<Case> cases = {{[this] { openSmartCut(app); }, FormKind::smartCut},
                                   {[this] { openFilletCorners(app); }, FormKind::fillet}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.kind));
    c.open();
    frame();
    // Pan only moves the view, so the form must outlast it and the user can go on with the same
    // run afterwards.
    app.edit.toolMode = ToolMode::pan;
    frame();
    EXPECT_EQ(app.formKind, c.kind);
    EXPECT_TRUE(shown.count("Close"));
    app.edit.toolMode = ToolMode::select;  // as Esc leaves it
    frame();
    // Nobody clicks Close here: the form has to notice the changed tool by itself, and on that
    // same frame it must draw none of its rows.
    EXPECT_EQ(app.formKind, FormKind::none);
    EXPECT_FALSE(shown.count("Close"));
  }
}

// Two lines end to end, each with a cutter across it near its far end: taking out both outer
// sections leaves two pieces meeting where the lines met.
TEST_F(VectorToolForms, EndingSmartCutJoinsThePiecesThatMeetAsOneStep) {
  struct Case {
    std::string name;
    bool join;
    bool otherLayer;  // the second line lies on a layer of its own
    // Counts the objects not named "cutter", whether whole lines, pieces or the joined vector.
    size_t linesAfter;
  };
  const std::vector<Case> cases = {
      {"joined", true, false, 1},
      {"join off", false, false, 2},
      {"layers apart", true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document = makeDocument();
    const DocObject a = line({0, 0}, {50, 0}, "A");
    const DocObject b = line({50, 0}, {100, 0}, "B");
    if (c.otherLayer) b->layer = addLayer(*app.document, "Second")->id;
    line({20, -10}, {20, 10}, "cutter");
    line({80, -10}, {80, 10}, "cutter");
    // With the tool and form put away, openSmartCut starts a new run, so no piece ids from the
    // previous case's document are carried into this one.
    app.edit.toolMode = ToolMode::select;
    app.formKind = FormKind::none;
    openSmartCut(app);
    // The options outlast an opening, so each case sets its own; otherwise the false of the second
    // case would carry over into the third.
    vectorToolsOf(app).joinCutPieces = c.join;
    frame();
    // The point (10, 0) lies on A between its free end and the cutter at x = 20, so A keeps 20 to
    // 50. The next cut, at x = 90, leaves B with 50 to 80. The two pieces then meet at x = 50.
    ASSERT_TRUE(smartCutAt(app, 10, 0, 0.5, true));
    ASSERT_TRUE(smartCutAt(app, 90, 0, 0.5, true));
    ASSERT_EQ(views().smartCut.sectionsTakenOut, 2);
    // Cleared after the cuts, so that any message found later was written by closing the form.
    app.status.message.clear();
    frame();  // the counts moved the footer down
    click("Close");
    EXPECT_EQ(app.formKind, FormKind::none);
    EXPECT_EQ(app.edit.toolMode, ToolMode::select);
    EXPECT_EQ(views().smartCut.sectionsTakenOut, 0);
    EXPECT_TRUE(views().smartCut.cutPieceIds.empty());
    size_t lines = 0;
    for (const DocObject& o : app.document->objects) lines += o->name != "cutter";
    EXPECT_EQ(lines, c.linesAfter);
    if (c.linesAfter == 1) {
      EXPECT_EQ(app.status.message, "Joined the cut vectors that meet");
      EXPECT_EQ(undoTopName(*app.document), "Join cut vectors");
      const Path& joined = findObject(*app.document, a->id)->path;
      // 30 mm is left of each line, so the joined vector is 60 long. It keeps A's id, and B's
      // object is gone.
      EXPECT_NEAR(pathLength(joined), 60, 1e-6);
      EXPECT_EQ(findObject(*app.document, b->id), nullptr);
      // A single undo must bring B's piece back, which shows that the join is one step of its own
      // on top of the two cuts.
      undo(*app.document);
      EXPECT_NE(findObject(*app.document, b->id), nullptr);
    } else {
      // With nothing joined, closing adds no undo step, so the last cut is still on top.
      EXPECT_EQ(undoTopName(*app.document), "Smart Cut");
      EXPECT_TRUE(app.status.message.empty());
    }
  }
}

TEST_F(VectorToolForms, FilletFirstValuesFollowTheJobsUnitsOnlyOnce) {
  struct Case {
    Units first, later;
    double radius, chamfer, cutter;
  };
  // Sizes are held in mm whatever the job's units are. An inch job starts at 1/8 in (3.175) for
  // radius and chamfer and 1/4 in (6.35) for the cutter; a mm job starts at 3, 3 and 6.
  const std::vector<Case> cases = {{Units::inches, Units::mm, 3.175, 3.175, 6.35}, {Units::mm, Units::inches, 3, 3, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.first));
    // Dropping the action and view state makes the next opening the first one again. This has to
    // come before the reference f is taken below, since f points into the view state.
    app.actions.reset();
    app.views.reset();
    app.document = makeDocument();
    app.formKind = FormKind::none;
    app.document->job.units = c.first;
    openFilletCorners(app);
    EXPECT_EQ(app.formKind, FormKind::fillet);
    EXPECT_EQ(app.edit.toolMode, ToolMode::fillet);
    const FilletToolSettings& f = views().fillet;
    EXPECT_EQ(f.kind, CornerKind::round);
    EXPECT_EQ(f.radius, c.radius);
    EXPECT_EQ(f.chamferSize, c.chamfer);
    EXPECT_EQ(f.cutterDiameter, c.cutter);
    closeForm(app);
    // A later change of units must not replace sizes already given, as the user may have set them.
    app.document->job.units = c.later;
    openFilletCorners(app);
    EXPECT_EQ(f.radius, c.radius);
    EXPECT_EQ(f.chamferSize, c.chamfer);
    EXPECT_EQ(f.cutterDiameter, c.cutter);
  }
}

TEST_F(VectorToolForms, FilletSizeRowFollowsTheCornerKind) {
  openFilletCorners(app);
  frame();
  views().fillet.radius = 4;
  views().fillet.chamferSize = 1.5;
  struct Case {
    std::string choice, row;
    bool notchNote;
  };
  // Dog-bone and T-bone share one size row, and only T-bone adds the note. Round comes last so
  // that the Radius row is on show for the typing after the loop.
  const std::vector<Case> cases = {
      {"Chamfer", "Distance", false},
      {"Dog-bone", "Cutter diameter", false},
      {"T-bone", "Cutter diameter", true},
      {"Round", "Radius", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    click(c.choice);
    // Checks all three rows each time, so exactly one may be shown: the one named by the case.
    for (const char* row : {"Radius", "Distance", "Cutter diameter"}) EXPECT_EQ(shown.count(row) > 0, c.row == row);
    EXPECT_EQ(shown.count("The notch runs along the side the pointer is nearer.") > 0, c.notchNote);
  }
  typeInto("Radius", "2.5");
  EXPECT_EQ(views().fillet.radius, 2.5);
  // Radius and chamfer size are separate values, so typing one and then changing the kind must
  // leave both as they were.
  click("Chamfer");
  EXPECT_EQ(views().fillet.chamferSize, 1.5);
  EXPECT_EQ(views().fillet.radius, 2.5);
}

TEST_F(VectorToolForms, EveryCornerOfTheSelectionReportsAndCountsOnce) {
  struct Case {
    std::string name;
    std::function<void()> select;
    std::string status;
    bool step;
    int32_t done;
  };
  auto selected = [](const DocObject& o) { o->selected = true; };
  // The first two cases have something selected but no vector to work on: a group whose member is
  // not itself selected, and a text. A circle is a vector but has no corners, so it gets a
  // different message. Each function reads app.document when it runs, so it fills the new document
  // of its own pass.
  const std::vector<Case> cases = {
      {"group only",
       [&] {
         DocumentData& doc = *app.document;
         selected(groupObjects(doc, {addPathObject(doc, rectPath(0, 0, 10, 10), "r")}));
       },
       "Select the vectors to round off first", false, 0},
      {"text only",
       [&] {
         auto text = std::make_shared<DocObjectData>();
         text->kind = ObjKind::text;
         addObject(*app.document, text);
         selected(text);
       },
       "Select the vectors to round off first", false, 0},
      {"no corners", [&] { selected(addPathObject(*app.document, circlePath(0, 0, 20), "c")); },
       "The selected vectors have no corners to do", false, 0},
      {"triangle",
       [&] { selected(addPathObject(*app.document, pathFromPoints({{0, 0}, {60, 0}, {30, 50}}, true), "t")); },
       "3 corners done", true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.document = makeDocument();
    app.formKind = FormKind::none;
    app.edit.toolMode = ToolMode::select;
    openFilletCorners(app);
    c.select();
    // Read after the shapes are added, so only the click can change it. A click that does no
    // corner must leave no empty undo step.
    const int32_t stepBefore = undoTopId(*app.document);
    frame();
    click("Every Corner of the Selection");
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(undoTopId(*app.document) != stepBefore, c.step);
    if (c.step) {
      EXPECT_EQ(undoTopName(*app.document), "Fillet corners");
    }
    EXPECT_EQ(views().cornersDone, c.done);
    EXPECT_EQ(showsPrefix("Corners done"), c.done > 0);
    if (c.done > 0) {
      EXPECT_TRUE(shown.count("Corners done: " + std::to_string(c.done)));
    }
  }
  // Opening the tool again while its form is open keeps the counter.
  openFilletCorners(app);
  // The loop ends on the triangle, so its 3 corners are the count to keep.
  EXPECT_EQ(views().cornersDone, 3);
}

// Every number and length row of these forms and of the preview forms refuses text that is no
// number, keeping its value, and clamps values past its range.
TEST_F(VectorToolForms, EveryNumberRowRefusesBadTextAndClampsToItsRange) {
  auto image = std::make_shared<DocObjectData>();
  image->kind = ObjKind::bitmap;
  image->bitmap = std::make_shared<BitmapData>();
  image->bitmap->id = nextBitmapId();
  image->bitmap->width = image->bitmap->height = 2;
  // 2 x 2 pixels of 4 bytes each, all 255.
  image->bitmap->pixels.assign(16, 255);
  image->bitmapSize = {10, 10};
  addObject(*app.document, image);
  image->selected = true;
  ViewsState& v = views();
  struct Row {
    std::function<void()> open;
    std::string label;
    // Reads the stored value afresh at each call, so the helper can compare it before and after
    // typing.
    std::function<double()> value;
    // The ends a typed value is clamped to. Lengths stop at 0.001 and so never reach zero, while
    // angles run from 1 to 179 and leave out 0 and 180.
    double low, high;
  };
  auto freehand = [this] { app.formKind = FormKind::freehand; };
  // Builds an opener for one corner kind. The kind is set after the tool is opened and before the
  // next frame, so that frame already shows the size row of that kind.
  auto fillet = [this](uint8_t kind) {
    return [this, kind] {
      openFilletCorners(app);
      views().fillet.kind = CornerKind(kind);
    };
  };
  auto trace = [this] { openTraceImageForm(app); };
  auto smooth = [this] { openSmoothVectorsForm(app); };
  const std::vector<Row> rows = {
      {freehand, "Smoothness", [&] { return v.strokeSettings.smoothness; }, 0, 100},
      {freehand, "Corner angle", [&] { return v.strokeSettings.cornerAngle; }, 1, 179},
      {fillet(0), "Radius", [&] { return v.fillet.radius; }, 0.001, 100000},
      {fillet(1), "Distance", [&] { return v.fillet.chamferSize; }, 0.001, 100000},
      {fillet(2), "Cutter diameter", [&] { return v.fillet.cutterDiameter; }, 0.001, 100000},
      {trace, "Ignore specks below", [this] { return traceStateOf(app).settings.minArea; }, 0, 1000000},
      {smooth, "Tolerance", [&] { return v.smooth.settings.tolerance; }, 0.001, 100},
      {smooth, "Smoothing", [&] { return v.smooth.settings.smoothing; }, 0, 100},
      {smooth, "Corner angle", [&] { return v.smooth.settings.cornerAngle; }, 1, 179},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    row.open();
    frame();
    expectNumberRowRefusesAndClamps(row.label, row.value, row.low, row.high);
    // Closed after every row, so the next one starts from its own opener. Two forms have a "Corner
    // angle" row, and each must be tested against its own value.
    closeForm(app);
  }
}

}  // namespace
}  // namespace mirsel
