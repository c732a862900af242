// G-code colouring: the tokens of typical and awkward lines, the palettes, and the Preview window
// over scripted frames on the recording canvas, where a long program draws only the lines in view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "chooser_fixture.h"
#include "dialogs/gcodepreview.h"
#include "state/appcontext.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// Checks G-code colouring from the bottom up. The tokenizer, letter classes and palettes are
// called directly on strings and themes, without a window. The window tests then pass a program
// through setPreviewProgram, open the dialog, draw scripted frames and judge them by the recorded
// vertices and the reported labels. Counting vertices in the G colour stands in for counting drawn
// lines, so those programs hold nothing but "G1".
struct GcodeTokenCase {
  std::string line;
  std::vector<std::pair<std::string, GcodeTokenKind>> tokens;
};

TEST(GcodeTokens, LinesCutIntoWordsOfTheirKind) {
  // Neighbouring words of one kind merge into one token, so "G1G2" is a single tkG. Spaces between
  // a letter and its number belong to the word ("z  1"), but with no number after them they form a
  // plain token of their own ("G   "). An unclosed bracket or parenthesis runs to the end of the
  // line.
  const std::vector<GcodeTokenCase> cases = {
      {"G1 X10.5 Y-2 F1200 (cut)",
       {{"G1", tkG}, {" ", tkPlain}, {"X10.5", tkX}, {" ", tkPlain}, {"Y-2", tkY}, {" ", tkPlain},
        {"F1200", tkFeed}, {" ", tkPlain}, {"(cut)", tkComment}}},
      {"X [#1+2]", {{"X [#1+2]", tkX}}},
      {"X [#1+2", {{"X [#1+2", tkX}}},
      {"G1G2", {{"G1G2", tkG}}},
      {"N10 G0", {{"N10", tkMeta}, {" ", tkPlain}, {"G0", tkG}}},
      {"P#<depth>", {{"P#<depth>", tkParam}}},
      {"X#<r_1> Y#2", {{"X#<r_1>", tkX}, {" ", tkPlain}, {"Y#2", tkY}}},
      {"G0 (open comment X1", {{"G0", tkG}, {" ", tkPlain}, {"(open comment X1", tkComment}}},
      {"M3 ; spindle (on) X1", {{"M3", tkM}, {" ", tkPlain}, {"; spindle (on) X1", tkComment}}},
      {"%", {{"%", tkMeta}}},
      {"z  1 a b", {{"z  1", tkZ}, {" ", tkPlain}, {"a", tkAxis}, {" ", tkPlain}, {"b", tkAxis}}},
      {"G   ", {{"G", tkG}, {"   ", tkPlain}}},
      {"S", {{"S", tkFeed}}},
      {"I1J-2K.5R3", {{"I1J-2K.5R3", tkArc}}},
      {"T2 M6 H2 D1", {{"T2", tkToolWord}, {" ", tkPlain}, {"M6", tkM}, {" ", tkPlain}, {"H2", tkToolWord},
                       {" ", tkPlain}, {"D1", tkToolWord}}},
      {"12 = *", {{"12 = *", tkPlain}}},
      {"#", {{"#", tkParam}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<GcodeToken> got = tokenizeGcode(c.line);
    // Must stop the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), c.tokens.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // Tokens are half-open byte ranges: "N10 G0" gives 0 to 3, 3 to 4 and 4 to 6.
      EXPECT_EQ(c.line.substr(size_t(got[i].start), size_t(got[i].end - got[i].start)), c.tokens[i].first);
      EXPECT_EQ(got[i].kind, c.tokens[i].second) << i;
    }
  }
}

// Every byte of any line, whatever it holds, lies in exactly one token, in order; a closer-less
// bracket at the very end reads nothing past the line (the sanitizer watches the copy).
TEST(GcodeTokens, TokensCoverEveryByteOfAnyLine) {
  // The fixed seed repeats the same lines on each run with the same C library, so a failure can be
  // reproduced.
  std::srand(7);
  // The literal is split after \x80 because a hex escape takes in every hex digit that follows,
  // here "abcdef".
  const std::string alphabet = "GXYZMN%#<>_()[];+-.0123456789 \t\xff" "\x80" "abcdefghijklmnopqrstuvwxyz";
  for (int n = 0; n < 2000; ++n) {
    const std::string text(size_t(std::rand() % 24), ' ');
    auto line = std::make_unique<char[]>(text.size());  // exactly the line's bytes
    for (size_t i = 0; i < text.size(); ++i) line[i] = alphabet[size_t(std::rand()) % alphabet.size()];
    const std::string_view view(line.get(), text.size());
    // The end of the previous token. Requiring each start to equal it rules out gaps and overlaps,
    // and an empty line must leave it at 0.
    int32_t at = 0;
    for (const GcodeToken& t : tokenizeGcode(view)) {
      ASSERT_EQ(t.start, at) << view;
      ASSERT_GT(t.end, t.start) << view;
      at = t.end;
    }
    EXPECT_EQ(at, int32_t(view.size())) << view;
  }
}

TEST(GcodeTokens, LetterClassesIgnoreCaseAndSkipTheSigns) {
  for (int c = 'A'; c <= 'Z'; ++c) {
    // Adding 32 turns an ASCII capital into its small letter: 'A' is 65 and 'a' is 97.
    EXPECT_EQ(gcodeLetterClass(static_cast<unsigned char>(c)), gcodeLetterClass(static_cast<unsigned char>(c + 32)));
    EXPECT_NE(gcodeLetterClass(static_cast<unsigned char>(c)), tkPlain) << char(c);
  }
  // These six characters lie between 'Z' and 'a' in ASCII, so a single range test from 'A' to 'z'
  // would wrongly take them for letters.
  for (char c : std::string("[\\]^_`")) EXPECT_EQ(gcodeLetterClass(static_cast<unsigned char>(c)), tkPlain);
}

TEST(GcodeTokens, PalettesOfBothThemes) {
  struct Row {
    GcodeTokenKind kind;
    int32_t light, dark;
  };
  const std::vector<Row> rows = {
      {tkComment, 0x5E7F45, 0x8FB573}, {tkG, 0x0F6E8C, 0x5CC8E0},     {tkM, 0x9C36B5, 0xD08BEA},
      {tkX, 0xC0392B, 0xF07467},       {tkY, 0x23863A, 0x6BCB7E},     {tkZ, 0x2D6FD0, 0x7FA8F0},
      {tkAxis, 0x8A6D1F, 0xD9B95C},    {tkArc, 0xA0522D, 0xE39A6E},   {tkFeed, 0xB35C00, 0xF0A050},
      {tkToolWord, 0xC2185B, 0xF06292}, {tkParam, 0x6F42C1, 0xB39DF0},
  };
  const Theme light = lightTheme(), dark = darkTheme();
  // Compares exactly, without a tolerance, and also requires full opacity.
  const auto same = [](const Color& a, int32_t rgb) {
    const Color b = hexColor(rgb, 1.0);
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == 1.0f;
  };
  for (const Row& r : rows) {
    EXPECT_TRUE(same(gcodeTokenColor(light, r.kind), r.light)) << int(r.kind);
    EXPECT_TRUE(same(gcodeTokenColor(dark, r.kind), r.dark)) << int(r.kind);
  }
  // Plain and meta tokens take the theme's own text colours, so they have no row in the table
  // above.
  for (const Theme* t : {&light, &dark}) {
    EXPECT_TRUE(colorNear(gcodeTokenColor(*t, tkPlain), t->text));
    EXPECT_TRUE(colorNear(gcodeTokenColor(*t, tkMeta), t->textMuted));
  }
}

class GcodePreviewFrames : public dialogstest::DialogsFixture {
 protected:
  // The base set-up comes first because it creates the UI and the app context that the preview
  // draws with.
  void SetUp() override {
    DialogsFixture::SetUp();
    alsoDraw = [this] { gcodePreviewWindow(app); };
  }
  // Also replaces the program of a window that is already open.
  void open(std::string program) {
    setPreviewProgram(app, std::move(program));
    gcodePreviewOf(app).dialog->open = true;
    settle();
  }
  // Vertices of the last frame in the light theme's G colour: one line "G1" draws two glyphs.
  int gVertices() const {
    // Vertex colours are bytes and theme colours are floats, so the float is rounded to a byte and
    // may differ by one step.
    const Color g = gcodeTokenColor(ui->theme, tkG);
    const auto near = [](uint8_t v, float c) { return std::abs(int(v) - int(c * 255.0f + 0.5f)) <= 1; };
    int n = 0;
    for (const CanvasVertex& v : flushedVertices(*canvas)) n += near(v.r, g.r) && near(v.g, g.g) && near(v.b, g.b);
    return n;
  }
  // Picks out the program's scroll area by its height: a million lines of 16 pixels make 16
  // million, far above the limit, so a fraction of 0.5 puts the offset near 8 million. A short
  // program matches nothing and stays where it is.
  void scrollTo(double fraction) {
    for (auto& [id, state] : ui->states)
      if (auto s = std::dynamic_pointer_cast<ScrollState>(state); s && s->contentHeight > 1e6)
        s->offset = s->contentHeight * fraction;
    draw();
    draw();
  }
};

TEST_F(GcodePreviewFrames, AMillionLinesDrawOnlyThoseInView) {
  open("G1\n");
  // A one-line program gives the vertices per line, which turns later counts into lines. It must
  // not be zero, as it is the divisor below.
  const int perLine = gVertices();
  ASSERT_GT(perLine, 0);
  std::string program;
  program.reserve(3'000'000);
  for (int i = 0; i < 1'000'000; ++i) program += "G1\n";
  open(std::move(program));
  EXPECT_TRUE(has("1000000 lines"));
  const int atTop = gVertices() / perLine;
  // The area is 520 less the title, footer and frame: about 28 lines of 16 pixels, and one more.
  EXPECT_GT(atTop, 20);
  EXPECT_LT(atTop, 34);
  scrollTo(0.5);
  // Halfway down, lines may be cut at both the top and the bottom edge, so the count may differ
  // slightly from the one at the top.
  EXPECT_NEAR(gVertices() / perLine, atTop, 2);
}

TEST_F(GcodePreviewFrames, LineEndingsAndTheCount) {
  // A newline ends a line and does not start another, so "G0\n\n" is two lines and an empty
  // program has none. The carriage return of "\r\n" is dropped.
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"G0 X1\n", {"G0 X1"}},
      {"G0 X1\r\nG1 Y2", {"G0 X1", "G1 Y2"}},
      {"G0\n\n", {"G0", ""}},
      {"", {}},
  };
  for (const auto& [text, lines] : cases) {
    setPreviewProgram(app, text);
    EXPECT_EQ(gcodePreviewOf(app).lines, lines) << text;
    EXPECT_EQ(gcodePreviewOf(app).lineCount, int64_t(lines.size()));
  }
  open("G0 X1\n");
  EXPECT_TRUE(has("1 line"));
  open("G0\nG1\n");
  EXPECT_TRUE(has("2 lines"));
  click("Close");
  EXPECT_FALSE(gcodePreviewOf(app).dialog->open);
  EXPECT_EQ(gcodePreviewOf(app).lineCount, 2);  // the program stays for the next opening
}

}  // namespace
}  // namespace mirsel
