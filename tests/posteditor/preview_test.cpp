// The preview of what a post writes, read back as G-code by the program's reader; its one-line
// forms; the rest rule under an injected UI clock; and the colours of every class of post text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "post/gcodereader.h"
#include "posteditor_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"

namespace mirsel {
namespace {

// Checks the editor's preview by loading shipped posts, turning them into sample G-code text and
// parsing that text again, so most assertions look at moves, depths and spindle values, not
// wording. One test instead drives the application's editor state: it sets the source, text and
// clock by hand, runs the preview functions and reads the resulting lines and counter. The colour
// tests call the colouring functions directly and need no preview. The base fixture has already
// loaded the posts and selected the first one, so a test that needs another post selects it by
// name.
class PostEditorPreview : public postedtest::PostFilesFixture {
 protected:
  PostDef post(const std::string& file) { return loadPostFile(postedtest::builtinPosts() + "/" + file, {}); }
  static std::string previewText(const PostDef& p) { return samplePreviewText(p); }
};

// A plain substring search from the given offset, not a match of whole lines: "S80" is also found
// inside "S800".
bool pvHasLine(const std::string& text, const std::string& needle, size_t from = 0) {
  return text.find(needle, from) != std::string::npos;
}

TEST_F(PostEditorPreview, ARouterPostWritesBothSampleToolpathsWithAToolChange) {
  const std::string text = previewText(post("Grbl_mm.pp"));
  const ParsedGcode g = parseGcodeProgram(text, {0, 0, 20});
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(g.warnings.empty()) << g.warnings.front();
  int arcs = 0;
  bool pocketCut = false, profileCut = false;
  for (const ProgramMove& m : g.moves) {
    arcs += m.kind == MoveKind::arcCw || m.kind == MoveKind::arcCcw;
    // Any cut at depth -2 counts as the profile, arcs included; the pocket needs a straight feed
    // at exactly x 40, y 40 and depth -1.
    profileCut |= m.kind != MoveKind::rapid && std::abs(m.z + 2) < 1e-9;
    pocketCut |= m.kind == MoveKind::feed && std::abs(m.z + 1) < 1e-9 && std::abs(m.x - 40) < 1e-9 && std::abs(m.y - 40) < 1e-9;
  }
  EXPECT_EQ(arcs, 2);
  EXPECT_TRUE(profileCut);
  EXPECT_TRUE(pocketCut);
  // The change from tool 1 to tool 2 stands between the profile's cuts and the pocket's.
  const size_t t2 = text.find("(Change tool to T2 : 3 mm End Mill)");
  // Must stop the test here, because the comparisons below use this position.
  ASSERT_NE(t2, std::string::npos) << text;
  EXPECT_EQ(text.find("(Change tool to T1"), std::string::npos) << "the first tool is loaded at the start";
  // The last Z-2 has to come before the tool change and the first Z-1 after it. A text without Z-2
  // fails as well, since rfind then gives npos, the largest value.
  EXPECT_GT(t2, text.rfind("Z-2"));
  EXPECT_LT(t2, text.find("Z-1"));
}

TEST_F(PostEditorPreview, ALaserPostWritesOnlyTheProfileAtZeroWithItsPowers) {
  const std::vector<Toolpath> laser = sampleToolpaths(true);
  ASSERT_EQ(laser.size(), 1u);
  EXPECT_EQ(laser[0]->name, "Sample profile");
  EXPECT_EQ(laser[0]->tool->kind, ToolKind::laser);
  for (const Move& m : laser[0]->moves) {
    if (m.kind == MoveKind::rapid) continue;
    EXPECT_EQ(m.z, 0);
    // The move at index 6 is told apart by its address, so the loop variable must stay a
    // reference; a copy would match no element. That move has power 40, the other cuts 80.
    EXPECT_EQ(m.power, &m == &laser[0]->moves[6] ? 40 : 80);
  }
  const PostDef p = post("Grbl_Laser_mm.pp");
  ASSERT_TRUE(p->laserSupport);
  const std::string text = previewText(p);
  EXPECT_TRUE(pvHasLine(text, "S800") || pvHasLine(text, "S80")) << text;
  EXPECT_FALSE(pvHasLine(text, "pocket")) << text;
  const ParsedGcode g = parseGcodeProgram(text, {0, 0, 0});
  // Each cut overwrites this value, so the last one remains. The loop further down keeps the first
  // one, using the negative start value as "none yet".
  double lastCutSpindle = -1;
  for (const ProgramMove& m : g.moves) {
    if (m.kind != MoveKind::rapid) {
      EXPECT_NEAR(m.z, 0, 1e-9);
      lastCutSpindle = m.spindle;
    }
  }
  double firstCutSpindle = -1;
  for (const ProgramMove& m : g.moves)
    if (m.kind != MoveKind::rapid && firstCutSpindle < 0) firstCutSpindle = m.spindle;
  // Comparing the two as a ratio leaves out the post's own power scale: 40 / 80 is 0.5 whether
  // full values read S800 or S80. Without cuts it would be -1 / -1 = 1 and fail.
  EXPECT_NEAR(lastCutSpindle / firstCutSpindle, 0.5, 1e-9) << text;
}

TEST_F(PostEditorPreview, OneLinePreviewsAndTheRestRule) {
  ed().previewSource = 1;
  rebuildPreview(app);
  EXPECT_EQ(ed().previewLines, std::vector<std::string>{"( no toolpaths ticked in Save Toolpaths )"});
  // The source is still 1 with nothing ticked, so this also shows that an error in the post takes
  // precedence over the toolpath message.
  setEditorText(*ed().editor, "VAR = [");
  recheckPost(app);
  rebuildPreview(app);
  EXPECT_EQ(ed().previewLines, std::vector<std::string>{"( the post has an error: see below the text )"});

  // Typing a key every 0.1 s holds the preview back; it comes once, in the first frame 0.3 s after
  // the last key, without further input.
  selectName("Grbl (mm) (*.gcode)");
  ed().previewSource = 0;
  auto ui = std::make_shared<UiContext>();
  app.ui = ui;
  // Builds the first preview before the timed steps, so that they count only later rebuilds.
  updatePreview(app);
  ASSERT_FALSE(ed().previewLines.empty());
  int rebuilds = 0;
  double t = 10;
  // Runs one frame at time t and then moves the clock on by 0.1 s. The redraw flag is cleared
  // first, so that finding it set afterwards means updatePreview asked for another frame. The edit
  // time is set by hand because no editor widget is drawn here.
  auto step = [&](bool key) {
    ui->time = t;
    ui->redraw = false;
    if (key) {
      insertEdit(*ed().editor, "+", t);
      ed().lastEditTime = t;
    }
    const int32_t before = ed().previewCounter;
    updatePreview(app);
    rebuilds += ed().previewCounter != before;
    t += 0.1;
  };
  for (int i = 0; i < 10; ++i) step(true);
  EXPECT_EQ(rebuilds, 0);
  // While waiting, the preview must request frames itself; otherwise it would not appear until the
  // next input.
  EXPECT_TRUE(ui->redraw);
  // The last key fell at about 10.9, so these three quiet frames run at about 11.0, 11.1 and 11.2,
  // and the one that rebuilds at about 11.3.
  step(false);
  step(false);
  step(false);
  EXPECT_EQ(rebuilds, 0) << "0.3 s have not passed yet";
  step(false);
  EXPECT_EQ(rebuilds, 1);
  step(false);
  EXPECT_EQ(rebuilds, 1);
  // The counter matches the text's version, not the number of rebuilds: ten inserts led to a
  // single rebuild.
  EXPECT_EQ(ed().previewCounter, ed().editor->version);
}

TEST_F(PostEditorPreview, EveryClassHasItsColourInBothPalettes) {
  struct Row {
    PostTextClass cls;
    int32_t dark, light;
  };
  const Row rows[] = {{PostTextClass::comment, 0x8FB573, 0x5E7F45},   {PostTextClass::keyword, 0xD08BEA, 0x9C36B5},
                      {PostTextClass::blockName, 0x5CC8E0, 0x0F6E8C}, {PostTextClass::name, 0x7FA8F0, 0x2D6FD0},
                      {PostTextClass::value, 0xE0B070, 0x8A5A00},     {PostTextClass::token, 0xF06292, 0xC2185B},
                      {PostTextClass::varSpec, 0xB39DF0, 0x6F42C1}};
  const Theme dark = darkTheme(), light = lightTheme();
  auto same = [](Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  for (const Row& r : rows) {
    EXPECT_TRUE(same(postTokenColor(dark, r.cls), hexColor(r.dark, 1))) << int(r.cls);
    EXPECT_TRUE(same(postTokenColor(light, r.cls), hexColor(r.light, 1))) << int(r.cls);
  }
  for (const Theme& th : {dark, light}) {
    EXPECT_TRUE(same(postTokenColor(th, PostTextClass::unknownToken), th.danger));
    EXPECT_TRUE(same(postTokenColor(th, PostTextClass::plain), th.text));
    // A value outside the listed classes falls back to the plain text colour.
    EXPECT_TRUE(same(postTokenColor(th, PostTextClass(42)), th.text));
  }
}

TEST_F(PostEditorPreview, WithoutABuiltPostEveryTokenInAQuotedLineIsKnown) {
  PostColorEnv env;
  env.theme = darkTheme();
  const std::string line = "\"G1 [X] [NOT_A_TOKEN] [F]\"";
  const std::vector<ColorSpan> spans = highlightPostLine(line, env);
  int tokens = 0;
  for (const char* t : {"[X]", "[NOT_A_TOKEN]", "[F]"}) {
    // One span must cover the whole token. "[X]" starts at column 4, after the quote, "G1" and a
    // space, so a span has to start at 4 or earlier and end at 7 or later, the end being
    // exclusive.
    const int32_t at = int32_t(line.find(t));
    bool coloured = false;
    for (const ColorSpan& s : spans)
      if (s.start <= at && s.end >= at + int32_t(std::string(t).size()) && s.color.r == hexColor(0xF06292, 1).r &&
          s.color.g == hexColor(0xF06292, 1).g)
        coloured = true;
    tokens += coloured;
    EXPECT_TRUE(coloured) << t;
  }
  EXPECT_EQ(tokens, 3);
  // With the set of a built post, an unknown token takes the error colour.
  env.known = knownTokens(post("Grbl_mm.pp"));
  bool unknown = false;
  for (const ColorSpan& s : highlightPostLine(line, env))
    unknown |= s.color.r == env.theme.danger.r && s.color.g == env.theme.danger.g && s.color.b == env.theme.danger.b;
  EXPECT_TRUE(unknown);
}

}  // namespace
}  // namespace mirsel
