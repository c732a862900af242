// The window layout in scripted frames at 1500 x 900: the regions at scale 1 and 1.5, the sides
// squeezed by a narrow window, the splitters' limits, the layout stored once the button is up, the
// view tabs.
#include <gtest/gtest.h>

#include "app/furniture.h"
#include "app/layout.h"
#include "app/shell.h"
#include "base/jsontree.h"
#include "dialogs/dialogsstate.h"
#include "recorder.h"
#include "support/app/scriptedframe.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

using apptest::pointerEvent;
using apptest::ScriptedFrames;

std::string rectText(const Rect& r) {
  return apptest::numberText(r.x) + "," + apptest::numberText(r.y) + " " + apptest::numberText(r.w) + "x" +
         apptest::numberText(r.h);
}

// What the layout handed to the furniture, as the furniture recorded it.
struct Furniture {
  std::vector<std::string> sides;
  std::string toolbar, statusBar;
  void read(AppContext& app) {
    const FurnitureState& f = furnitureOf(app);
    sides.clear();
    for (int side = 0; side < 2; ++side)
      sides.push_back(std::to_string(side) + " " + rectText(f.sideRects[size_t(side)]) +
                      (f.sideOpen[size_t(side)] ? " open" : " closed"));
    toolbar = rectText(f.toolbarRect);
    statusBar = rectText(f.statusRect);
  }
};

TEST(LayoutTest, AFreshConfigurationPlacesEveryRegionAtBothScales) {
  for (const double s : {1.0, 1.5}) {
    SCOPED_TRACE(s);
    ScriptedFrames frames(1500, 900, s);
    AppContext& app = *frames.app;
    shellOf(app).welcomeShown = false;
    Furniture f;
    frames.frame({}, [&] { drawViews(app); });
    f.read(app);
    EXPECT_EQ(app.leftWidth, 240 * s);
    EXPECT_EQ(app.rightWidth, 260 * s);
    const double top = 62 * s, h = 900 - 24 * s - top;
    EXPECT_EQ(f.sides, (std::vector<std::string>{"0 " + rectText({0, top, 240 * s, h}) + " open",
                                                 "1 " + rectText({1500 - 260 * s, top, 260 * s, h}) + " open"}));
    EXPECT_EQ(rectText(viewsOf(app).viewRect), rectText({240 * s, top + 28 * s, 1500 - 500 * s, h - 28 * s}));
    EXPECT_EQ(f.toolbar, rectText({0, 26 * s, 1500, 36 * s}));
    EXPECT_EQ(f.statusBar, rectText({0, 900 - 24 * s, 1500, 24 * s}));
    ASSERT_FALSE(shellOf(app).menuTitleRects.empty());
    EXPECT_EQ(shellOf(app).menuTitleRects[0].second.y, 0);
    EXPECT_EQ(shellOf(app).menuTitleRects[0].second.h, 26 * s);
  }
}

class LayoutFrames : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  void SetUp() override { shellOf(app).welcomeShown = false; }
  void draw(const std::vector<InputEvent>& events = {}) {
    frames.frame(events, [&] { drawViews(app); });
  }
};

TEST_F(LayoutFrames, ANarrowWindowSqueezesBothSidesInProportion) {
  app.leftWidth = 400;
  app.rightWidth = 400;
  // Short by 60 pixels; the sides can give 160 and 140.
  WindowLayout l = layoutWindow(app, 900, 900, 1);
  EXPECT_TRUE(l.leftOpen && l.rightOpen);
  EXPECT_DOUBLE_EQ(l.lw, 400 - 160 * 60.0 / 300);
  EXPECT_DOUBLE_EQ(l.rw, 400 - 140 * 60.0 / 300);
  EXPECT_DOUBLE_EQ(l.centre.w, 900 - l.lw - l.rw);
  // Short by more than they can give: the side used last stays, the other shows its strip.
  app.activeSide = 1;
  l = layoutWindow(app, 600, 900, 1);
  EXPECT_FALSE(l.leftOpen);
  EXPECT_TRUE(l.rightOpen);
  EXPECT_EQ(l.lw, 22);
  EXPECT_EQ(l.rw, 400);
  app.activeSide = 0;
  l = layoutWindow(app, 500, 900, 1);
  EXPECT_TRUE(l.leftOpen);
  EXPECT_FALSE(l.rightOpen);
  EXPECT_EQ(l.rw, 22);
  EXPECT_EQ(l.lw, 500 - 160 - 22);  // as wide as the window leaves room for
  EXPECT_EQ(app.leftWidth, 400);
  EXPECT_EQ(app.rightWidth, 400);
  // Never narrower than 120 pixels.
  EXPECT_EQ(layoutWindow(app, 250, 900, 1).lw, 120);
}

