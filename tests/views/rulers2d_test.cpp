// Rulers and guide lines of the 2D view: the ruler step and its subdivisions, guides made, moved and
// deleted by scripted pointer frames (undo steps, status texts, grid snapping, a list changed under
// the drag), the ruler menu's right click, and what the rulers and guides draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/path.h"
#include "state/appcontext.h"
#include "canvas_drawlist.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "views/rulers2d.h"
#include "views/view2d.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace rulers2d_test {
namespace {

using uitest::keyEvent;
using uitest::moveTo;
using uitest::pressAt;
using uitest::releaseAt;

// An 800 x 600 view at 2 px/mm centred on the design origin: design x = (sx - 400) / 2 and
// design y = (300 - sy) / 2. The rulers' band is 18 px.
class Rulers : public uitest::UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    app.ui = ui;
    app.canvas = canvas;
    app.document = makeDocument();
    app.settings.showRulers = true;
    app.settings.snapGrid = false;
    app.settings.gridSpacing = 10;
    views().viewRect = {0, 0, 800, 600};
    views().viewZoom = 2;
  }
  DocumentData& doc() { return *app.document; }
  ViewsState& views() { return viewsOf(app); }
  // One frame of the rulers' input pass.
  void step(const std::vector<InputEvent>& events) {
    frame(events, [&] { drawRulersAndGuides(app); });
  }
  std::vector<std::string> undoNames() {
    std::vector<std::string> out;
    for (const UndoStep& s : doc().undoStack) out.push_back(s.name);
    return out;
  }
  bool rulerMenuOpen() { return isPopupOpen(*ui, widgetId(*ui, "ctxruler2d")); }
  AppContext app;
};

bool sameGuides(const std::vector<Guide>& a, const std::vector<Guide>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].vertical != b[i].vertical || a[i].pos != b[i].pos) return false;
  return true;
}

TEST_F(Rulers, StepAndSubdivisionsFollowTheZoomAndTheUnits) {
  struct Case {
    Units units;
    double zoom;
    double stepUnits;
    int32_t mantissa, subdivisions, decimals;
  };
  const Case cases[] = {
      {Units::mm, 6, 10, 1, 5, 0},      // 60 px is exactly 10 mm: not 20, and below 80 px
      {Units::mm, 8, 10, 1, 10, 0},     // 10 mm is 80 px
      {Units::mm, 3, 20, 2, 4, 0},      // a step of 20 always gets 4
      {Units::mm, 1.2, 50, 5, 5, 0},    // and 50 gets 5
      {Units::mm, 600, 0.1, 1, 5, 1},   // 60 px is 0.1 mm
      {Units::inches, 60 / 12.7, 0.5, 5, 5, 1},  // 0.5 in needs one decimal
      {Units::inches, 60 / 25.4, 1, 1, 4, 0},    // 1 in at 60 px: below 64
      {Units::inches, 3, 1, 1, 8, 0},            // 1 in at 76 px
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.zoom) + (c.units == Units::inches ? " in" : " mm"));
    doc().job.units = c.units;
    views().viewZoom = c.zoom;
    const RulerStep s = rulerStep(app);
    EXPECT_DOUBLE_EQ(s.stepUnits, c.stepUnits);
    EXPECT_NEAR(s.stepMm, c.units == Units::inches ? c.stepUnits * 25.4 : c.stepUnits, 1e-12);
    EXPECT_EQ(s.mantissa, c.mantissa);
    EXPECT_EQ(rulerSubdivisions(app, s), c.subdivisions);
    EXPECT_EQ(rulerDecimals(s.stepUnits), c.decimals);
  }
}

TEST_F(Rulers, DecimalsOfASteppedLabel) {
  const std::pair<double, int32_t> cases[] = {{0.5, 1}, {0.25, 1}, {0.05, 2}, {0.001, 3}, {1, 0}, {20, 0}, {1e10, 0}};
  for (const auto& [step, decimals] : cases) EXPECT_EQ(rulerDecimals(step), decimals) << step;
}

