// The Component from Image and Sculpting forms driven by scripted frames on a real job: the image
// line of a picture Pillow made, the notices and buttons that follow the selection, the commands
// the buttons run, a stroke of the 3D view's brush while the form is open, and the number rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "actions/modelcommands.h"
#include "actions/modelundo.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "base/fileio.h"
#include "codecs/bitmap.h"
#include "codecs/imageload.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/formframe.h"
#include "panels/modelbuildforms.h"
#include "panels/profilecommands.h"
#include "modelbuild_support.h"
#include "relief/componentedits.h"
#include "relief/queries.h"
#include "relief/sculpt.h"
#include "support/testsupport.h"
#include "views/modelstate.h"
#include "views/sculpting.h"
#include "views/viewhooks.h"

namespace mirsel {
namespace {

// Drives the image and sculpting forms one scripted frame at a time. A test picks a form through
// app.formKind, draws it with frame(), then types or clicks and reads the outcome from the
// settings, the model, the status line or the undo steps. The settings live in app and outlast a
// frame, so tests also set them directly. After a change of form or selection a frame has to run
// before the shown text is checked.
class SculptFormsTest : public ModelBuildFormsBase {
 protected:
  SculptParams& brush() { return modelViewOf(app).sculpt; }
  ImageToolSettings& imageSettings() { return profileFormOf(app).imageSettings; }

  // A 40 x 30 picture from Pillow (a left-to-right grey ramp, the right quarter transparent) placed
  // over 20 x 15 mm at (30, 40), selected.
  DocObject pillowPicture(const std::string& name) {
    const std::string path = scratch.str("ramp.png");
    // Grey is x * 6, so it runs from 0 to 234 at x = 39 and stays within a byte. Alpha is 0 from x
    // = 30 on, which leaves 30 of the 40 columns opaque.
    const std::string program =
        "from PIL import Image\n"
        "im = Image.new('RGBA', (40, 30))\n"
        "for y in range(30):\n"
        "    for x in range(40):\n"
        "        im.putpixel((x, y), (x * 6, x * 6, x * 6, 0 if x >= 30 else 255))\n"
        "im.save('" + path + "')\n";
    std::string out;
    EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", program}, out), 0) << out;
    const std::string bytes = readFileBytes(path);
    const Image image = decodeImage(bytes);
    auto picture = std::make_shared<DocObjectData>();
    picture->kind = ObjKind::bitmap;
    picture->name = name;
    picture->bitmap = bitmapFromPixels(image->width, image->height, image->data, bytes);
    picture->bitmapOrigin = {30, 40};
    // 40 px over 20 mm and 30 px over 15 mm both give 0.5 mm per pixel, so the opaque part ends at
    // x = 30 + 15 = 45 mm.
    picture->bitmapSize = {20, 15};
    addObject(*app.document, picture);
    selectObjectsById(*app.document, {picture->id});
    return picture;
  }

};

// Without a picture the number rows still work and write to the settings; what goes is Apply.
TEST_F(SculptFormsTest, ImageFormWithoutAPictureShowsTheNoticeAndOnlyClose) {
  imageComponentDefaults(app);
  EXPECT_EQ(imageSettings().height, 3);
  EXPECT_TRUE(imageSettings().alphaCutout);
  app.formKind = FormKind::bitmapComponent;
  frame();
  EXPECT_TRUE(has("Select an image in the 2D view first (File > Import Image)."));
  EXPECT_TRUE(has("Close"));
  EXPECT_FALSE(has("Apply"));
  typeInto("Height", "7");
  EXPECT_EQ(imageSettings().height, 7);
  // Opened again, the form keeps what was set.
  imageComponentDefaults(app);
  EXPECT_EQ(imageSettings().height, 7);
}

TEST_F(SculptFormsTest, ImageFormNamesThePictureAndApplyBuildsTheBitmapComponent) {
  imageComponentDefaults(app);
  pillowPicture("Ramp");
  app.formKind = FormKind::bitmapComponent;
  frame();
  // The expected lengths go through formatJobLength too, so the test follows the job's units
  // instead of fixing a unit in the text.
  const std::string line = "Ramp  (40 x 30 px over " + formatJobLength(app.document->job, 20, 1) + " x " +
                           formatJobLength(app.document->job, 15, 1) + ")";
  EXPECT_TRUE(has(line)) << line;
  EXPECT_FALSE(has("Select an image in the 2D view first (File > Import Image)."));
  // Zero is raised to the row's lower limit of 0.001, so the form can't ask for a component
  // without height.
  typeInto("Height", "0");
  EXPECT_EQ(imageSettings().height, 0.001);
  typeInto("Height", "4");
  click("Apply");
  ASSERT_EQ(model->components.size(), 1u);
  const ComponentPtr made = model->components[0];
  EXPECT_EQ(made->kind, "bitmap");
  EXPECT_EQ(actionsOf(app).activeComponentId, made->id);
  EXPECT_EQ(app.status.message, "Created component " + made->name);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Component from image"});
  EXPECT_EQ(app.formKind, FormKind::bitmapComponent);
  // Light pixels stand high: the ramp's right end is higher than its left end.
  updateRelief(*model);
  // x = 44 mm lies 28 pixels in, where grey is 168, and x = 31 mm lies 2 pixels in, where it is
  // 12. Both are left of the transparent part that starts at 45 mm. The ramp is the same in each
  // row, so y = 47.5 just has to lie inside the picture.
  EXPECT_GT(componentHeightAtPoint(*model, made.get(), 30 + 14, 47.5),
            componentHeightAtPoint(*model, made.get(), 30 + 1, 47.5));
}

TEST_F(SculptFormsTest, SculptNoticesFollowTheSelection) {
  const std::string selectNotice =
      "Select the component to sculpt (Component Tree or 2D view). To sculpt the whole model, make a component from "
      "it; to sculpt freely, start from a flat plane.";
  app.formKind = FormKind::sculpt;
  frame();
  EXPECT_TRUE(has(selectNotice));
  EXPECT_FALSE(has("Component from visible model"));
  EXPECT_TRUE(has("Flat plane from material"));

  // Made in the model directly, not by a form command, so the blocks and the group add nothing to
  // the undo names checked below.
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 6);
  const ComponentPtr b = componentFormsBlock(*model, "B", 40, 10, 20, 12, 6);
  const ComponentPtr c = componentFormsBlock(*model, "C", 70, 10, 20, 12, 6);
  const ComponentPtr group = groupComponents(*model, {b->id, c->id}, "Pair");
  select({group});
  frame();
  // A group is no single component to sculpt, so the notice stays; the visible model button
  // appears now that the model has components.
  EXPECT_TRUE(has(selectNotice));
  EXPECT_TRUE(has("Component from visible model"));
  EXPECT_FALSE(has("Bake into one component"));

