// The text form on the recording window with the font registry pointed at a scratch folder of
// Debian's DejaVu and Liberation files: what the first frame opens and focuses, Create, the family
// that went away, the missing-font and closest-face notes, Align on a curve, the baseline line,
// the empty font folder and the number rows' limits.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actions/opforms.h"
#include "actions/texttoolkeys.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/textobjects.h"
#include "fonts/registry.h"
#include "geometry/path.h"
#include "panels/textform.h"
#include "postui/fontpreview.h"
#include "panels_fixture.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Ends in a slash because addFont() joins the relative name to it as plain text.
const std::string kTextFormFontDir = "/usr/share/fonts/truetype/";

// The font registry and preview cache are shared by the whole process, so the fixture replaces the
// registry before each test and resets both afterwards. The font folder starts empty: a test adds
// the files it needs, then calls reopen() so that the form looks at them.
class TextFormTest : public PanelsTest {
 protected:
  TextFormTest() {
    fonts = scratch.str("fonts");
    std::filesystem::create_directories(fonts);
    fontRegistry() = FontRegistry{};
    // The lambda holds its own copy of the path, so the registry never refers back into the
    // fixture.
    const std::string root = fonts;
    fontRegistry().folders = [root] { return std::vector<std::string>{root}; };
    fontRegistry().cachePath = scratch.str("fonts.cache");
    app.formKind = FormKind::text;
    // Reads the open flag at every frame, which lets reopen() take the form away and bring it back
    // without replacing draw.
    draw = [this] {
      if (open) textForm(app);
    };
  }
  ~TextFormTest() override {
    // The previews' textures belong to this test's recording GPU.
    fontPreviewCache() = FontPreviewCache{};
    fontRegistry() = FontRegistry{};
  }

  // Copies one file flat into the scratch folder, without its subfolder. copy_file throws when the
  // target exists, so a test can add each file only once.
  void addFont(const std::string& relative) {
    const std::filesystem::path from(kTextFormFontDir + relative);
    std::filesystem::copy_file(from, std::filesystem::path(fonts) / from.filename());
  }
  // A frame without the form, then the form's first frame again.
  void reopen() {
    // The frame without the form is what makes the following one an opening. Tool state that the
    // opening should see has to be set before this call.
    open = false;
    frame();
    open = true;
    frame();
  }
  DocObject addText(const std::string& text, bool selected) {
    DocObject o = newTextObject(text, 10, 0, 0, "DejaVu Sans", false, false, TextAlign::left);
    addObject(*app.document, o);
    // The flag is set directly on the object, so the selection order has to be synced afterwards.
    o->selected = selected;
    syncSelectionOrder(*app.document);
    return o;
  }
  TextToolState& tool() { return app.textTool; }
  // Opens the combo row's list and clicks its entry (the list drops below the field).
  void chooseInCombo(const std::string& row, int entry) {
    click(row);
    const Rect r = rectOf(row);
    const double s = ui->scale;
    // Aims at the middle of the entry: entry 1 lies 1.5 item heights below a gap of 6 scaled
    // pixels under the field.
    clickAt(r.x + 20 * s, r.y + r.h + 6 * s + (entry + 0.5) * itemHeight(*ui));
  }

  std::string fonts;
  bool open = true;
};

TEST_F(TextFormTest, FirstFrameOpensOneSelectedTextElseFocusesTheBox) {
  addFont("dejavu/DejaVuSans.ttf");
  struct Case {
    int selectedTexts;
    bool edits;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(c.selectedTexts);
    // A new document and tool state for each case, so that no text or open edit carries over from
    // the one before.
    app.document = makeDocument();
    tool() = TextToolState{};
    for (int i = 0; i < c.selectedTexts; ++i) addText("T" + std::to_string(i), true);
    // This text must not count: with one selected text beside it, the form still opens T0.
    addText("not selected", false);
    reopen();
    EXPECT_EQ(tool().editingId != 0, c.edits);
    EXPECT_EQ(shown.count("Edit Text"), c.edits ? 1u : 0u);
    EXPECT_EQ(shown.count("Create Text"), c.edits ? 0u : 1u);
    EXPECT_EQ(ui->focusId == widgetId(*ui, "texttext"), !c.edits);
    if (c.edits) {
      EXPECT_EQ(tool().text, "T0");
    }
    // A later frame opens nothing again.
    finishTextEdit(app);
    // A plain frame, not reopen(): the form was already showing, so this is no opening.
    frame();
    EXPECT_EQ(tool().editingId, 0);
  }
}

