// Model undo steps and the Undo and Redo that walk the design's and the models' histories as one.
#include <gtest/gtest.h>

#include <string>

#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/lifecycle.h"
#include "actions/modelundo.h"
#include "actions/undosync.h"
#include "base/jsontree.h"
#include "document/objects.h"
#include "document/undo.h"
#include "support/actions/project_support.h"
#include "relief/reliefjson.h"
#include "relief/transform.h"

namespace mirsel {
namespace {

// Checks the model's undo stack together with the document's by issuing commands, undoing and
// redoing them, and comparing object and component counts or the model's JSON text. Both stacks
// draw their step ids from one sequence, so a model step can tell whether a document step came
// directly before it, and Undo can take the later step first. The fixture replaces the wall clock
// with a settable one, which leaves the joining of like steps to depend on numbers given in the
// test.
double fakeNow = 1000;
double fakeClock() {
  return fakeNow;
}

class ModelUndoTest : public ActionsTest {
 protected:
  ModelUndoTest() {
    Job job = app.document->job;
    job.width = 600;
    job.height = 400;
    job.resolution = Resolution::low;
    job.doubleSided = true;
    setJob(*app.document, job);
    syncReliefToStock(app);
    actionsOf(app).wallClock = fakeClock;
    // The clock value is global and outlives a test, so each fixture sets it back.
    fakeNow = 1000;
  }
  // Dereferences the active model, so neither this nor components() may be called once a test has
  // cleared activeRelief.
  Relief& model() { return *actionsOf(app).activeRelief; }
  // A command that changes the model: its step first, then a new block.
  ComponentPtr addBlock(const std::string& name) {
    // No step is pushed here: the caller runs pushUndo first when the block is to be undoable, and
    // leaves it out when the block is only starting state.
    ComponentPtr c = newComponent(model(), name, "shape");
    c->field = newHeightGrid(10, 10, 0, 0, model().cell, 2);
    c->cellX = 20;
    c->cellY = 30;
    addComponent(model(), c, true);
    return c;
  }
  // A command that changes the design.
  DocObject addVector(const std::string& name) {
    // The step goes first because it has to hold the design without the new object.
    pushDocUndo(*app.document, name);
    return addPathObject(*app.document, rectPath(0, 0, 10, 10), name);
  }
  size_t components() { return model().components.size(); }
  size_t objects() { return app.document->objects.size(); }
  std::vector<ModelStep>& modelUndo() { return actionsOf(app).modelUndo; }
  std::vector<ModelStep>& modelRedo() { return actionsOf(app).modelRedo; }
};

TEST_F(ModelUndoTest, APairedModelStepGoesWithItsDocumentStepBothWays) {
  addVector("Paste");
  const int32_t d = undoTopId(*app.document);
  // The three flags are, in order, coalesce, paired and both sides.
  pushUndo(app, "Paste", false, true, false);
  addBlock("Pasted");
  ASSERT_EQ(modelUndo().size(), 1u);
  EXPECT_EQ(modelUndo().back().id, d + 1);
  EXPECT_TRUE(modelUndo().back().paired);
  EXPECT_EQ(modelUndo().back().side, 0);

  undoCommand(app);
  EXPECT_EQ(objects(), 0u);
  EXPECT_EQ(components(), 0u);
  EXPECT_TRUE(modelUndo().empty());
  EXPECT_FALSE(canUndo(*app.document));
  ASSERT_EQ(modelRedo().size(), 1u);
  // While the pair waits for Redo, the model's entry refers to an id newer than both original
  // steps.
  EXPECT_GT(modelRedo().back().otherId, d + 1);

  redoCommand(app);
  EXPECT_EQ(objects(), 1u);
  EXPECT_EQ(components(), 1u);
  // Redo gives both steps their original ids back, so they are neighbours again and the pair can
  // be undone once more.
  EXPECT_EQ(undoTopId(*app.document), d);
  ASSERT_EQ(modelUndo().size(), 1u);
  EXPECT_EQ(modelUndo().back().id, d + 1);
  EXPECT_EQ(modelUndo().back().otherId, 0);
  EXPECT_TRUE(modelRedo().empty());
}

TEST_F(ModelUndoTest, APairedFlagNeedsTheDocumentStepJustBefore) {
  addVector("Vector");
  // The document step has id d, this call uses up d + 1, and the model step gets d + 2. The gap
  // makes pushUndo drop the requested pairing.
  nextUndoId();  // some other step took an id in between
  pushUndo(app, "Paste", false, true, false);
  EXPECT_FALSE(modelUndo().back().paired);
}

TEST_F(ModelUndoTest, StepsComeBackInTheOrderTheyWereMade) {
  addVector("First");
  pushUndo(app, "Block", false, false, false);
  addBlock("Block");
  addVector("Second");
  struct State {
    size_t objects, components;
  };
  // The start is 2 objects and 1 component. Undo takes back Second, then Block, then First, so the
  // component goes between the two vectors.
  const State after[] = {{1, 1}, {1, 0}, {0, 0}};
  for (const State& s : after) {
    undoCommand(app);
    EXPECT_EQ(objects(), s.objects);
    EXPECT_EQ(components(), s.components);
  }
  const State redone[] = {{1, 0}, {1, 1}, {2, 1}};
  for (const State& s : redone) {
    redoCommand(app);
    EXPECT_EQ(objects(), s.objects);
    EXPECT_EQ(components(), s.components);
  }
}

TEST_F(ModelUndoTest, LikeStepsLessThanASecondApartJoin) {
  struct Call {
    double at;
    const char* name;
    bool coalesce, bothSides;
  };
  struct Case {
    const char* what;
    std::vector<Call> calls;
    size_t steps;
  };
  // The limit is strict: 0.9 s joins and 1.0 s does not. The gap is measured from the latest call,
  // not from the first of the joined step, so five calls spread over 2 s with gaps of 0.5 s stay
  // one step.
  const Case cases[] = {
      {"0.9 s apart", {{0, "Nudge", true, false}, {0.9, "Nudge", true, false}}, 1},
      {"1.0 s apart", {{0, "Nudge", true, false}, {1.0, "Nudge", true, false}}, 2},
      {"a long chain 0.5 s apart",
       {{0, "Nudge", true, false}, {0.5, "Nudge", true, false}, {1.0, "Nudge", true, false},
        {1.5, "Nudge", true, false}, {2.0, "Nudge", true, false}},
       1},
      {"without coalescing", {{0, "Nudge", false, false}, {0.1, "Nudge", false, false}}, 2},
      {"another name", {{0, "Nudge", true, false}, {0.1, "Move", true, false}}, 2},
      {"both sides after one side", {{0, "Nudge", true, false}, {0.1, "Nudge", true, true}}, 2},
      {"both sides twice", {{0, "Nudge", true, true}, {0.1, "Nudge", true, true}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearModelUndo(app);
    for (const Call& call : c.calls) {
      fakeNow = 5000 + call.at;
      pushUndo(app, call.name, call.coalesce, false, call.bothSides);
    }
    EXPECT_EQ(modelUndo().size(), c.steps);
    // The time moves on even when a call joined the step before it, which is what keeps a long
    // chain together.
    EXPECT_EQ(actionsOf(app).lastUndoTime, fakeNow);
  }
}

TEST_F(ModelUndoTest, TheThirteenthStepDropsTheOldest) {
  std::vector<int32_t> ids;
  for (int i = 0; i < 13; ++i) {
    pushUndo(app, "Step " + std::to_string(i), false, false, false);
    ids.push_back(modelUndo().back().id);
  }
  ASSERT_EQ(modelUndo().size(), 12u);
  // Thirteen steps against a limit of twelve: ids[0] is gone and ids[1] is now the oldest.
  EXPECT_EQ(modelUndo().front().id, ids[1]);
  EXPECT_EQ(modelUndo().back().id, ids[12]);
  // The document keeps its own hundred.
  for (int i = 0; i < 20; ++i) addVector("Vector");
  // The two limits are counted apart, so twenty document steps push no model step out.
  EXPECT_EQ(app.document->undoStack.size(), 20u);
  EXPECT_EQ(modelUndo().size(), 12u);
}

TEST_F(ModelUndoTest, ADesignEditAfterAModelUndoLeavesNothingToRedoInTheModel) {
  pushUndo(app, "Block", false, false, false);
  addBlock("Block");
  undoCommand(app);
  EXPECT_EQ(components(), 0u);
  ASSERT_EQ(modelRedo().size(), 1u);
  addVector("Vector");
  // The vector is newer than the undone block, so Redo must discard the model's entry and change
  // nothing.
  redoCommand(app);
  EXPECT_TRUE(modelRedo().empty());
  EXPECT_EQ(components(), 0u);
  EXPECT_EQ(objects(), 1u);
}

TEST_F(ModelUndoTest, AModelStepAfterADocumentUndoLeavesNothingToRedoInTheDocument) {
  addVector("Vector");
  undoCommand(app);
  EXPECT_TRUE(canRedo(*app.document));
  pushUndo(app, "Block", false, false, false);
  addBlock("Block");
  redoCommand(app);
  // The same rule the other way round: the newer model step makes the undone vector unavailable,
  // and the block stays.
  EXPECT_FALSE(canRedo(*app.document));
  EXPECT_EQ(objects(), 0u);
  EXPECT_EQ(components(), 1u);
}

TEST_F(ModelUndoTest, AComponentChangedAfterItsStepComesBackByteForByte) {
  const ComponentPtr c = addBlock("Block");
  c->field->data[3] = 7.5f;
  updateRelief(model());
  const std::string before = jsonText(reliefToJson(model()));
  // The step needs its own copy of the component and its height field. If it shared them, the
  // edits below would reach the step too and Undo would bring back the edited model.
  pushUndo(app, "Edit", false, false, false);
  // Edits in place of the very objects the model holds.
  c->field->data[3] = 1.25f;
  shiftComponent(*c, 3, -2);
  c->name = "Renamed";
  c->zScale = 2;
  rotateComponent(*c, 30);
  markModelChanged(app);
  updateActiveModel(app);
  // Shows that the edits do alter the text, without which the comparison after Undo would prove
  // nothing.
  ASSERT_NE(jsonText(reliefToJson(model())), before);
  undoCommand(app);
  updateActiveModel(app);
  EXPECT_EQ(jsonText(reliefToJson(model())), before);
  // And the step that Redo holds is as safe from later edits.
  redoCommand(app);
  // This pointer is kept across the Undo below. Writing 99 through it would spoil the Redo entry
  // if that entry still held the live component.
  const ComponentPtr again = model().components[0];
  const std::string redone = jsonText(reliefToJson(model()));
  undoCommand(app);
  again->field->data[0] = 99;
  EXPECT_EQ(jsonText(reliefToJson(model())), before);
  redoCommand(app);
  EXPECT_EQ(jsonText(reliefToJson(model())), redone);
}

TEST_F(ModelUndoTest, AStepOfBothSidesPutsBothModelsBack) {
  const ReliefPtr bottom = reliefOfSide(app, 1);
  pushUndo(app, "Mirror both", false, false, true);
  // The active side is held by the step itself, so only side 1 appears in others.
  ASSERT_EQ(modelUndo().back().others.size(), 1u);
  EXPECT_EQ(modelUndo().back().others[0].side, 1);
  addBlock("Top");
  ComponentPtr b = newComponent(*bottom, "Bottom", "shape");
  b->field = newHeightGrid(4, 4, 0, 0, bottom->cell, 1);
  addComponent(*bottom, b, true);
  undoCommand(app);
  EXPECT_EQ(components(), 0u);
  // Read through the pointer taken before the step: Undo has to refill that same model, since a
  // replacement would leave this one with its block.
  EXPECT_TRUE(bottom->components.empty());
  redoCommand(app);
  EXPECT_EQ(components(), 1u);
  EXPECT_EQ(bottom->components.size(), 1u);
}

TEST_F(ModelUndoTest, WithoutAModelNothingIsRecorded) {
  actionsOf(app).activeRelief = nullptr;
  pushUndo(app, "Block", false, false, false);
  EXPECT_TRUE(modelUndo().empty());
}

TEST_F(ModelUndoTest, StartPointMovesAreReplayedWithTheirStep) {
  const DocObject v = addVector("Vector");
  Toolpath tp = toolpathWithMoves(*app.document, "Profile", 0, 0, 2);
  tp->sourceIds = {v->id};
  tp->params = std::make_shared<Json>(Json::parse(R"({"positions":[{"id":)" + std::to_string(v->id) + R"(,"t":0.5}]})"));
  auto t = [&] { return (*tp->params)["positions"][0]["t"].get<double>(); };
  // The start-point tool: its step, the record, the shift.
  pushDocUndo(*app.document, "Set start point");
  // The record is tied to the step by its id, so undoTopId is read after the push.
  actionsOf(app).pathShifts.push_back({undoTopId(*app.document), v->id, 0.25});
  shiftPathPositions(app, v->id, 0.25);
  // A shift of 0.25 lowers t from 0.5 to 0.25; Undo applies the opposite and Redo applies it
  // again.
  EXPECT_DOUBLE_EQ(t(), 0.25);
  undoCommand(app);
  EXPECT_DOUBLE_EQ(t(), 0.5);
  redoCommand(app);
  EXPECT_DOUBLE_EQ(t(), 0.25);
  // Undoing another step replays nothing.
  undoCommand(app);
  // This second Undo takes back the step that added the vector. No shift is recorded under its id,
  // so t stays at 0.5.
  undoCommand(app);
  EXPECT_DOUBLE_EQ(t(), 0.5);
}

TEST_F(ModelUndoTest, CreateShapeNeedsClosedVectors) {
  DocumentData& doc = *app.document;
  Path open = rectPath(10, 10, 40, 40);
  open.closed = false;
  addPathObject(doc, open, "Open")->selected = true;
  ShapeParams settings;
  initShapeParams(settings);
  EXPECT_FALSE(createShapeFromSelection(app, settings));
  EXPECT_EQ(app.status.message, "Select closed vectors to create a shape");
  EXPECT_EQ(components(), 0u);
  // A refused command leaves no step behind, so Undo has no empty step to walk through.
  EXPECT_TRUE(modelUndo().empty());

  addPathObject(doc, rectPath(100, 100, 40, 30), "Closed")->selected = true;
  // Read before the call, because the new component takes this number into its name.
  const int32_t next = model().nextId;
  EXPECT_TRUE(createShapeFromSelection(app, settings));
  ASSERT_EQ(components(), 1u);
  EXPECT_EQ(model().components[0]->name, "Shape " + std::to_string(next));
  EXPECT_EQ(app.status.message, "Created component Shape " + std::to_string(next));
  EXPECT_EQ(actionsOf(app).activeComponentId, model().components[0]->id);
  ASSERT_EQ(modelUndo().size(), 1u);
  EXPECT_EQ(modelUndo().back().name, "Create shape");
  undoCommand(app);
  EXPECT_EQ(components(), 0u);
}

}  // namespace
}  // namespace mirsel