  select({a, b, c});
  frame();
  EXPECT_TRUE(has("3 components are selected. Sculpting works on a single component: bake them into one first."));
  EXPECT_FALSE(has(selectNotice));
  click("Bake into one component");
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Bake components"});

  // What the bake made is selected: the form sculpts it at once.
  const ComponentPtr baked = findComponent(*model, actionsOf(app).activeComponentId);
  ASSERT_TRUE(baked);
  frame();
  EXPECT_TRUE(has("Sculpting: " + baked->name));
  EXPECT_TRUE(has("Diameter"));
  EXPECT_FALSE(has(selectNotice));
}

TEST_F(SculptFormsTest, FlatPlaneButtonsAndTheSmudgeParagraph) {
  const DocObject open = addPathObject(*app.document, pathFromPoints({{10, 10}, {50, 30}}, false), "Line");
  const DocObject closed = addPathObject(*app.document, rectPath(60, 20, 30, 20), "Box");
  app.formKind = FormKind::sculpt;
  selectObjectsById(*app.document, {open->id});
  frame();
  click("Flat plane from selected vectors");  // disabled: no closed vector
  EXPECT_TRUE(model->components.empty());
  // One closed vector is enough to enable the button; the open line selected with it doesn't block
  // the command.
  selectObjectsById(*app.document, {open->id, closed->id});
  frame();
  click("Flat plane from selected vectors");
  ASSERT_EQ(model->components.size(), 1u);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Flat plane"});

  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 6);
  select({a});
  const std::string smudge = "Smudge drags the surface along with the stroke, like a thumb through clay: at full "
                             "strength what is under the brush centre follows the cursor.";
  for (SculptBrush k :
       {SculptBrush::smooth, SculptBrush::deposit, SculptBrush::carve, SculptBrush::flatten, SculptBrush::smudge}) {
    brush().brush = k;
    frame();
    // One comparison covers both directions: the paragraph must show for smudge and be absent for
    // the other four brushes.
    EXPECT_EQ(has(smudge), k == SculptBrush::smudge) << int(k);
  }
  // The loop ends on smudge, so the clicks on Deposit and Flatten each have to change the brush to
  // pass.
  frame();
  click("Deposit");
  EXPECT_EQ(brush().brush, SculptBrush::deposit);
  click("Flatten");
  EXPECT_EQ(brush().brush, SculptBrush::flatten);
}