TEST_F(Rulers, WideLabelsGrowTheStepUntilTheyFit) {
  // Far out the labels carry ten digits: wider than 60 px less the 10 px of room.
  views().viewCentreX = views().viewCentreY = 1e9;
  views().viewZoom = 6;
  const RulerStep s = rulerStep(app);
  EXPECT_GT(s.stepMm, 10);
  const std::string label = formatNumber(std::round(1e9 / s.stepMm) * s.stepUnits, 0);
  EXPECT_EQ(label.size(), 10u);
  EXPECT_GE(s.stepMm * 6, textWidth(*ui, label, smallFontSize(*ui) - 1, 0) + 10);
}

TEST_F(Rulers, TheStepStopsGrowingAfterFiveTries) {
  views().viewZoom = 6;
  // Labels that widen faster than the step with every measurement never fit: each try takes four,
  // and the fifth try's step is the answer.
  int calls = 0;
  const RulerStep s = rulerStepMeasured(app, [&calls](const std::string&) { return 10 * std::pow(3.0, ++calls); });
  EXPECT_EQ(calls, 20);
  // The fifth try looked for 10 * 3^16 + 10 px, the fourth's widest label and 10 of room: 7.2e7 mm.
  EXPECT_DOUBLE_EQ(s.stepUnits, 1e8);
  // Labels that fit at once take one try.
  calls = 0;
  rulerStepMeasured(app, [&calls](const std::string&) { return ++calls, 5.0; });
  EXPECT_EQ(calls, 4);
}

TEST_F(Rulers, SnappingToTheMinorTicks) {
  views().viewZoom = 6;  // step 10 mm with 5 subdivisions: ticks every 2 mm
  EXPECT_DOUBLE_EQ(snapToRulerTicks(app, 13.1), 14);
  EXPECT_DOUBLE_EQ(snapToRulerTicks(app, -12.9), -12);
}