TEST_F(TextFormTest, CreatePlacesTheTypedTextAtTheStockCentre) {
  addFont("dejavu/DejaVuSans.ttf");
  reopen();
  EXPECT_EQ(tool().fontFamily, "DejaVu Sans");
  // With nothing typed yet, Create must add neither an object nor an undo step.
  click("Create");
  EXPECT_TRUE(app.document->objects.empty());
  EXPECT_TRUE(app.document->undoStack.empty());

  click("Text box");
  frame(typedText("Hi"));
  frame();
  ASSERT_EQ(tool().text, "Hi");
  click("Create");
  ASSERT_EQ(app.document->objects.size(), 1u);
  const DocObject made = app.document->objects.front();
  EXPECT_EQ(made->kind, ObjKind::text);
  EXPECT_EQ(made->text.text, "Hi");
  const Bounds stock = stockRect(app.document->job);
  EXPECT_NEAR(made->text.anchor.x, (stock.minX + stock.maxX) / 2, 1e-9);
  EXPECT_NEAR(made->text.anchor.y, (stock.minY + stock.maxY) / 2, 1e-9);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Create text"});
  // After Create the form goes on as an edit of the new text, so the heading changes and Done
  // appears.
  EXPECT_TRUE(shown.count("Edit Text"));
  EXPECT_TRUE(shown.count("Done"));
}

TEST_F(TextFormTest, AFamilyGoneIsReplacedByTheDefaultOnTheNextOpening) {
  addFont("dejavu/DejaVuSans.ttf");
  addFont("liberation2/LiberationSerif-Regular.ttf");
  tool().fontFamily = "Liberation Serif";
  reopen();
  EXPECT_EQ(tool().fontFamily, "Liberation Serif");
  // Only the file goes; the chosen family stays in the tool state until the next opening.
  std::filesystem::remove(std::filesystem::path(fonts) / "LiberationSerif-Regular.ttf");
  frame();
  EXPECT_EQ(tool().fontFamily, "Liberation Serif");  // only an opening looks again
  reopen();
  EXPECT_EQ(tool().fontFamily, "DejaVu Sans");
}

TEST_F(TextFormTest, MissingFontNoticeWordForWord) {
  addFont("dejavu/DejaVuSans.ttf");
  addFont("dejavu/DejaVuSerif.ttf");
  // Not selected, so that the edit is the one set up by hand below and not one the opening starts.
  const DocObject text = addText("A", false);
  tool().editingId = text->id;
  tool().fontFamily = tool().startFamily = "DejaVu Sans";
  tool().missingFont = "Gone Grotesk";
  reopen();
  // Shown texts are looked up by their whole string, so a single changed character fails the test.
  const std::string notice =
      "The font \"Gone Grotesk\" is not on this computer. The text keeps its letters, but any change to it redraws "
      "them in DejaVu Sans. Install the font, or pick another one.";
  EXPECT_TRUE(shown.count(notice));
  tool().fontFamily = "DejaVu Serif";
  frame();
  EXPECT_FALSE(shown.count(notice));
}

TEST_F(TextFormTest, ClosestFaceNoteFollowsTheFacesOfTheFamily) {
  addFont("dejavu/DejaVuSans.ttf");
  addFont("dejavu/DejaVuSans-Bold.ttf");
  reopen();
  const std::string note = "This family has no such face installed; the closest one is used.";
  struct Case {
    bool bold, italic, note;
  };
  // Only the regular and bold files are installed, so both italic cases need the note and the
  // upright ones do not.
  for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, true},
                       Case{true, true, true}}) {
    tool().bold = c.bold;
    tool().italic = c.italic;
    frame();
    EXPECT_EQ(shown.count(note), c.note ? 1u : 0u) << c.bold << c.italic;
  }
  // The last case left italic on, so this click turns it off; the family must stay as it was.
  click("Italic");
  EXPECT_FALSE(tool().italic);
  EXPECT_EQ(tool().fontFamily, "DejaVu Sans");
}