TEST_F(SculptFormsTest, AStrokeWhileTheFormIsOpenChangesTheTargetInOneStep) {
  sculptDefaults(app);
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 60, 40, 6);
  select({a});
  app.formKind = FormKind::sculpt;
  frame();
  brush().brush = SculptBrush::deposit;
  brush().diameter = 8;
  brush().strength = 100;
  // A copy, not a reference: otherwise the later check would compare the changed field with
  // itself.
  const std::vector<float> before = a->field->data;
  const Bounds box = fieldRect(*model, *a);
  // The stroke runs through the middle of the block. Samples 5 mm apart with a diameter of 8
  // overlap, and together they reach 5 + 4 = 9 mm to either side of the centre.
  const double x = (box.minX + box.maxX) / 2, y = (box.minY + box.maxY) / 2;
  sculptStroke(app, x - 5, y, true);
  sculptStroke(app, x, y, false);
  sculptStroke(app, x + 5, y, false);
  // The stroke has to be ended before the undo check: its three samples must add up to a single
  // Sculpt step.
  sculptStrokeEnd(app);
  frame();
  EXPECT_NE(a->field->data, before);
  EXPECT_EQ(modelSteps(), std::vector<std::string>{"Sculpt"});
  EXPECT_EQ(app.formKind, FormKind::sculpt);
}

TEST_F(SculptFormsTest, EveryNumberRowRefusesBadTextAndClamps) {
  imageComponentDefaults(app);
  const ComponentPtr a = componentFormsBlock(*model, "A", 10, 10, 20, 12, 6);
  ImageToolSettings& img = imageSettings();
  SculptParams& p = brush();
  // value is a function so that each check reads the setting afresh after typing; start is a valid
  // text, typed before the bad ones.
  struct Case {
    std::function<void()> open;
    std::string label;
    std::function<double()> value;
    double low, high;
    std::string start;
  };
  // Order matters: an empty open keeps the form of the case before it. Base height and Smoothing
  // rely on Height's case, Strength on Diameter's, which also selects the block so that the brush
  // rows are drawn.
  const std::vector<Case> cases = {
      {[&] { app.formKind = FormKind::bitmapComponent; }, "Height", [&] { return img.height; }, 0.001, 1000, "12.5"},
      {[&] {}, "Base height", [&] { return img.baseHeight; }, -1000, 1000, "12.5"},
      {[&] {}, "Smoothing", [&] { return img.blurRadius; }, 0, 1000, "12.5"},
      {[&] { app.formKind = FormKind::sculpt; select({a}); }, "Diameter", [&] { return p.diameter; }, 0.1, 1000, "12.5"},
      {[&] {}, "Strength", [&] { return p.strength; }, 1, 100, "12"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    k.open();
    frame();
    typeInto(k.label, k.start);
    // Proves that the label drives this setting before the refusal checks, where an unconnected
    // value would stay unchanged too. 12.5 and 12 are exact in binary, so plain equality holds.
    ASSERT_EQ(k.value(), std::stod(k.start));
    expectNumberRowRefusesAndClamps(k.label, k.value, k.low, k.high);
  }
}

}  // namespace
}  // namespace mirsel
