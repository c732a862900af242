// Job setup and sheet content shifts: a new default origin moves the default-origin sheets'
// objects, toolpaths, model tabs, guides and both models the other way; a new material top moves
// the toolpaths in Z; one Undo gives everything back bit for bit and Redo applies it again; a
// deleted sheet's components and toolpaths are renumbered and come back with one Undo; and a
// calculation that lands between the command and its Undo is kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actions/sideswitch.h"
#include "actions/stalecheck.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "panels/jobsetup.h"
#include "panels_support.h"
#include "support/actions/project_support.h"

namespace mirsel {
namespace {

// Runs jobSetupCommand, shiftSheetContents and renumberSheetsAfterDelete on a document built to
// tell content that moves from content that stays. Each of the two sheets carries an object, a
// toolpath and a model tab, and both models hold a block. pathDefault and pathOwn refer to the
// same records as the document's list, so a test has to copy the moves before a command to compare
// them afterwards. Tests of Undo and Redo compare whole states through picture() and
// expectSamePicture instead of single coordinates.
class JobSetupCommandTest : public PanelCommandsTest {
 protected:
  // Sheet 0 takes the default origin; sheet 1 has an origin of its own.
  JobSetupCommandTest() {
    DocumentData& doc = *app.document;
    addSheet(doc, "Own origin");
    SheetStock own;
    own.hasOrigin = true;
    own.origin = Origin::bottomLeft;
    setSheetStock(doc, 1, own);
    // Both sheets get the same rectangle, and below the same tab position, so a difference after a
    // command can come only from the sheet.
    onDefault = addPath(rectPath(100, 50, 40, 30), "Default");
    onOwn = addPath(rectPath(100, 50, 40, 30), "Own", false);
    setObjectSheet(*onOwn, 1);
    pathDefault = toolpathWithMoves(doc, "On default", 0, 0, 12);
    // The arc gives expectShifted a centre to check as well as end points.
    arcMove(*pathDefault, 130, 60, -2, 120, 60, true, 900);
    pathOwn = toolpathWithMoves(doc, "On own", 1, 0, 5);
    pathDefault->sourceIds = {onDefault->id};
    pathOwn->sourceIds = {onOwn->id};
    doc.modelTabs.items = {tab(1, 150, 60), tab(1, 150, 60)};
    doc.modelTabs.items[1].sheet = 1;
    // The first guide is placed in x and the second in y: moving the origin to the centre takes
    // 100 to -200 and 50 to -150.
    doc.guides = {newGuide(true, 100), newGuide(false, 50)};
    addBlock(*top, 10, 10, 8, 8, 4, 1);
    addBlock(*bottom, 20, 20, 6, 6, 3, 2);
  }
  // Starts from the job as it is at the time of the call, so the fields not passed here, such as
  // doubleSided, keep their values.
  Job jobWith(Origin origin, double thickness, ZZero zZero) const {
    Job j = app.document->job;
    j.origin = origin;
    j.thickness = thickness;
    j.zZero = zZero;
    return j;
  }
  // Returns a copy on purpose: a reference would follow the shift, and the moves would be compared
  // with themselves.
  static std::vector<Move> movesOf(const Toolpath& tp) { return tp->moves; }
  // Compares exactly, without a tolerance. A wrong count leaves only this function, as ASSERT
  // does, and the calling test goes on.
  static void expectShifted(const std::vector<Move>& got, const std::vector<Move>& was, double dx, double dy, double dz) {
    ASSERT_EQ(got.size(), was.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, was[i].x + dx) << i;
      EXPECT_EQ(got[i].y, was[i].y + dy) << i;
      EXPECT_EQ(got[i].z, was[i].z + dz) << i;
      // An arc's centre has to travel with its end points in x and y, or the arc would change
      // shape; other moves have no centre to compare.
      if (isArcMove(got[i])) {
        EXPECT_EQ(got[i].cx, was[i].cx + dx) << i;
        EXPECT_EQ(got[i].cy, was[i].cy + dy) << i;
      }
    }
  }