TEST_F(TextFormTest, AlignMovesAnUnmovedCurvePositionOnly) {
  addFont("dejavu/DejaVuSans.ttf");
  struct Case {
    double before, after;
  };
  // The curve is 100 long. A position still at 0 moves to the middle, 50, when entry 1 is chosen;
  // one already at 30 stays there.
  for (const Case c : {Case{0, 50}, Case{30, 30}}) {
    tool().align = 0;
    tool().onCurve = true;
    tool().curve = pathFromPoints({{0, 0}, {100, 0}}, false);
    tool().curvePos = c.before;
    reopen();
    EXPECT_TRUE(shown.count("Baseline: vector with 2 nodes"));
    chooseInCombo("Align", 1);
    EXPECT_EQ(tool().align, 1);
    EXPECT_NEAR(tool().curvePos, c.after, 1e-9);
  }
  tool().curve = rectPath(0, 0, 10, 10);
  frame();
  EXPECT_TRUE(shown.count("Baseline: vector with 4 nodes (closed)"));
  click("Straight text");
  EXPECT_FALSE(tool().onCurve);
}

TEST_F(TextFormTest, EmptyFontFolderShowsNoFontsFound) {
  reopen();
  EXPECT_TRUE(shown.count("No fonts found"));
  EXPECT_FALSE(shown.count("fontcombo"));
  // The new file is noticed through the opening that follows, without a new registry.
  addFont("dejavu/DejaVuSans.ttf");
  reopen();
  EXPECT_FALSE(shown.count("No fonts found"));
  EXPECT_TRUE(shown.count("fontcombo"));
}

TEST_F(TextFormTest, FontListPreviewsPastTheFrameBudgetAskForAnotherFrame) {
  for (const char* f : {"dejavu/DejaVuSans.ttf", "dejavu/DejaVuSerif.ttf", "dejavu/DejaVuSansMono.ttf",
                        "liberation2/LiberationSerif-Regular.ttf", "liberation2/LiberationMono-Regular.ttf"})
    addFont(f);
  reopen();
  // Five families in the open list ask for more previews than one frame may load.
  app.redrawRequested = false;
  click("fontcombo");
  EXPECT_TRUE(app.redrawRequested);
  // The flag is cleared before each frame, so the check after the loop judges the last frame
  // alone.
  for (int i = 0; i < 3; ++i) {
    app.redrawRequested = false;
    frame();
  }
  EXPECT_FALSE(app.redrawRequested);  // all loaded by now
}

TEST_F(TextFormTest, NumberRowsClampAndRefuseBadText) {
  addFont("dejavu/DejaVuSans.ttf");
  reopen();
  struct Case {
    const char* row;
    const char* typed;
    double TextToolState::*field;
    double want;
  };
  // Numbers out of range land on the nearest limit: 5 becomes 10 and 900 becomes 500. The texts
  // "1,5" and "abc" leave the starting values of 100 and 20 untouched.
  const std::vector<Case> cases = {
      {"Char spacing", "5", &TextToolState::charSpacing, 10},
      {"Char spacing", "900", &TextToolState::charSpacing, 500},
      {"Line spacing", "1,5", &TextToolState::lineSpacing, 100},
      {"Height", "0", &TextToolState::size, 0.1},
      {"Height", "20000", &TextToolState::size, 10000},
      {"Height", "abc", &TextToolState::size, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " <- " + c.typed);
    // Every case starts from the same values, so a refused text shows as no change.
    tool().charSpacing = tool().lineSpacing = 100;
    tool().size = 20;
    typeInto(c.row, c.typed);
    EXPECT_DOUBLE_EQ(tool().*c.field, c.want);
  }
}

}  // namespace
}  // namespace mirsel
