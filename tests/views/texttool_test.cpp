// The Text tool driven as the views drive it (clicks, drags along the text, the panel's commands),
// with the text laid out in DejaVu Sans and checked against glyph edges computed by fontTools from
// the font's advances and kern pairs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "actions/texttoolkeys.h"
#include "base/text.h"
#include "document/carets.h"
#include "document/undo.h"
#include "fonts/registry.h"
#include "geometry/path.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "support/testsupport.h"
#include "texttool_fixture.h"
#include "ui/texteditor.h"
#include "views/drawtools.h"
#include "platform/input.h"
#include "ui/context.h"
#include "views/projection.h"
#include "views/textgeometry.h"
#include "views/texttool.h"

namespace mirsel {
namespace {

using viewtest::TextToolFixture;
using TextTool = TextToolFixture;
namespace fs = std::filesystem;

// Thirteen characters give 14 edges, and the tests index into them: "AVATAR" is characters 0 to 5,
// the space is 6 and "Mirsel" is 7 to 12. Changing the phrase means changing the character numbers
// and edge counts in every test built on TextPlacement.
constexpr const char* kPhrase = "AVATAR Mirsel";
constexpr Vec2 kAnchor{10, 10};

// The edges of kPhrase at 20 mm placed at kAnchor, from fontTools.
class TextPlacement : public TextToolFixture {
 protected:
  // The base SetUp has to run first, because it points the font registry at the scratch folder and
  // opens the Text tool, and both the layout and the click below depend on that. A failed ASSERT
  // in here makes gtest skip the test's body, so the tests can index edges.x and objects[0]
  // without checking them again.
  void SetUp() override {
    TextToolFixture::SetUp();
    edges = viewtest::glyphEdges(kPhrase, 20, kAnchor);
    ASSERT_EQ(edges.x.size(), 14u);
    tool().text = kPhrase;
    tool().fontFamily = "DejaVu Sans";
    // The panel already holds text and the document is empty, so this click places the phrase and
    // leaves it open for editing. The first pair of coordinates is the pointer, the second the
    // snapped point; here they are equal, so the anchor is exactly kAnchor.
    textToolClick(app, kAnchor.x, kAnchor.y, kAnchor.x, kAnchor.y, 0.5, false, false);
    ASSERT_EQ(doc().objects.size(), 1u);
  }
  // A point inside character i, at fraction f of its width, half-way up the capitals.
  Vec2 inside(size_t i, double f) const { return {edges.x[i] + f * (edges.x[i + 1] - edges.x[i]), kAnchor.y + 10}; }
  // Passes the same point as pointer and as snapped point, so no snapping can shift a click across
  // the middle of a glyph.
  void click(Vec2 p, bool doubleClick = false, bool extend = false) {
    textToolClick(app, p.x, p.y, p.x, p.y, 0.5, doubleClick, extend);
  }
  TextEditor& editor() { return rawTextToolEditor(app); }
  viewtest::GlyphEdges edges;
};

TEST_F(TextPlacement, NewTextSitsOnTheFontToolsEdges) {
  const DocObject t = doc().objects[0];
  EXPECT_EQ(t->kind, ObjKind::text);
  EXPECT_EQ(t->text.text, kPhrase);
  EXPECT_EQ(t->text.fontFamily, "DejaVu Sans");
  EXPECT_EQ(tool().editingId, t->id);
  const TextCarets carets = objectTextCarets(*t);
  // Both ASSERTs guard the indexing below: there must be one line, and as many caret stops as
  // edges, including the one after the last character.
  ASSERT_EQ(carets.lines.size(), 1u);
  ASSERT_EQ(carets.lines[0].size(), edges.x.size());
  for (size_t i = 0; i < edges.x.size(); ++i) {
    EXPECT_NEAR(carets.lines[0][i].position.x, edges.x[i], 1e-6) << "edge " << i;
    EXPECT_NEAR(carets.lines[0][i].position.y, kAnchor.y, 1e-9);
  }
  EXPECT_NEAR(carets.ascent, edges.ascent, 1e-6);
  EXPECT_NEAR(carets.descent, edges.descent, 1e-6);
}

TEST_F(TextPlacement, ClickInsideAGlyphPutsTheCaretOnItsNearerEdge) {
  // Stops one short of the last edge, since inside(i, f) reads edge i + 1 as well. That makes 13
  // characters with two clicks each.
  for (size_t i = 0; i + 1 < edges.x.size(); ++i) {
    for (const double f : {0.25, 0.75}) {
      // At a quarter of its width character i is nearer its left edge, which is stop i; at three
      // quarters it is nearer stop i + 1. The exact middle is left untested because it is a tie.
      const size_t want = f < 0.5 ? i : i + 1;
      click(inside(i, f));
      EXPECT_EQ(editor().caret, (TextPos{0, int32_t(want)})) << "character " << i << " at " << f;
      EXPECT_FALSE(hasSelection(editor()));
      // A plain click already counts as the start of a selection, so that textCaretToPoint can
      // extend it when the pointer is dragged on. There is no selection yet, only a caret.
      EXPECT_TRUE(tool().selecting);
      const TextEditGeometry g = textEditGeometry(app);
      ASSERT_EQ(g.caretLines.size(), 1u);
      EXPECT_TRUE(g.selectionQuads.empty());
      EXPECT_NEAR(g.caretLines[0].first.x, edges.x[want], 1e-6);
      EXPECT_NEAR(g.caretLines[0].second.x, edges.x[want], 1e-6);
      // The first point of a caret line is its top and the second its bottom. The descent is a
      // signed offset from the baseline, so it is added just like the ascent.
      EXPECT_NEAR(g.caretLines[0].first.y, kAnchor.y + edges.ascent, 1e-6);
      EXPECT_NEAR(g.caretLines[0].second.y, kAnchor.y + edges.descent, 1e-6);
    }
  }
  // Still one text, and no new one was placed by any of the clicks.
  EXPECT_EQ(doc().objects.size(), 1u);
}

// The selection's quads of characters first .. last - 1: each spans its own two edges exactly.
void expectQuads(const TextEditGeometry& g, const viewtest::GlyphEdges& e, size_t first, size_t last) {
  // An ASSERT in a helper leaves only the helper, not the calling test. It is enough here to keep
  // the loop from reading edges for quads that were not expected.
  ASSERT_EQ(g.selectionQuads.size(), last - first);
  for (size_t k = 0; k < g.selectionQuads.size(); ++k) {
    const auto& q = g.selectionQuads[k];
    const double top = kAnchor.y + e.ascent, bottom = kAnchor.y + e.descent;
    const double l = e.x[first + k], r = e.x[first + k + 1];
    // Corners run from top left to top right, bottom right and bottom left, with y pointing up.
    // The order matters, since the quads are compared corner by corner.
    const Vec2 want[4] = {{l, top}, {r, top}, {r, bottom}, {l, bottom}};
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(q[size_t(c)].x, want[c].x, 1e-6) << "quad " << k << " corner " << c;
      EXPECT_NEAR(q[size_t(c)].y, want[c].y, 1e-6) << "quad " << k << " corner " << c;
    }
  }
}

// Each end of the drag rounds to the nearer edge of its character. In the first case, pressing at
// 0.2 of character 1 gives stop 1 and releasing at 0.8 of character 4 gives stop 5, so characters
// 1 to 4 ("VATA") are selected.
struct DragCase {
  size_t from, to;      // characters pressed in and dragged to
  double fromF, toF;    // where in them
  size_t first, last;   // the selected characters first .. last - 1
};

TEST_F(TextPlacement, DragSelectsWholeGlyphs) {
  const std::vector<DragCase> cases = {
      {1, 4, 0.2, 0.8, 1, 5},   // forwards
      {4, 1, 0.8, 0.3, 1, 5},   // backwards: the anchor stays at the press
      {7, 12, 0.1, 0.9, 7, 13}, // "Mirsel" to the end of the line
      {0, 6, 0.1, 0.4, 0, 6},   // up to the space, not over it
  };
  for (const DragCase& c : cases) {
    click(inside(c.from, c.fromF));
    ASSERT_TRUE(tool().selecting);
    // The stop on the way shows that a later move replaces the moving end while the pressed end
    // stays put. The middle index is an integer division, so 1 to 4 passes through character 2.
    const Vec2 mid = inside((c.from + c.to) / 2, 0.5), to = inside(c.to, c.toF);
    textCaretToPoint(app, mid.x, mid.y, true);
    textCaretToPoint(app, to.x, to.y, true);
    // selectionRange gives the earlier position first whichever way the drag went: the backwards
    // case presses at stop 5, ends at stop 1 and still expects 1 to 5.
    const auto [start, end] = selectionRange(editor());
    EXPECT_EQ(start, (TextPos{0, int32_t(c.first)})) << c.from << " to " << c.to;
    EXPECT_EQ(end, (TextPos{0, int32_t(c.last)})) << c.from << " to " << c.to;
    expectQuads(textEditGeometry(app), edges, c.first, c.last);
  }
}

TEST_F(TextPlacement, ShiftClickExtendsAndDoubleClickSelectsTheWord) {
  click(inside(2, 0.2));
  // The plain click before it put the caret at stop 2. This one extends to the nearer edge of
  // character 4, stop 5, and the range 2 to 5 covers "ATA".
  click(inside(4, 0.9), false, true);
  auto [start, end] = selectionRange(editor());
  EXPECT_EQ(start, (TextPos{0, 2}));
  EXPECT_EQ(end, (TextPos{0, 5}));

  click(inside(9, 0.5), true);
  std::tie(start, end) = selectionRange(editor());
  EXPECT_EQ(start, (TextPos{0, 7}));
  EXPECT_EQ(end, (TextPos{0, 13}));
  // Unlike a plain click, a double click leaves no drag selection running, so the selected word is
  // complete as it stands.
  EXPECT_FALSE(tool().selecting);
  expectQuads(textEditGeometry(app), edges, 7, 13);

  click(inside(1, 0.5), true);
  std::tie(start, end) = selectionRange(editor());
  EXPECT_EQ(start, (TextPos{0, 0}));
  EXPECT_EQ(end, (TextPos{0, 6}));
}

TEST_F(TextPlacement, NothingIsShownOutsideTheTextTool) {
  click(inside(3, 0.2));
  EXPECT_EQ(textEditGeometry(app).caretLines.size(), 1u);
  app.formKind = FormKind::none;
  EXPECT_TRUE(textEditGeometry(app).caretLines.empty());
  // The form is restored before the tool mode changes, so each of the two conditions is shown to
  // hide the caret by itself.
  app.formKind = FormKind::text;
  app.edit.toolMode = ToolMode::select;
  EXPECT_TRUE(textEditGeometry(app).caretLines.empty());
}

TEST_F(TextTool, MissingFamilyFallsBackToTheDefaultAndIsStored) {
  tool().text = "Hello";
  tool().fontFamily = "Arial";  // not among the test's fonts
  const TextProps props = textToolProps(app, 3, 4);
  EXPECT_EQ(props.fontFamily, "DejaVu Sans");
  commitNewTextAt(app, 3, 4);
  ASSERT_EQ(doc().objects.size(), 1u);
  EXPECT_EQ(doc().objects[0]->text.fontFamily, "DejaVu Sans");
  // The list remembers the family that was really used, not the missing one typed in the panel.
  EXPECT_EQ(app.settings.recentFonts, std::vector<std::string>{"DejaVu Sans"});
  // The family is matched without regard to case and kept as the panel spells it.
  tool().editingId = 0;
  tool().fontFamily = "dejavu sans";
  commitNewTextAt(app, 3, 30);
  EXPECT_EQ(doc().objects.back()->text.fontFamily, "dejavu sans");
}

TEST_F(TextTool, PropsCopyThePanelAndClampTheAlignment) {
  tool().text = "Ab";
  // Not the default family: it holds from the first call on, before the fonts were ever scanned.
  tool().fontFamily = "DejaVu Serif";
  tool().bold = true;
  tool().size = 12;
  tool().charSpacing = 80;
  tool().lineSpacing = 150;
  tool().weld = true;
  tool().onCurve = true;
  tool().curve = pathFromPoints({{0, 0}, {50, 0}}, false);
  tool().curvePos = 7;
  tool().curveOffset = 2;
  // The panel keeps the alignment as a plain number, where 0 is left, 1 centre and 2 right.
  // Anything below the range ends up as left and anything above as right, so -3 gives left and 9
  // gives right.
  for (const auto& [align, want] : std::vector<std::pair<int32_t, TextAlign>>{
           {-3, TextAlign::left}, {0, TextAlign::left}, {1, TextAlign::center}, {2, TextAlign::right}, {9, TextAlign::right}}) {
    tool().align = align;
    const TextProps p = textToolProps(app, 5, 6);
    EXPECT_EQ(p.align, want) << align;
    EXPECT_EQ(p.fontFamily, "DejaVu Serif");
    EXPECT_EQ(p.anchor.x, 5);
    EXPECT_EQ(p.anchor.y, 6);
    EXPECT_TRUE(p.bold && p.weld && p.onCurve && p.hasCurvePos);
    EXPECT_EQ(p.size, 12);
    EXPECT_EQ(p.charSpacing, 80);
    EXPECT_EQ(p.lineSpacing, 150);
    EXPECT_EQ(p.curvePos, 7);
    EXPECT_EQ(p.curveOffset, 2);
    EXPECT_EQ(p.curve.verts.size(), 2u);
    EXPECT_EQ(p.rotation, 0);
  }
}

TEST_F(TextTool, TheEditedTextWinsAndLockedOrHiddenLayersAreNeverHit) {
  const DocObject lower = addText("WWWW", {10, 10});
  const DocObject upper = addText("MMMM", {10, 10});
  // Both texts cover the same point, and the one added last wins until the lower one is opened for
  // editing.
  EXPECT_EQ(textAt(app, 14, 15, 0.5).object, upper);
  editTextObject(app, lower);
  EXPECT_EQ(textAt(app, 14, 15, 0.5).object, lower);
  // A click there keeps editing the lower text, with the caret in it.
  textToolClick(app, 14, 15, 14, 15, 0.5, false, false);
  EXPECT_EQ(tool().editingId, lower->id);
  finishTextEdit(app);

  // On a locked or a hidden layer a text is never hit, however close the click.
  const Layer other = addLayer(doc(), "Locked");
  const DocObject far = addText("Locked", {10, 40});
  far->layer = other->id;
  const double y = 40 + 5;
  // The unlocked pass comes first as a control: it proves that the point does hit this text, so
  // the miss in the second pass can only come from the lock.
  for (const bool locked : {false, true}) {
    other->locked = locked;
    EXPECT_EQ(textAt(app, 15, y, 0.5).object == far, !locked) << "locked " << locked;
  }
  // Unlocked again before it is hidden, so that the miss below comes from the visibility alone.
  other->locked = false;
  other->visible = false;
  EXPECT_FALSE(textAt(app, 15, y, 0.5).object);
  // The click opens a text box there instead (the panel is empty, so nothing is placed).
  tool().text.clear();
  textToolClick(app, 15, y, 15.5, y, 0.5, false, false);
  EXPECT_TRUE(tool().pendingBox);
  EXPECT_EQ(tool().pendingPoint.x, 15.5);
  EXPECT_EQ(tool().editingId, 0);
}

TEST_F(TextTool, WidelySpacedLettersAreHitBetweenThem) {
  const DocObject t = addText("II", {0, 0});
  t->text.charSpacing = 600;
  // The spacing was changed directly on the object, so its paths have to be rebuilt before the
  // carets are measured.
  buildTextPaths(*t);
  const TextCarets c = objectTextCarets(*t);
  const double gap = c.lines[0][1].position.x - c.lines[0][0].position.x;
  // With a gap above 15 mm, the point at 0.45 of it lies more than 6.75 mm from the left stop and
  // more than 8.25 mm from the right one. A test against the caret stops alone would miss it. The
  // second point, more than 9 mm past the end of the line, must miss.
  ASSERT_GT(gap, 15);
  // Between the letters, further from either caret stop than the 0.5 mm tolerance.
  const TextHit hit = textAt(app, c.lines[0][0].position.x + gap * 0.45, 5, 0.5);
  EXPECT_EQ(hit.object, t);
  EXPECT_FALSE(textAt(app, c.lines[0].back().position.x + gap * 0.6, 5, 0.5).object);
}

TEST_F(TextTool, OneUndoStepPerEditHoweverManyUpdates) {
  tool().text = "A";
  tool().fontFamily = "DejaVu Sans";
  textToolClick(app, 5, 5, 5, 5, 0.5, false, false);
  const DocObject t = doc().objects.at(0);
  for (const char* text : {"AB", "ABC", "ABCD"}) {
    tool().text = text;
    liveUpdate();
  }
  tool().size = 30;
  liveUpdate();
  // liveUpdate asks for an undo step only while undoTaken is false. The click that placed the text
  // must therefore have set it, or the first change here would add a second step.
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Create text"});
  EXPECT_EQ(t->text.text, "ABCD");
  EXPECT_EQ(t->text.size, 30);
  EXPECT_EQ(tool().createdUndoId, undoTopId(doc()));

  // Opening the text again: the first change records "Edit text", the later ones nothing.
  finishTextEdit(app);
  editTextObject(app, t);
  for (const char* text : {"ABCDE", "ABCDEF"}) {
    tool().text = text;
    liveUpdate();
  }
  tool().bold = true;
  liveUpdate();
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Create text", "Edit text"}));
  EXPECT_TRUE(t->text.bold);
  // Bold is a font file of its own, so the layout must have switched to the bold one in the
  // scratch folder instead of only setting a flag.
  EXPECT_TRUE(t->text.fontPath.find("Bold") != std::string::npos) << t->text.fontPath;
  // Undo takes the whole edit back at once.
  undo(doc());
  // Looked up by id again, so the check does not rely on undo keeping the same object alive. The
  // step was taken before the first change of this edit, hence "ABCD" and not "ABCDE".
  EXPECT_EQ(findObject(doc(), t->id)->text.text, "ABCD");
}

TEST_F(TextTool, AnEditFinishedEmptyDeletesTheTextAndDropsItsStep) {
  const DocObject before = addText("Kept", {50, 40});
  // An older step that has nothing to do with the edit, to show that finishing it empty removes
  // only the edit's own step.
  pushDocUndo(doc(), "Earlier");
  tool().text = "Hi";
  tool().fontFamily = "DejaVu Sans";
  textToolClick(app, 5, 5, 5, 5, 0.5, false, false);
  ASSERT_EQ(doc().objects.size(), 2u);
  // Blanks count as empty only when the edit ends; while it is open they are stored like any other
  // text.
  tool().text = "   ";
  liveUpdate();
  EXPECT_EQ(doc().objects.back()->text.text, "   ");
  // A click beside it ends the edit: the text and its "Create text" step go.
  textToolClick(app, 80, 5, 80, 5, 0.5, false, false);
  ASSERT_EQ(doc().objects.size(), 1u);
  EXPECT_EQ(doc().objects[0], before);
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Earlier"});
  // The panel was emptied, so the click opened a box and placed nothing.
  EXPECT_TRUE(tool().text.empty());
  EXPECT_TRUE(tool().pendingBox);
  EXPECT_EQ(tool().editingId, 0);
}

TEST_F(TextTool, ClicksInSpacePlaceThePanelsTextAtEachSnappedPoint) {
  tool().text = "Go";
  tool().fontFamily = "DejaVu Sans";
  tool().size = 5;
  textToolClick(app, 10.2, 10.1, 10, 10, 0.5, false, false);
  // Ending the edit by hand, as the panel's live update would leave it, then another click.
  finishTextEdit(app);
  textToolClick(app, 40.3, 20.2, 40, 20, 0.5, false, false);
  ASSERT_EQ(doc().objects.size(), 2u);
  EXPECT_EQ(doc().objects[0]->text.anchor.x, 10);
  EXPECT_EQ(doc().objects[1]->text.anchor.x, 40);
  EXPECT_EQ(doc().objects[1]->text.anchor.y, 20);
  EXPECT_EQ(tool().position.x, 40);
  // Placing a text moves the selection to it, so the earlier one is no longer selected.
  EXPECT_TRUE(doc().objects[1]->selected);
  EXPECT_FALSE(doc().objects[0]->selected);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Create text", "Create text"}));
  // The drawing tools' press hands the Text tool the same click.
  finishTextEdit(app);
  app.edit.toolMode = ToolMode::text;
  // The press returns false even though it placed a text, so the result cannot be read as whether
  // the document changed.
  EXPECT_FALSE(drawingToolPress(app, 60, 30, false, false, 0.1, false));
  EXPECT_EQ(doc().objects.size(), 3u);
}

TEST_F(TextTool, CommittingAfterTheEditedTextWasDeletedCreatesANewOne) {
  tool().text = "One";
  tool().fontFamily = "DejaVu Sans";
  commitNewTextAt(app, 5, 5);
  const int32_t gone = tool().editingId;
  // Deleting leaves editingId pointing at an object that no longer exists, which is the state
  // commitText has to cope with. The deletion itself records no undo step.
  deleteObject(doc(), gone);
  tool().text = "Two";
  // No undo step is asked for, as in a later update of a running edit. Since the text is gone a
  // new one is created at (7, 8), and that records its own "Create text" step all the same.
  commitText(app, tool(), 7, 8, false, false);
  ASSERT_EQ(doc().objects.size(), 1u);
  EXPECT_EQ(doc().objects[0]->text.text, "Two");
  EXPECT_EQ(doc().objects[0]->text.anchor.x, 7);
  EXPECT_NE(doc().objects[0]->id, gone);
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Create text", "Create text"}));
}

TEST_F(TextTool, SignatureChangesWithEveryShapingSetting) {
  TextToolSettings s;
  s.text = "a";
  const std::string base = textSettingsSignature(s);
  // Twelve separators divide thirteen fields, one for each change in the list below. A new setting
  // that shapes the text needs both a field in the signature and a line in that list.
  EXPECT_EQ(std::count(base.begin(), base.end(), char(31)), 12);
  std::vector<std::function<void(TextToolSettings&)>> changes = {
      [](auto& t) { t.text = "b"; },          [](auto& t) { t.fontFamily = "X"; },
      [](auto& t) { t.bold = true; },         [](auto& t) { t.italic = true; },
      [](auto& t) { t.size = 21; },           [](auto& t) { t.align = 1; },
      [](auto& t) { t.charSpacing = 90; },    [](auto& t) { t.lineSpacing = 90; },
      [](auto& t) { t.weld = true; },         [](auto& t) { t.onCurve = true; },
      [](auto& t) { t.curveOffset = 1; },     [](auto& t) { t.curvePos = 1; },
      [](auto& t) { t.curve = pathFromPoints({{0, 0}, {1, 1}}, false); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    // Each change starts from a fresh copy, so a setting left out of the signature cannot hide
    // behind an earlier one. The values must differ from the defaults of TextToolSettings, or the
    // check fails without cause.
    TextToolSettings c = s;
    changes[i](c);
    EXPECT_NE(textSettingsSignature(c), base) << "change " << i;
  }
  // What does not shape the text leaves it alone.
  TextToolSettings c = s;
  // liveUpdate commits whenever the signature changes, so neither a moved position nor a running
  // selection may count as an edit.
  c.position = {3, 4};
  c.selecting = true;
  EXPECT_EQ(textSettingsSignature(c), base);
}

struct RecentCase {
  const char* name;
  int32_t count;
  std::vector<std::string> before;
  std::string family;
  std::vector<std::string> after;
  bool written;
};

TEST_F(TextTool, RecentFontsAndWhenTheSettingsAreWritten) {
  testsupport::ScratchDir home("texttool-config");
  // Settings are written below this folder during the test, which keeps the user's own settings
  // file out of it.
  testsupport::EnvVar xdg("XDG_CONFIG_HOME", home.str());
  const std::vector<RecentCase> cases = {
      {"count 1 keeps the last", 1, {"DejaVu Sans"}, "Liberation", {"Liberation"}, true},
      {"count below 1 keeps one", 0, {"A", "B"}, "C", {"C"}, true},
      {"already first", 5, {"DejaVu Sans", "B"}, "DejaVu Sans", {"DejaVu Sans", "B"}, false},
      {"count 1, already the one", 1, {"Liberation"}, "Liberation", {"Liberation"}, false},
      {"moved to the front", 3, {"A", "B", "C"}, "b", {"b", "A", "C"}, true},
      {"limit", 2, {"A", "B"}, "C", {"C", "A"}, true},
      {"empty family", 3, {"A"}, "", {"A"}, false},
  };
  const std::string file = home.str("mirsel/settings.json");
  for (const RecentCase& c : cases) {
    // Removed before every case, so that its existence afterwards tells about this call alone.
    // Removing a file that is not there is no error.
    fs::remove(file);
    app.settings.recentFontCount = c.count;
    app.settings.recentFonts = c.before;
    // Matching ignores case and the new spelling wins: "b" added to A, B, C gives b, A, C. A new
    // name goes to the front and the list is cut to the count, so C added to A, B with a limit of
    // 2 gives C, A. A count below 1 acts as 1. An unchanged list is not written.
    rememberFont(app, c.family);
    EXPECT_EQ(app.settings.recentFonts, c.after) << c.name;
    EXPECT_EQ(fs::exists(file), c.written) << c.name;
  }
}

struct CurveDragCase {
  const char* name;
  bool closed;
  double startPos;
  Vec2 press;
  std::vector<Vec2> moves;
  double want;
};

TEST_F(TextTool, DraggingAlongTheCurve) {
  // A closed square of side 25 from (0, 0) counter-clockwise: length 100; an open line of 100.
  const Path square = pathFromPoints({{0, 0}, {25, 0}, {25, 25}, {0, 25}}, true);
  const Path line = pathFromPoints({{0, 0}, {100, 0}}, false);
  // Positions are lengths along the curve. On the square the bottom side runs from 0 to 25 and the
  // left side from 75 back to the start at 100. Pressing at (-0.5, 1) lies nearest to 99 and
  // moving to (1, -0.5) nearest to 1, a step of 2 across the start, so 99 becomes 101 and wraps to
  // 1.
  const std::vector<CurveDragCase> cases = {
      {"across the start forwards", true, 99, {-0.5, 1}, {{1, -0.5}}, 1},
      {"across the start backwards", true, 1, {1, -0.5}, {{-0.5, 1}}, 99},
      {"round in steps", true, 90, {0, 10}, {{0, 2}, {3, 0}, {12, 0}}, 12},
      {"along an open line", false, 30, {30, 4}, {{45, -2}, {42, 1}}, 42},
      {"an open line keeps what lies past its ends", false, 95, {95, 0}, {{100, 3}, {120, 0}}, 100},
  };
  for (const CurveDragCase& c : cases) {
    tool().curve = c.closed ? square : line;
    tool().curvePos = c.startPos;
    beginTextCurveDrag(app, c.press.x, c.press.y);
    for (const Vec2& m : c.moves) {
      dragTextAlongCurve(app, m.x, m.y);
      // On a closed curve the position must stay in 0 up to but not including 100 after every
      // move, not just at the end of the drag. An open line may rest at exactly 100, its end.
      if (c.closed) {
        EXPECT_GE(tool().curvePos, 0) << c.name;
        EXPECT_LT(tool().curvePos, 100) << c.name;
      }
    }
    EXPECT_NEAR(tool().curvePos, c.want, 1e-9) << c.name;
  }
  // This is the message of the last case in the list, so it changes if the cases are reordered.
  EXPECT_EQ(app.status.message, "Position on curve 100 mm of 100 mm");
  // A curve without length moves nothing.
  tool().curve = pathFromPoints({{3, 3}}, false);
  tool().curvePos = 5;
  beginTextCurveDrag(app, 3, 3);
  dragTextAlongCurve(app, 9, 9);
  EXPECT_EQ(tool().curvePos, 5);
}

struct FollowCase {
  const char* name;
  std::vector<int> selected;  // indexes into the objects: 0 text, 1 dot (one vertex), 2 line
  int32_t align;
  bool taken;
  double curvePos;
};

TEST_F(TextTool, FollowSelectedVector) {
  const DocObject text = addText("T", {5, 40});
  Path dotPath = newPath(false);
  // A path with a single vertex has no length, so no text can follow it; it must be passed over
  // even when it is selected.
  moveTo(dotPath, 3, 3);
  const DocObject dot = addPath(dotPath, "dot");
  const DocObject line = addPath(pathFromPoints({{0, 0}, {80, 0}}, false), "line");
  const std::vector<DocObject> objs = {text, dot, line};
  const std::vector<FollowCase> cases = {
      {"text and line", {0, 2}, 0, true, 0},
      {"text, dot and line, centred", {0, 1, 2}, 1, true, 40},
      {"line, right", {2}, 2, true, 80},
      {"line, align out of range", {2}, 7, true, 80},
      {"the dot alone", {1}, 0, false, 0},
      {"nothing", {}, 0, false, 0},
  };
  for (const FollowCase& c : cases) {
    clearSelection(doc());
    for (int i : c.selected) objs[size_t(i)]->selected = true;
    // A fresh state for each case, so a curve or a flag taken in the last one cannot make this one
    // pass. The alignment is set after it for that reason.
    tool() = TextToolState{};
    tool().align = c.align;
    app.status.message.clear();
    EXPECT_EQ(followSelectedVector(app), c.taken) << c.name;
    EXPECT_EQ(tool().onCurve, c.taken) << c.name;
    EXPECT_EQ(tool().pickCurve, !c.taken) << c.name;
    if (c.taken) {
      EXPECT_EQ(tool().curve.verts.size(), 2u) << c.name;
      // The alignment picks the start position on the 80 mm line: 0 at its start, 40 in the middle
      // and 80 at its end. An alignment of 7 is treated as right and gives 80 too.
      EXPECT_NEAR(tool().curvePos, c.curvePos, 1e-9) << c.name;
      EXPECT_EQ(app.status.message, "") << c.name;
    } else {
      EXPECT_EQ(app.status.message, "Click the vector the text should follow") << c.name;
    }
  }
}

TEST_F(TextTool, PickingTheCurveWithAClick) {
  const DocObject text = addText("T", {5, 40});
  const DocObject line = addPath(pathFromPoints({{0, 0}, {80, 0}}, false), "line");
  tool().pickCurve = true;
  tool().align = 1;
  // A click on the text or on nothing keeps waiting, and says what it waits for.
  for (const Vec2 p : {Vec2{7, 45}, Vec2{50, 30}}) {
    textToolClick(app, p.x, p.y, p.x, p.y, 0.5, false, false);
    EXPECT_TRUE(tool().pickCurve);
    EXPECT_FALSE(tool().onCurve);
    EXPECT_EQ(app.status.message, "Click the vector the text should follow (Esc: cancel)");
  }
  // While the tool waits for a vector, clicks neither open the text they hit nor start a text box.
  EXPECT_EQ(tool().editingId, 0);
  EXPECT_FALSE(tool().pendingBox);
  // The pointer is 0.2 mm off the line, within the tolerance of 0.5. The position becomes 40, the
  // middle of the line for centred text, and not the 30 where it was clicked.
  textToolClick(app, 30, 0.2, 30, 0, 0.5, false, false);
  EXPECT_FALSE(tool().pickCurve);
  EXPECT_TRUE(tool().onCurve);
  EXPECT_NEAR(tool().curvePos, 40, 1e-9);
  EXPECT_EQ(app.status.message, "");
  EXPECT_EQ(doc().objects.size(), 2u);
}

TEST_F(TextTool, EscapeEndsTheWaitForTheCurveBeforeTheForm) {
  // With the Text form open under the Select tool, the first Escape only stops waiting for the
  // vector; the next one closes the form.
  app.ui = std::make_shared<UiContext>();
  app.edit.toolMode = ToolMode::select;
  tool().pickCurve = true;
  app.ui->keyEvents = {{Key::escape, 0, 0}};
  drawingToolEscape(app);
  EXPECT_FALSE(tool().pickCurve);
  EXPECT_EQ(app.formKind, FormKind::text);
  // The first Escape has to be taken out of the queue, or the same key press could go on to close
  // the form as well.
  EXPECT_TRUE(app.ui->keyEvents.empty());
  app.ui->keyEvents = {{Key::escape, 0, 0}};
  drawingToolEscape(app);
  EXPECT_EQ(app.formKind, FormKind::none);
}

TEST_F(TextTool, RightAlignedTextEndsAtTheCurvesEnd) {
  const DocObject line = addPath(pathFromPoints({{10, 5}, {90, 5}}, false), "line");
  line->selected = true;
  tool().text = "End";
  tool().fontFamily = "DejaVu Sans";
  tool().align = 2;
  ASSERT_TRUE(followSelectedVector(app));
  // The point (0, 0) does not place the text, because it follows the curve. The line is 80 mm long
  // from x = 10, so right alignment puts the text's end at x = 90.
  commitNewTextAt(app, 0, 0);
  const DocObject t = doc().objects.back();
  ASSERT_EQ(t->kind, ObjKind::text);
  EXPECT_TRUE(t->text.onCurve);
  const TextCarets c = objectTextCarets(*t);
  ASSERT_EQ(c.lines.size(), 1u);
  EXPECT_NEAR(c.lines[0].back().position.x, 90, 1e-6);
  EXPECT_NEAR(c.lines[0].back().position.y, 5, 1e-6);
  // The text must run back from the end of the line, not start there.
  EXPECT_LT(c.lines[0].front().position.x, 90 - 10);
}

TEST_F(TextTool, CurveHandleSitsWhereTheTextStarts) {
  tool().text = "Abc";
  tool().onCurve = true;
  tool().curve = pathFromPoints({{10, 10}, {10, 60}}, false);  // upwards
  tool().curvePos = 20;
  const double zoom = 2;
  const ViewProjector p = newViewProjection([=](double x, double y) { return Vec2{zoom * x, 200 - zoom * y}; }, zoom);
  // The curve starts at (10, 10) and goes up, so 20 mm along it is (10, 30). The projector turns
  // that into (2 * 10, 200 - 2 * 30) = (20, 140), and the grip 11 px to the right is at x = 31.
  const TextCurveHandle h = textCurveHandle(app, p);
  ASSERT_TRUE(h.ok);
  EXPECT_NEAR(h.b.x, 20, 1e-9);
  EXPECT_NEAR(h.b.y, 200 - 60, 1e-9);
  // The direction on the screen is up; the grip lies 11 px towards the text's bottom (its right).
  EXPECT_NEAR(h.dir.x, 0, 1e-9);
  EXPECT_NEAR(h.dir.y, -1, 1e-9);
  EXPECT_NEAR(h.a.x, 31, 1e-9);
  EXPECT_NEAR(h.a.y, 140, 1e-9);
  tool().pickCurve = true;
  EXPECT_FALSE(textCurveHandle(app, p).ok);
  tool().pickCurve = false;
  app.formKind = FormKind::none;
  EXPECT_FALSE(textCurveHandle(app, p).ok);
}

TEST_F(TextTool, CreateAtThePanelsPosition) {
  tool().text = "C";
  tool().fontFamily = "DejaVu Sans";
  // Only (0, 0) counts as a position not yet set and is replaced by (50, 25). A single zero
  // coordinate is a real position and is kept.
  for (const auto& [pos, want] :
       std::vector<std::pair<Vec2, Vec2>>{{{0, 0}, {50, 25}}, {{0, 3}, {0, 3}}, {{12, 0}, {12, 0}}}) {
    tool().position = pos;
    createTextAtPosition(app);
    const DocObject t = doc().objects.back();
    EXPECT_EQ(t->text.anchor.x, want.x);
    EXPECT_EQ(t->text.anchor.y, want.y);
    EXPECT_EQ(tool().editingId, t->id);
    EXPECT_FALSE(tool().pendingBox);
    EXPECT_TRUE(tool().undoTaken);
  }
  // Every call adds a new text, even though the one before was still open for editing when the
  // next call came.
  EXPECT_EQ(doc().objects.size(), 3u);
}

}  // namespace
}  // namespace mirsel