TEST_F(LayoutFrames, StoredWidthsKeepTheirLimitsAndASideWithoutPanesTakesNoRoom) {
  app.leftWidth = 100;
  app.rightWidth = 900;
  WindowLayout l = layoutWindow(app, 1500, 900, 1);
  EXPECT_EQ(app.leftWidth, 240);
  EXPECT_EQ(app.rightWidth, 520);
  app.dockSides[1].clear();
  l = layoutWindow(app, 1500, 900, 1);
  EXPECT_EQ(l.rw, 0);
  EXPECT_EQ(l.lw, 240);
  app.settings.leftPanelOpen = false;
  l = layoutWindow(app, 1500, 900, 1);
  EXPECT_EQ(l.lw, 22);
  EXPECT_EQ(l.centre.w, 1500 - 22);
}

TEST_F(LayoutFrames, TheLeftSplitterStopsAtItsLimitsAndTheLayoutIsStoredOnRelease) {
  draw();
  const double y = 400;
  draw({pointerEvent(InputEventKind::pointerMove, 240, y)});
  draw({pointerEvent(InputEventKind::press, 240, y, MouseButton::left)});
  draw({pointerEvent(InputEventKind::pointerMove, 1400, y)});
  // The far right: at most 520, and the centre keeps 160 pixels.
  EXPECT_EQ(app.leftWidth, 520);
  EXPECT_TRUE(app.dockChanged);
  EXPECT_EQ(app.settings.dockLayout.find("520"), std::string::npos) << "stored while the button is down";
  draw({pointerEvent(InputEventKind::pointerMove, 10, y)});
  EXPECT_EQ(app.leftWidth, 240);
  draw({pointerEvent(InputEventKind::pointerMove, 450, y)});
  draw({pointerEvent(InputEventKind::release, 450, y, MouseButton::left)});
  draw();
  EXPECT_FALSE(app.dockChanged);
  std::string out;
  const std::string script = "import json, sys\nd = json.load(open(sys.argv[1]))\nprint(json.loads(d['dockLayout'])['leftWidth'])\n";
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script, frames.dir.str("mirsel/settings.json")}, &out), 0);
  EXPECT_EQ(out, "450.0\n");
}

TEST_F(LayoutFrames, ANarrowWindowLimitsTheLeftSplitterByTheCentre) {
  app.window->width = 700;
  draw();
  draw({pointerEvent(InputEventKind::pointerMove, 240, 400)});
  draw({pointerEvent(InputEventKind::press, 240, 400, MouseButton::left)});
  draw({pointerEvent(InputEventKind::pointerMove, 690, 400)});
  EXPECT_EQ(app.leftWidth, 700 - 260 - 160);
  draw({pointerEvent(InputEventKind::release, 690, 400, MouseButton::left)});
}

// The tabs share the centre's width: a click on its right end picks the last tab.
TEST_F(LayoutFrames, TheMachineTabShowsWhileConnectedOrCurrent) {
  draw();
  const Rect centre = {240, 62, 1500 - 500, 28};
  auto clickRightEnd = [&] {
    const double x = centre.x + centre.w - 10, y = centre.y + 14;
    frames.ui().time += 1;
    apptest::clickThrough([&](const std::vector<InputEvent>& e) { draw(e); }, x, y);
  };
  clickRightEnd();
  EXPECT_EQ(app.edit.mainView, MainView::model3D);
  app.machineStatus.connState = ConnectionState::connected;
  draw();
  clickRightEnd();
  EXPECT_EQ(app.edit.mainView, MainView::machine);
}

TEST_F(LayoutFrames, TheFirstFrameOfThe2DViewFitsItAndSaveImageNeedsAPicture) {
  ViewsState& views = viewsOf(app);
  draw();
  // The view was at its untouched start (zoom 2 about the origin): the first frame fitted it.
  EXPECT_NE(views.viewZoom, 2.0);
  EXPECT_TRUE(views.viewCentreX != 0 || views.viewCentreY != 0);
  // A view the user moved stays where it is.
  views.viewZoom = 3;
  views.viewCentreX = 10;
  draw();
  EXPECT_EQ(views.viewZoom, 3);
  EXPECT_EQ(views.viewCentreX, 10);
  // "Save Image..." waits for the 3D view; what the 3D view read back decides: a picture goes to
  // the file chooser, none says so.
  shellOf(app).saveImageRequested = true;
  app.edit.mainView = MainView::machine;
  draw();
  EXPECT_FALSE(shellOf(app).saveImageRequested);
  const FileChooserState& chooser = dialogsOf(app).chooser;
  if (shellOf(app).imageToSave) {
    ASSERT_TRUE(chooser.dialog && chooser.dialog->open);
    EXPECT_EQ(chooser.purpose, FilePurpose::saveImage);
    EXPECT_EQ(chooser.name, "preview.png");
  } else {
    EXPECT_EQ(app.status.message, "Nothing to save yet");
    EXPECT_FALSE(chooser.dialog && chooser.dialog->open);
  }
}

}  // namespace
}  // namespace mirsel
