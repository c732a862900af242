// The tool editor page over scripted frames: sizes shown in the window's units and typed back in
// millimetres, the tool's own units changing its rates, the thread mill's sentence, the stepover as
// a percentage, a material's own cutting values, the guessed shank, the designer button and the
// fields a laser has.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/materialdb.h"
#include "state/settingsseams.h"
#include "tooldb_fixture.h"
#include "ui/scroll.h"

namespace mirsel::tooldbtest {
namespace {

// Drives the tool editor page with scripted mouse and key events and checks both the widgets it
// reports and the tool it edits. The test and the library hold the same shared tool, so a typed
// value can be read straight from the test's handle, and a field set through that handle shows
// after the next draw. Widgets are found by their label in the last frame. One further down the
// page has to be scrolled into view before a click can reach it, and typed text goes to the field
// that click focused.
class ToolEditorFrames : public ToolDbFixture {
 protected:
  void TearDown() override {
    // One test installs a lambda that refers to its own local vector. If the seam kept it after
    // that test, a later call would write through a dangling reference.
    resetSettingsSeams();
    ToolDbFixture::TearDown();
  }
  // One tool, selected, with the window open and placed.
  Tool start(ToolKind kind, double diameter, int32_t sizesIn = 0) {
    // With 0 each size is shown in the tool's own units, with 2 in inches. It is set before the
    // window opens, so the first frame already uses it.
    app.settings.toolDbUnits = sizesIn;
    Tool t = newTool("Cutter", kind, diameter);
    t->id = 1;
    app.tools = {t};
    open();
    return t;
  }
  // Scrolls the page until the widget stands well inside the window.
  void reveal(const std::string& label) {
    // A widget reports its rectangle even while it is scrolled out of sight, and its y tells which
    // way to turn the wheel: at y 700 it is below 300, so the wheel goes by -2. The second draw
    // gives the page a frame to report the moved rectangles. The limit of 40 ends the search for a
    // widget that can't reach the band.
    for (int i = 0; i < 40 && has(label); ++i) {
      const Rect r = at(label);
      if (r.y > 80 && r.y + r.h < 640) return;
      draw({uitest::moveTo(r.x + 4, 300), uitest::wheel(r.y > 300 ? -2 : 2)});
      draw();
    }
    // This proves only that the widget exists, not that it came to rest inside the band. As an
    // assertion in a helper, it leaves the helper and not the test.
    ASSERT_TRUE(has(label)) << label;
  }
  // The text of the field with the focus.
  std::string focusedText() { return fieldState(*ui, ui->focusId).editText; }
  // Clicks the combo, then its item (the lists here are short and do not scroll).
  void pickCombo(const std::string& label, int32_t item) {
    reveal(label);
    const Rect r = at(label);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
    // The list has a rectangle only once the click above has opened it, so it is read here and not
    // earlier.
    const Rect list = ui->popupRect;
    // Aims at the middle of a row, past 4 units of padding: item 1 lies 1.5 row heights below
    // that.
    clickAt(list.x + list.w / 3, list.y + 4 + (item + 0.5) * itemHeight(*ui));
  }
  void typeAt(const std::string& label, const std::u32string& text) {
    reveal(label);
    click(label);
    typeHere(text);
  }
};

TEST_F(ToolEditorFrames, SizesShownInInchesAndTypedBackInMillimetres) {
  Tool t = start(ToolKind::endMill, 6, 2);
  EXPECT_TRUE(has("Kept in mm, shown in inches (Show sizes in, at the bottom)."));
  click("Diameter (D)");
  // 6 / 25.4 = 0.23622, shown with four decimals.
  EXPECT_EQ(focusedText(), "0.2362");
  typeHere(U"0.25");
  // 0.25 * 25.4 = 6.35: the typed inches are converted before they are stored, and the tool's own
  // units stay as they were.
  EXPECT_NEAR(t->diameter, 6.35, 1e-9);
  EXPECT_FALSE(t->inchUnits);
  // In the tool's own units nothing is said about them.
  app.settings.toolDbUnits = 0;
  draw();
  EXPECT_FALSE(has("Kept in mm, shown in inches (Show sizes in, at the bottom)."));
}

TEST_F(ToolEditorFrames, ToolUnitsKeepTheSpeeds) {
  Tool t = start(ToolKind::endMill, 6);
  t->feedRate = 1500;
  pickCombo("Units", 1);
  EXPECT_TRUE(t->inchUnits);
  EXPECT_EQ(t->feedUnits, FeedUnits::inchPerMin);
  // The cut must run as fast as before, so the number changes with its unit: 1500 mm/min becomes
  // 59.0551 in/min. The next line checks the same result against a figure worked out by hand.
  EXPECT_NEAR(t->feedRate, 1500 / 25.4, 1e-9);
  EXPECT_NEAR(t->feedRate, 59.0551, 1e-4);
  EXPECT_NEAR(t->diameter, 6, 1e-12);  // lengths stay millimetres
}

TEST_F(ToolEditorFrames, ThreadMillSentence) {
  struct Case {
    double pitch;
    int32_t rows;
    std::string text;
  };
  // With rows 0 the count comes from the flute length set below: 10 / 1.25 = 8 turns. A given row
  // count is used as it is, and pitch 0 gets a sentence of its own.
  const std::vector<Case> cases = {
      {1.25, 0, "Cuts 8 turns of thread per turn round, 1.25 mm apart (rows 0: as many as the flute length holds)."},
      {1, 1, "Cuts 1 turn of thread per turn round, 1 mm apart."},
      {0, 0,
       "Pitch 0: a single-point thread mill, one row of teeth that cuts any pitch, one turn of thread per turn round."},
  };
  Tool t = start(ToolKind::threadMill, 6, 1);
  for (const Case& c : cases) {
    t->threadPitch = c.pitch;
    t->threadTeeth = c.rows;
    t->fluteLength = 10;
    draw();
    EXPECT_TRUE(has(c.text)) << c.text;
  }
}

TEST_F(ToolEditorFrames, StepoverAsPercentOfTheDiameter) {
  Tool t = start(ToolKind::endMill, 6, 1);
  t->stepover = 2.4;
  draw();
  reveal("stepoverpct");
  click("stepoverpct");
  // 2.4 of a 6 mm diameter is 40 %. Typing 50 stores the length, 3 mm, and not the percentage.
  EXPECT_EQ(focusedText(), "40");
  typeHere(U"50");
  EXPECT_NEAR(t->stepover, 3, 1e-9);
  // No material is picked, so the edit belongs to the tool's defaults and must not create an entry
  // for a material.
  EXPECT_TRUE(t->rates.empty());
}

TEST_F(ToolEditorFrames, MaterialValuesOfTheirOwn) {
  for (const char* name : {"Oak", "Pine"}) {
    Material m = std::make_shared<MaterialData>();
    m->name = name;
    app.materials.push_back(m);
  }
  Tool t = start(ToolKind::endMill, 6, 1);
  const double defaultDepth = t->passDepth;
  pickCombo("tooldbmat", 1);
  EXPECT_EQ(db().materialIndex, 1);
  EXPECT_TRUE(has("No values of its own for Oak yet: the tool defaults below are used."));
  // The defaults are shown disabled.
  typeAt("Pass depth", U"2");
  // Typing into the disabled field must change neither the default nor, as the next line checks,
  // start an entry for Oak.
  EXPECT_EQ(t->passDepth, defaultDepth);
  EXPECT_TRUE(t->rates.empty());
  reveal("Set values for Oak");
  click("Set values for Oak");
  ASSERT_EQ(t->rates.size(), 1u);
  EXPECT_EQ(t->rates[0].material, "Oak");
  // The new entry starts as a copy of the defaults, so creating it alone does not change how Oak
  // is cut.
  EXPECT_EQ(t->rates[0].passDepth, defaultDepth);
  typeAt("Pass depth", U"2");
  // The same label now edits Oak's entry, while the tool's default keeps its value.
  EXPECT_EQ(t->rates[0].passDepth, 2);
  EXPECT_EQ(t->passDepth, defaultDepth);
  EXPECT_TRUE(has("Values used when the job's material is Oak."));
  reveal("Remove");
  click("Remove");
  EXPECT_TRUE(t->rates.empty());
  EXPECT_TRUE(has("No values of its own for Oak yet: the tool defaults below are used."));
  reveal("Materials...");
  click("Materials...");
  ASSERT_TRUE(materialDbOf(app).window);
  EXPECT_TRUE(materialDbOf(app).window->open);
}

TEST_F(ToolEditorFrames, GuessedShankConfirmedSavesAtOnce) {
  Tool t = start(ToolKind::endMill, 6, 1);
  t->shankGuessed = true;
  t->shankDiameter = 6;
  draw();
  EXPECT_TRUE(has("The tool library this came from has no shank size for it, so the shank is a guess: check it "
                  "against the bit and type the size, or say it is right."));
  // No file may exist yet, or finding one after the click would not prove that the click saved it.
  EXPECT_FALSE(fs::exists(toolsFile()));
  reveal("The Shank Is Right");
  click("The Shank Is Right");
  EXPECT_FALSE(t->shankGuessed);
  EXPECT_TRUE(fs::exists(toolsFile()));
  // The window is still open, so the save did not wait for it to close.
  EXPECT_TRUE(db().window->open);
  EXPECT_FALSE(has("The Shank Is Right"));
}

TEST_F(ToolEditorFrames, DesignProfileOpensTheDesigner) {
  std::vector<Tool> designed;
  settingsSeams().openFormToolDesigner = [&](AppContext&, const Tool& tool) { designed.push_back(tool); };
  Tool t = start(ToolKind::formTool, 6, 1);
  EXPECT_TRUE(has("No profile yet: the tool cuts as a flat end mill of its diameter. Design the cutter's "
                  "half-section, from a drawn vector or a preset."));
  click("Design profile...");
  ASSERT_EQ(designed.size(), 1u);
  // Compares handles: the designer gets the very tool in the library, not a copy.
  EXPECT_EQ(designed[0], t);
}

TEST_F(ToolEditorFrames, FieldsOfTheKind) {
  struct Case {
    ToolKind kind;
    std::vector<std::string> shown, hidden;
  };
  const std::vector<Case> cases = {
      {ToolKind::laser,
       {"Beam width (kerf)", "Line interval", "Power", "Focal length", "Speed"},
       {"Diameter (D)", "Flute length", "Shank diameter", "Neck length", "Overall length", "flutes", "Pass depth"}},
      {ToolKind::vBit,
       {"Diameter (D)", "Included angle (A)", "Tip (flat) diameter", "Flute length", "flutes", "Pass depth"},
       {"Beam width (kerf)", "Corner radius", "Line interval"}},
      {ToolKind::taperedBallNose, {"Ball diameter", "Taper angle (incl.)"}, {"Included angle (A)"}},
      {ToolKind::radiusedEndMill, {"Corner radius"}, {"Tip (flat) diameter"}},
  };
  Tool t = start(ToolKind::endMill, 6, 1);
  for (const Case& c : cases) {
    // The kind changes on the tool already shown, so the page has to choose its fields anew at
    // each draw.
    t->kind = c.kind;
    draw();
    for (const std::string& label : c.shown) {
      reveal(label);
      EXPECT_TRUE(has(label)) << toolKindName(c.kind) << ": " << label;
    }
    // No scrolling is needed here, since a field out of sight would still be reported.
    for (const std::string& label : c.hidden) EXPECT_FALSE(has(label)) << toolKindName(c.kind) << ": " << label;
  }
}

TEST_F(ToolEditorFrames, PassDeeperThanTheFlutesWarns) {
  const std::string warning = "The pass depth is more than the flute length: each pass would bury the flutes.";
  Tool t = start(ToolKind::endMill, 6, 1);
  t->fluteLength = 10;
  // Equal to the flute length is still allowed: 10 against 10 is silent, 10.5 warns.
  t->passDepth = 10;
  draw();
  EXPECT_FALSE(has(warning));
  typeAt("Pass depth", U"10.5");
  EXPECT_EQ(t->passDepth, 10.5);
  EXPECT_TRUE(has(warning));
  // The depth of 10.5 stays in the tool, but a laser has no flutes to bury, so the warning must
  // go.
  t->kind = ToolKind::laser;
  draw();
  EXPECT_FALSE(has(warning));
}

}  // namespace
}  // namespace mirsel::tooldbtest