TEST_F(Rulers, ANewGuideIsOneUndoStepFromItsFirstMove) {
  step({moveTo(5, 300), pressAt(5, 300)});
  EXPECT_EQ(app.edit.dragMode, kDragGuide);
  EXPECT_EQ(views().guideDragIndex, -1);
  EXPECT_TRUE(views().guideDragVertical);  // out of the left ruler
  EXPECT_TRUE(views().guideDragNew);
  EXPECT_TRUE(doc().undoStack.empty());
  EXPECT_TRUE(app.status.message.empty());  // no status before it leaves the ruler
  step({moveTo(200, 300)});
  ASSERT_EQ(doc().guides.size(), 1u);
  EXPECT_TRUE(doc().guides[0].vertical);
  EXPECT_DOUBLE_EQ(doc().guides[0].pos, -100);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Add guide line"});
  EXPECT_TRUE(doc().modified);
  step({moveTo(211, 300)});
  EXPECT_DOUBLE_EQ(doc().guides[0].pos, -94.5);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Add guide line"});
  EXPECT_EQ(app.status.message,
            "Vertical line at X -94.5 mm   (drop it on the ruler to delete it; Ctrl toggles grid snapping)");
  EXPECT_EQ(ui->cursor, CursorKind::sizeWE);
  step({releaseAt(211, 300)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_EQ(views().guideDragIndex, -1);
  ASSERT_EQ(doc().guides.size(), 1u);
  undo(doc());
  EXPECT_TRUE(doc().guides.empty());
}

TEST_F(Rulers, AGuideDroppedOnItsOwnRulerGoesAndOnTheOtherStays) {
  // Out of the top ruler: a horizontal guide; the top ruler deletes it.
  step({moveTo(300, 5), pressAt(300, 5)});
  EXPECT_FALSE(views().guideDragVertical);
  step({moveTo(300, 200)});
  ASSERT_EQ(doc().guides.size(), 1u);
  EXPECT_DOUBLE_EQ(doc().guides[0].pos, 50);
  EXPECT_EQ(app.status.message,
            "Horizontal line at Y 50 mm   (drop it on the ruler to delete it; Ctrl toggles grid snapping)");
  step({moveTo(300, 4)});
  EXPECT_TRUE(views().guideOverRuler);
  EXPECT_EQ(app.status.message, "Release to delete this line");
  EXPECT_EQ(ui->cursor, CursorKind::sizeNS);
  step({releaseAt(300, 4)});
  EXPECT_TRUE(doc().guides.empty());
  EXPECT_EQ(app.status.message, "Guide line deleted");
  // The deletion joined the drag's own step.
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Add guide line"});

  // Dropped on the left ruler, a horizontal guide stays (at its last place off the ruler).
  step({moveTo(300, 5), pressAt(300, 5)});
  step({moveTo(300, 100)});
  step({moveTo(6, 100)});
  EXPECT_FALSE(views().guideOverRuler);
  step({releaseAt(6, 100)});
  ASSERT_EQ(doc().guides.size(), 1u);
  EXPECT_DOUBLE_EQ(doc().guides[0].pos, 100);
  EXPECT_EQ(app.edit.dragMode, 0);
}

TEST_F(Rulers, ANewGuideReleasedOnItsRulerLeavesNoTrace) {
  step({moveTo(5, 300), pressAt(5, 300)});
  step({moveTo(9, 320)});
  step({releaseAt(9, 320)});
  EXPECT_TRUE(doc().guides.empty());
  EXPECT_TRUE(doc().undoStack.empty());
  EXPECT_FALSE(doc().modified);
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_FALSE(views().guideDragNew);
}

TEST_F(Rulers, MovingAGuidePutsItLastAndRecordsOneStep) {
  doc().guides = {newGuide(true, 0), newGuide(false, 10), newGuide(true, 50)};
  // The guide x = 0 lies at sx 400; a press 1 px off grabs it.
  step({moveTo(401, 300), pressAt(401, 300)});
  EXPECT_EQ(app.edit.dragMode, kDragGuide);
  EXPECT_EQ(views().guideDragIndex, 0);
  EXPECT_FALSE(views().guideDragNew);
  // 2 px from the press moves nothing.
  step({moveTo(403, 300)});
  EXPECT_TRUE(doc().undoStack.empty());
  EXPECT_DOUBLE_EQ(doc().guides[0].pos, 0);
  step({moveTo(421, 300)});
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Move guide line"});
  ASSERT_EQ(doc().guides.size(), 3u);
  EXPECT_TRUE(doc().guides[2].vertical);
  EXPECT_DOUBLE_EQ(doc().guides[2].pos, 10.5);
  EXPECT_DOUBLE_EQ(doc().guides[0].pos, 10);  // the others keep their order
  EXPECT_EQ(views().guideDragIndex, 2);
  // Back near the press it keeps following the pointer.
  step({moveTo(401, 300)});
  EXPECT_DOUBLE_EQ(doc().guides[2].pos, 0.5);
  step({releaseAt(401, 300)});
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Move guide line"});
  // Found first by the hit test now.
  EXPECT_EQ(guidesNear(app, 401, 300, true, true).front(), 2);
}

TEST_F(Rulers, APressAndReleaseOnAGuideRecordsNothing) {
  doc().guides = {newGuide(true, 0)};
  step({moveTo(400, 300), pressAt(400, 300)});
  step({moveTo(402, 300)});  // 2 px: not yet a move
  step({releaseAt(402, 300)});
  EXPECT_TRUE(doc().undoStack.empty());
  EXPECT_FALSE(doc().modified);
  EXPECT_DOUBLE_EQ(doc().guides[0].pos, 0);
}

TEST_F(Rulers, AGuideDraggedStraightOntoItsRulerIsDeletedAsItsOwnStep) {
  doc().guides = {newGuide(true, 0)};
  step({moveTo(400, 300), pressAt(400, 300)});
  step({moveTo(6, 300)});
  step({releaseAt(6, 300)});
  EXPECT_TRUE(doc().guides.empty());
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Delete guide line"});
  EXPECT_EQ(app.status.message, "Guide line deleted");
}

TEST_F(Rulers, CtrlInvertsGridSnapping) {
  struct Case {
    bool snapGrid, ctrl;
    double pos;
  };
  // The pointer at design x -93.5.
  const Case cases[] = {{false, false, -93.5}, {true, false, -90}, {false, true, -90}, {true, true, -93.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.snapGrid) + std::to_string(c.ctrl));
    doc().guides.clear();
    app.settings.snapGrid = c.snapGrid;
    step({moveTo(5, 300), pressAt(5, 300)});
    if (c.ctrl) step({keyEvent(Key::control, modControl)});
    step({moveTo(213, 300)});
    ASSERT_EQ(doc().guides.size(), 1u);
    EXPECT_DOUBLE_EQ(doc().guides[0].pos, c.pos);
    step({releaseAt(213, 300)});
    if (c.ctrl) step({keyEvent(Key::control, 0, false)});
  }
}

TEST_F(Rulers, AListChangedUnderTheDragEndsItAndTouchesNoGuide) {
  // The dragged guide x = 0 moves to the end; an undo during the drag puts the list back, where
  // the drag's index now names another guide.
  doc().guides = {newGuide(true, 0), newGuide(true, 50)};
  step({moveTo(400, 300), pressAt(400, 300)});
  step({moveTo(430, 300)});
  ASSERT_EQ(views().guideDragIndex, 1);
  undo(doc());
  const std::vector<Guide> before = doc().guides;
  step({moveTo(440, 300)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_EQ(views().guideDragIndex, -1);
  step({releaseAt(440, 300)});
  EXPECT_TRUE(sameGuides(doc().guides, before));

  // An index past the end of the list likewise.
  doc().guides = {newGuide(true, 0)};
  doc().undoStack.clear();
  step({moveTo(400, 300), pressAt(400, 300)});
  doc().guides.clear();
  step({moveTo(6, 300)});
  step({releaseAt(6, 300)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_TRUE(doc().guides.empty());
  EXPECT_TRUE(doc().undoStack.empty());
  EXPECT_NE(app.status.message, "Guide line deleted");
}

TEST_F(Rulers, WhatAPressOnAGuideLeavesAlone) {
  doc().guides = {newGuide(true, 0)};
  // Rulers hidden: guides are neither grabbable nor found.
  app.settings.showRulers = false;
  step({moveTo(400, 300), pressAt(400, 300)});
  step({releaseAt(400, 300)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_TRUE(guidesNear(app, 400, 300, true, true).empty());
  // Nor does a press on the left band start anything then.
  step({moveTo(5, 300), pressAt(5, 300)});
  step({releaseAt(5, 300)});
  EXPECT_EQ(app.edit.dragMode, 0);
  app.settings.showRulers = true;
  // Another tool than Select.
  app.edit.toolMode = ToolMode::rectangle;
  step({moveTo(400, 300), pressAt(400, 300)});
  step({releaseAt(400, 300)});
  EXPECT_EQ(app.edit.dragMode, 0);
  app.edit.toolMode = ToolMode::select;
  // A design object within 6 px of the press: the object wins.
  addPathObject(doc(), pathFromPoints({{2, -50}, {2, 50}}, false), "line");
  EXPECT_TRUE(objectOrComponentAt(app, 400, 300));
  step({moveTo(400, 300), pressAt(400, 300)});
  step({releaseAt(400, 300)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_TRUE(guidesAtPointer(app, 400, 300).empty());
  // Another widget holding the pointer.
  doc().objects.clear();
  ui->activeId = widgetId(*ui, "another");
  drawRulersAndGuides(app);
  EXPECT_EQ(app.edit.dragMode, 0);
}

TEST_F(Rulers, AShortRightClickOnOneRulerOpensTheRulerMenu) {
  // Two coincident vertical guides at x = -50 (sx 300) and a horizontal one.
  doc().guides = {newGuide(true, -50), newGuide(false, 0), newGuide(true, -50)};
  struct Case {
    double x0, y0, x1, y1;
    bool opens;
  };
  const Case cases[] = {
      {300, 5, 300, 5, true},        // on the top ruler
      {300, 5, 302.9, 5, true},      // under 3 px
      {300, 5, 303, 5, false},       // 3 px is too far
      {5, 300, 5, 301, true},        // on the left ruler
      {5, 5, 5, 5, false},           // the corner
      {300, 5, 300, 30, false},      // released off the rulers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x1) + "," + std::to_string(c.y1));
    closePopup(*ui);
    step({moveTo(c.x0, c.y0), pressAt(c.x0, c.y0, MouseButton::right)});
    EXPECT_EQ(app.edit.dragMode, kDragRulerPress);
    step({moveTo(c.x1, c.y1), releaseAt(c.x1, c.y1, MouseButton::right)});
    EXPECT_EQ(app.edit.dragMode, 0);
    EXPECT_EQ(rulerMenuOpen(), c.opens);
  }
  // The top ruler's click at sx 300: both vertical markers, none of the horizontal one.
  closePopup(*ui);
  step({moveTo(300, 5), pressAt(300, 5, MouseButton::right)});
  step({releaseAt(301, 6, MouseButton::right)});
  ASSERT_TRUE(rulerMenuOpen());
  EXPECT_TRUE(views().rulerClick.onTopRuler);
  EXPECT_DOUBLE_EQ(views().rulerClick.pos, snapToRulerTicks(app, -49.5));
  ASSERT_EQ(views().rulerClick.guides.size(), 2u);
  EXPECT_EQ(views().contextGuide, 2);
  EXPECT_EQ(deleteLinesLabel(int64_t(views().rulerClick.guides.size())), "Delete 2 lines");
  deleteGuides(app, views().rulerClick.guides);
  ASSERT_EQ(doc().guides.size(), 1u);
  EXPECT_FALSE(doc().guides[0].vertical);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Delete guide lines"});
  // A left press in the corner is a ruler press that opens nothing.
  closePopup(*ui);
  step({moveTo(5, 5), pressAt(5, 5)});
  EXPECT_EQ(app.edit.dragMode, kDragRulerPress);
  step({releaseAt(5, 5)});
  EXPECT_EQ(app.edit.dragMode, 0);
  EXPECT_FALSE(rulerMenuOpen());
}

TEST_F(Rulers, GuideCommandsAndLabels) {
  EXPECT_EQ(deleteLinesLabel(1), "Delete 1 line");
  EXPECT_EQ(deleteLinesLabel(2), "Delete 2 lines");
  EXPECT_EQ(deleteLinesLabel(0), "Delete 0 lines");
  addGuide(app, true, 12.25);
  addGuide(app, false, -3);
  EXPECT_EQ(guideLabel(app, doc().guides[0]), "X 12.25 mm");
  EXPECT_EQ(guideLabel(app, doc().guides[1]), "Y -3 mm");
  doc().job.units = Units::inches;
  EXPECT_EQ(guideLabel(app, newGuide(true, 25.4)), "X 1 in");
  doc().job.units = Units::mm;
  deleteGuides(app, {});
  deleteGuides(app, {newGuide(true, 12.25)});
  ASSERT_EQ(doc().guides.size(), 1u);
  deleteAllGuides(app);
  EXPECT_TRUE(doc().guides.empty());
  deleteAllGuides(app);  // nothing left: no step
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Add guide line", "Add guide line", "Delete guide line",
                                                   "Delete guide lines"}));
  // The dialog on an existing guide shows that guide; on none, the given values.
  doc().guides = {newGuide(false, 7)};
  openGuideDialog(app, 0, true, 99);
  EXPECT_EQ(views().guideDialogIndex, 0);
  EXPECT_FALSE(views().guideDialogVertical);
  EXPECT_DOUBLE_EQ(views().guideDialogPos, 7);
  EXPECT_TRUE(views().guideDialog.open);
  openGuideDialog(app, 5, true, 99);
  EXPECT_EQ(views().guideDialogIndex, -1);
  EXPECT_TRUE(views().guideDialogVertical);
  EXPECT_DOUBLE_EQ(views().guideDialogPos, 99);
}

TEST_F(Rulers, HitTestPrefersTheLatestGuideWithinReach) {
  doc().guides = {newGuide(true, 0), newGuide(true, 1), newGuide(false, 0)};
  // sx 400 and 402; sy 300.
  EXPECT_EQ(guidesNear(app, 401, 300, true, true), (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(guidesNear(app, 401, 300, true, false), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(guidesNear(app, 397, 250, true, true), (std::vector<int32_t>{0}));  // 3 px from sx 400 only
  EXPECT_TRUE(guidesNear(app, 395, 250, true, true).empty());
  EXPECT_EQ(guidesNear(app, 407, 250, true, true, 6), (std::vector<int32_t>{1}));
  // After touch input the reach is 22 px.
  ui->touchInput = true;
  EXPECT_EQ(guidesNear(app, 420, 250, true, true).size(), 2u);
}

// ---- drawing, read from the canvas's draw list ----

struct FilledRect {
  double x0, y0, x1, y1;
  std::array<uint8_t, 4> rgba;
};

// The solid rectangles the canvas holds (fillRect's quads, two triangles each), in drawing order.
std::vector<FilledRect> filledRects(const Canvas& c) {
  std::vector<FilledRect> out;
  const std::vector<CanvasVertex> triangles = recordedTriangles(c);
  for (size_t i = 0; i + 5 < triangles.size(); i += 6) {
    const CanvasVertex* v = &triangles[i];
    if (int(v[0].q[2]) != int(DrawMode::solid)) continue;
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int k = 0; k < 6; ++k) {
      x0 = std::min(x0, double(v[k].x)), x1 = std::max(x1, double(v[k].x));
      y0 = std::min(y0, double(v[k].y)), y1 = std::max(y1, double(v[k].y));
    }
    out.push_back({x0, y0, x1, y1, {v[0].r, v[0].g, v[0].b, v[0].a}});
  }
  return out;
}


TEST_F(Rulers, GuideLinesAndMarkersInTheirColours) {
  // Vertical x = 10 (sx 420), horizontal y = 20 (sy 260), and a vertical one under the corner.
  doc().guides = {newGuide(true, 10), newGuide(false, 20), newGuide(true, -195)};
  frame({moveTo(600, 500)}, [&] {
    drawGuideLines(app);
    drawRulers(app);
  });
  const std::vector<FilledRect> rects = filledRects(*canvas);
  const Color green = hexColor(0x28aa3c, 1), red = hexColor(0xdc2828, 1);
  auto has = [&](double x0, double y0, double x1, double y1, const Color& c) {
    for (const FilledRect& r : rects)
      if (std::abs(r.x0 - x0) < 1e-3 && std::abs(r.y0 - y0) < 1e-3 && std::abs(r.x1 - x1) < 1e-3 &&
          std::abs(r.y1 - y1) < 1e-3 && sameStoredColor(r.rgba, c))
        return true;
    return false;
  };
  // Lines across the view, not emphasised (the pointer is far).
  EXPECT_TRUE(has(420, 0, 421, 600, withAlpha(green, 0.55)));
  EXPECT_TRUE(has(0, 260, 800, 261, withAlpha(red, 0.55)));
  EXPECT_TRUE(has(10, 0, 11, 600, withAlpha(green, 0.55)));  // the line under the corner is drawn
  // Markers on the rulers; none for the guide at sx 10, under the corner.
  EXPECT_TRUE(has(419, 0, 422, 17, withAlpha(green, 0.95)));
  EXPECT_TRUE(has(0, 259, 17, 262, withAlpha(red, 0.95)));
  EXPECT_FALSE(has(9, 0, 12, 17, withAlpha(green, 0.95)));
  // The corner square last.
  ASSERT_FALSE(rects.empty());
  const FilledRect& last = rects.back();
  EXPECT_DOUBLE_EQ(last.x1 - last.x0, 18);
  EXPECT_DOUBLE_EQ(last.y1 - last.y0, 18);
  EXPECT_TRUE(sameStoredColor(last.rgba, ui->theme.panelBg));

  // With the pointer on the horizontal guide it is drawn emphasised.
  frame({moveTo(600, 261)}, [&] { drawGuideLines(app); });
  EXPECT_TRUE(filledRects(*canvas).size() == 3);
  const std::vector<FilledRect> again = filledRects(*canvas);
  EXPECT_TRUE(sameStoredColor(again[1].rgba, withAlpha(red, 0.9)));
  EXPECT_TRUE(sameStoredColor(again[0].rgba, withAlpha(green, 0.55)));
}

TEST_F(Rulers, MajorTicksStayOffTheCornerAndTheirLoopsStayWithinTheView) {
  views().viewZoom = 6;  // majors every 10 mm = 60 px
  frame({}, [&] { drawRulers(app); });
  const Color tick = ui->theme.textMuted;
  int majorsTop = 0;
  for (const FilledRect& r : filledRects(*canvas))
    if (sameStoredColor(r.rgba, tick) && r.y1 - r.y0 == 6 && r.x1 - r.x0 == 1) {
      EXPECT_GT(r.x0, 18);
      majorsTop += 1;
    }
  // sx = 400 + 60 k past the corner (18 < sx) up to the tick beyond the right edge: k = -6 ... 7.
  EXPECT_EQ(majorsTop, 14);
  // Far out, with a step of a fraction of a pixel on screen, the loops still end: the view at 1e300
  // mm draws no more ticks than it has pixels.
  views().viewCentreX = 1e300;
  views().viewZoom = 5000;
  frame({}, [&] { drawRulers(app); });
  EXPECT_LT(filledRects(*canvas).size(), size_t(20 * (800 + 600)));
  const TickRange r = tickRange(-1e300, 1e300, 1, 1402);
  EXPECT_EQ(r.count, 0);
  const TickRange wide = tickRange(-1e12, 1e12, 1e-3, 1402);
  EXPECT_EQ(wide.count, 1402);
  const TickRange exact = tickRange(-10, 10, 10, 100);
  EXPECT_EQ(exact.first, -1);
  EXPECT_EQ(exact.count, 3);
}

TEST_F(Rulers, TheReadoutFollowsTheDraggedGuide) {
  step({moveTo(5, 300), pressAt(5, 300)});
  beginCanvas(*canvas, 800, 600);
  drawGuideDragReadout(app);
  EXPECT_TRUE(canvas->vertices.empty());  // a new guide on its ruler has none
  step({moveTo(200, 300)});
  beginCanvas(*canvas, 800, 600);
  drawGuideDragReadout(app);
  EXPECT_FALSE(canvas->vertices.empty());
  step({releaseAt(200, 300)});
  beginCanvas(*canvas, 800, 600);
  drawGuideDragReadout(app);
  EXPECT_TRUE(canvas->vertices.empty());
}

}  // namespace
}  // namespace rulers2d_test
}  // namespace mirsel