  DocObject onDefault, onOwn;
  Toolpath pathDefault, pathOwn;
};

TEST_F(JobSetupCommandTest, OriginToTheCentreKeepsEverythingInPlaceOnTheStock) {
  const std::vector<Move> wasDefault = movesOf(pathDefault), wasOwn = movesOf(pathOwn);
  const double topOx = top->ox, bottomOx = bottom->ox, topOy = top->oy;
  const double fieldOx = top->components[0]->field->ox;
  jobSetupCommand(app, jobWith(Origin::center, 18, ZZero::materialSurface));
  const DocumentData& doc = *app.document;
  EXPECT_EQ(undoTopName(doc), "Job setup");
  // The centre lies 300 by 200 from the bottom left corner, so coordinates on sheet 0 drop by that
  // much: the corner at (100, 50) becomes (-200, -150). The same rectangle on sheet 1 stays where
  // it was.
  EXPECT_EQ(objectBounds(*onDefault).minX, -200);
  EXPECT_EQ(objectBounds(*onDefault).minY, -150);
  EXPECT_EQ(objectBounds(*onOwn).minX, 100);
  EXPECT_EQ(objectBounds(*onOwn).minY, 50);
  expectShifted(movesOf(doc.toolpaths[0]), wasDefault, -300, -200, 0);
  expectShifted(movesOf(doc.toolpaths[1]), wasOwn, 0, 0, 0);
  EXPECT_EQ(doc.modelTabs.items[0].x, -150);
  EXPECT_EQ(doc.modelTabs.items[0].y, -140);
  EXPECT_EQ(doc.modelTabs.items[1].x, 150);
  EXPECT_EQ(doc.guides[0].pos, -200);
  EXPECT_EQ(doc.guides[1].pos, -150);
  EXPECT_EQ(top->ox, topOx - 300);
  EXPECT_EQ(top->oy, topOy - 200);
  EXPECT_EQ(bottom->ox, bottomOx - 300);
  // The component's own field moves by as much as the model does, so the block keeps its place
  // within the model.
  EXPECT_EQ(top->components[0]->field->ox, fieldOx - 300);
  EXPECT_EQ(doc.job.origin, Origin::center);
}

TEST_F(JobSetupCommandTest, AThicknessChangeMovesToolpathsInZOnlyWithZZeroOnTheBed) {
  struct Case {
    ZZero zZero;
    double thickness;
    double dz;
  };
  // With Z zero on the bed the material top rises by the new thickness less 18: 25 gives 7 and 12
  // gives -6. With Z zero on the surface the top stays at zero whatever the thickness.
  for (const Case& c : {Case{ZZero::machineBed, 25, 7}, Case{ZZero::machineBed, 12, -6}, Case{ZZero::materialSurface, 25, 0}}) {
    SCOPED_TRACE(std::to_string(c.thickness) + (c.zZero == ZZero::machineBed ? " bed" : " surface"));
    // The toolpaths are made for the job's current Z zero at 18 mm.
    Job start = jobWith(Origin::bottomLeft, 18, c.zZero);
    // Set directly instead of through jobSetupCommand, so that the toolpaths are not shifted while
    // the case is being prepared.
    setJob(*app.document, start);
    const std::vector<Move> wasDefault = movesOf(app.document->toolpaths[0]), wasOwn = movesOf(app.document->toolpaths[1]);
    const double safeZ = app.document->toolpaths[0]->safeZ;
    jobSetupCommand(app, jobWith(Origin::bottomLeft, c.thickness, c.zZero));
    expectShifted(movesOf(app.document->toolpaths[0]), wasDefault, 0, 0, c.dz);
    expectShifted(movesOf(app.document->toolpaths[1]), wasOwn, 0, 0, c.dz);
    // safeZ is a height in the same coordinates as the moves, so it shifts with them; left behind,
    // its clearance above the material would change.
    EXPECT_EQ(app.document->toolpaths[0]->safeZ, safeZ + c.dz);
    // Besides checking Undo, this brings the toolpaths back to 18 mm for the next case.
    undoCommand(app);
    expectShifted(movesOf(app.document->toolpaths[0]), wasDefault, 0, 0, 0);
  }
}

TEST_F(JobSetupCommandTest, UpToDateToolpathsStayUpToDateAndOutOfDateOnesStayOutOfDate) {
  pathDefault->sourceHash = computeSourceHash(app, *pathDefault, 0);
  // One off the right hash, so this toolpath is out of date from the start. The command must not
  // give it a matching hash, or a toolpath that needs recalculating would pass as current.
  pathOwn->sourceHash = computeSourceHash(app, *pathOwn, 0) + 1;
  struct Case {
    const char* name;
    Job job;
  };
  // The jobs are all built here from the starting job, but the loop applies them one after another
  // without Undo, so each command starts from the result of the one before.
  const std::vector<Case> cases = {{"origin", jobWith(Origin::center, 18, ZZero::materialSurface)},
                                   {"thickness", jobWith(Origin::center, 30, ZZero::machineBed)},
                                   {"origin back", jobWith(Origin::topRight, 30, ZZero::machineBed)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jobSetupCommand(app, c.job);
    const Toolpath& a = app.document->toolpaths[0];
    const Toolpath& b = app.document->toolpaths[1];
    EXPECT_EQ(a->sourceHash, computeSourceHash(app, *a, 0));
    EXPECT_NE(b->sourceHash, computeSourceHash(app, *b, 0));
  }
}

// The 3D toolpaths of a double-sided job hash the model of their side and its place: a new origin
// moves the model with them, so the ones that were right stay right, on either side.
TEST_F(JobSetupCommandTest, UpToDate3DToolpathsOfBothSidesStayUpToDateAfterAnOriginChange) {
  // The toolpath on side 1 below has meaning only in a double-sided job, so the test stops if the
  // fixture no longer provides one.
  ASSERT_TRUE(app.document->job.doubleSided);
  pathDefault->opKind = "3D Finishing";
  Toolpath under = toolpathWithMoves(*app.document, "Under", 0, 0, 6);
  under->opKind = "3D Roughing";
  under->side = 1;
  for (const Toolpath& tp : app.document->toolpaths) tp->sourceHash = computeSourceHash(app, *tp, 0);
  for (Origin origin : {Origin::center, Origin::topRight}) {
    SCOPED_TRACE(int(origin));
    jobSetupCommand(app, jobWith(origin, 18, ZZero::materialSurface));
    for (const Toolpath& tp : app.document->toolpaths) EXPECT_EQ(tp->sourceHash, computeSourceHash(app, *tp, 0)) << tp->name;
  }
  // A changed model still makes them out of date.
  addBlock(*top, 30, 30, 4, 4, 2, 3);
  // Guards against a hash that ignores the model: without this check the loop above could pass for
  // that reason alone.
  EXPECT_NE(pathDefault->sourceHash, computeSourceHash(app, *pathDefault, 0));
}

TEST_F(JobSetupCommandTest, OneUndoGivesEverythingBackAndRedoAppliesItAgain) {
  // Starts on the second side, to show that the command shifts both models and not just the one
  // being worked on.
  switchSide(app, 1);
  const Picture before = picture();
  jobSetupCommand(app, jobWith(Origin::center, 25, ZZero::machineBed));
  const Picture after = picture();
  EXPECT_NE(after.document, before.document);
  EXPECT_NE(after.top, before.top);
  EXPECT_NE(after.bottom, before.bottom);
  undoCommand(app);
  expectSamePicture(picture(), before);
  // The command records in the document's history and in the models' one. A single Undo must use
  // up both, or a leftover step would later undo half of the change.
  EXPECT_EQ(docSteps(), 0u);
  EXPECT_EQ(modelSteps(), 0u);
  redoCommand(app);
  expectSamePicture(picture(), after);
  undoCommand(app);
  expectSamePicture(picture(), before);
}

TEST_F(JobSetupCommandTest, TurningDoubleSidedOffReturnsToTheTopSide) {
  switchSide(app, 1);
  Job single = jobWith(Origin::bottomLeft, 18, ZZero::materialSurface);
  single.doubleSided = false;
  jobSetupCommand(app, single);
  EXPECT_EQ(app.document->activeSide, 0);
  // The active relief has to change along with the active side, or it would still point to the
  // bottom model of a job that is now single-sided.
  EXPECT_EQ(actionsOf(app).activeRelief, top);
}

TEST_F(JobSetupCommandTest, ACalculationThatLandsBeforeTheUndoIsKept) {
  jobSetupCommand(app, jobWith(Origin::center, 18, ZZero::materialSurface));
  // As a calculation stores its result: a new toolpath in the old one's place, with its id.
  Toolpath fresh = newToolpath("On default", "Profile", pathDefault->tool);
  fresh->id = pathDefault->id;
  rapidMove(*fresh, -250, -150, 5);
  feedMove(*fresh, -240, -150, -1, 1000);
  app.document->toolpaths[0] = fresh;
  const std::vector<Move> freshMoves = movesOf(fresh);
  const std::vector<Move> ownMoves = movesOf(pathOwn);
  // The recorded step knows only the toolpath that was replaced. Undo must neither put that one
  // back nor shift the new one, whose moves were made after the origin had changed.
  undoCommand(app);
  EXPECT_EQ(app.document->toolpaths[0], fresh);
  expectShifted(movesOf(fresh), freshMoves, 0, 0, 0);
  // The toolpath of the sheet with its own origin never moved and is the one recorded.
  expectShifted(movesOf(app.document->toolpaths[1]), ownMoves, 0, 0, 0);
  // Looked up by id, so the check reads the object the document holds after Undo, whether or not
  // that is still the record in onDefault.
  EXPECT_EQ(objectBounds(*findObject(*app.document, onDefault->id)).minX, 100);
  redoCommand(app);
  EXPECT_EQ(app.document->toolpaths[0], fresh);
  expectShifted(movesOf(fresh), freshMoves, 0, 0, 0);
}

TEST_F(JobSetupCommandTest, ShiftingASheetJoinsTheCallersStep) {
  const Picture before = picture();
  // The caller opens the step first; shiftSheetContents must then add no document step of its own,
  // which is why the count below is 1. The models' step is undone together with it.
  pushDocUndo(*app.document, "Sheet origin");
  shiftSheetContents(app, {0}, 10, -5, false);
  EXPECT_EQ(docSteps(), 1u);
  EXPECT_EQ(modelSteps(), 1u);
  EXPECT_EQ(objectBounds(*onDefault).minX, 110);
  // The guides stay in this call although the sheet's object moves by 10.
  EXPECT_EQ(app.document->guides[0].pos, 100);
  undoCommand(app);
  expectSamePicture(picture(), before);
  EXPECT_EQ(modelSteps(), 0u);
}

TEST_F(JobSetupCommandTest, OriginShiftIsTheMoveBetweenTheOrigins) {
  struct Case {
    Origin from, to;
    Vec2 want;
  };
  // The shift is the old origin's place less the new one's, on a job of 600 by 400: from bottom
  // left to centre is 0 - 300 and 0 - 200, and from top right to bottom right is 400 - 0 in y.
  const std::vector<Case> cases = {{Origin::bottomLeft, Origin::center, {-300, -200}},
                                   {Origin::center, Origin::bottomLeft, {300, 200}},
                                   {Origin::topRight, Origin::bottomRight, {0, 400}},
                                   {Origin::topLeft, Origin::topLeft, {0, 0}}};
  for (const Case& c : cases) {
    const Vec2 got = originShift(jobWith(c.from, 18, ZZero::materialSurface), jobWith(c.to, 18, ZZero::materialSurface));
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
  }
}

TEST_F(JobSetupCommandTest, DeletingASheetRenumbersAndOneUndoBringsTheSheetsBack) {
  DocumentData& doc = *app.document;
  addSheet(doc, "Third");
  const DocObject third = addPath(rectPath(5, 5, 5, 5), "Third", false);
  setObjectSheet(*third, 2);
  const Toolpath pathThird = toolpathWithMoves(doc, "On third", 2, 0, 3);
  // Component sheets count from 1; 0 follows the active sheet.
  const ComponentPtr c0 = addBlock(*top, 30, 5, 4, 4, 2, 3);
  const ComponentPtr c1 = addBlock(*top, 40, 5, 4, 4, 2, 4);
  const ComponentPtr c2 = addBlock(*top, 50, 5, 4, 4, 2, 5);
  const ComponentPtr c3 = addBlock(*top, 60, 5, 4, 4, 2, 6);
  const ComponentPtr b3 = addBlock(*bottom, 60, 5, 4, 4, 2, 7);
  c0->sheet = 0;
  c1->sheet = 1;
  c2->sheet = 2;
  c3->sheet = b3->sheet = 3;
  // Recomposed with those sheets, as after any edit of them.
  top->dirty = bottom->dirty = true;
  const Picture before = picture();
  pushDocUndo(doc, "Delete sheet");
  // Takes the step just pushed, so pushDocUndo has to come first: back() on an empty stack is
  // undefined.
  deleteSheet(doc, 1, &doc.undoStack.back());
  renumberSheetsAfterDelete(app, 1);
  // Sheet index 1 is component number 2. Numbers 0 and 1 lie before it and stay, 3 becomes 2, and
  // the deleted sheet's own 2 falls back to 1.
  EXPECT_EQ(c0->sheet, 0);
  EXPECT_EQ(c1->sheet, 1);
  EXPECT_EQ(c2->sheet, 1);
  EXPECT_EQ(c3->sheet, 2);
  EXPECT_EQ(b3->sheet, 2);
  // Objects and toolpaths count sheets from 0, so here the deleted sheet's 1 becomes 0 and the
  // third sheet's 2 becomes 1.
  EXPECT_EQ(onOwn->sheet, 0);
  EXPECT_EQ(third->sheet, 1);
  EXPECT_EQ(doc.toolpaths[1]->sheet, 0);
  EXPECT_EQ(doc.toolpaths[2]->sheet, 1);
  undoCommand(app);
  expectSamePicture(picture(), before);
  EXPECT_EQ(doc.toolpaths[1]->sheet, 1);
  EXPECT_EQ(doc.toolpaths[2]->sheet, 2);
  // Found again by id, so the check reads the components the models hold after Undo and not the
  // pointers kept from before it.
  EXPECT_EQ(findComponent(*top, c2->id)->sheet, 2);
  EXPECT_EQ(findComponent(*bottom, b3->id)->sheet, 3);
}

}  // namespace
}  // namespace mirsel
