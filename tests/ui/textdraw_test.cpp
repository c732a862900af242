// The widgets' own paths to the canvas against the canvas's: pixel rounding beside the C library,
// labels drawn from one kept layout beside drawTextAligned and drawText, and ids of joined texts
// beside the id of the text spelled out.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/pixels.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

// NaN compares unequal even to itself, so a pair of NaNs counts as the same whatever their sign or
// payload bits. The early return keeps NaNs out of the byte comparison, where two differing
// payloads would fail.
bool sameDouble(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::memcmp(&a, &b, sizeof a) == 0;  // -0 apart from +0
}

TEST(PixelRounding, MatchesTheLibraryEverywhere) {
  const double inf = std::numeric_limits<double>::infinity();
  // Halves must round away from zero, 0.5 to 1 and -2.5 to -3. 0.49999999999999994 is the largest
  // double below 0.5: adding 0.5 to it gives exactly 1, so a rounding done as floor(x + 0.5) would
  // return 1 instead of 0. 4503599627370495.5 lies just below 2^52, from where on doubles have no
  // fraction, and 1e300 fits no integer type.
  std::vector<double> xs = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994,
                            0.3, -0.3, 0.7, -0.7, 1e-300, -1e-300, 4503599627370495.5, -4503599627370495.5,
                            4503599627370496.0, 9007199254740993.0, 1e300, -1e300, inf, -inf,
                            std::numeric_limits<double>::quiet_NaN(), std::nextafter(1.0, 0.0),
                            std::nextafter(-1.0, 0.0), 12.999999999999998, 13.0 * 1.25, 11.0 * 1.5};
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> pixels(-5000, 5000);
  for (int i = 0; i < 20000; ++i) xs.push_back(pixels(random));
  for (double x : xs) {
    // EXPECT_EQ would not do here: it takes -0 for +0, though std::round(-0.3) is -0, and it fails
    // on NaN against NaN.
    EXPECT_TRUE(sameDouble(roundPixel(x), std::round(x))) << x;
    EXPECT_TRUE(sameDouble(floorPixel(x), std::floor(x))) << x;
  }
}

class TextDraw : public uitest::UiFixture {};

// Every vertex alike, bit for bit.
void expectSameVertices(const CanvasVertexList& got, const CanvasVertexList& want, const std::string& what) {
  // The loop indexes both lists by the length of the first, so the lengths have to agree before it
  // runs. A failed ASSERT leaves only this function, and the caller goes on with its next case.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i)
    ASSERT_EQ(std::memcmp(&got[i], &want[i], sizeof(CanvasVertex)), 0) << what << ", vertex " << i;
}

TEST_F(TextDraw, LabelsDrawTheGlyphsTheCanvasDraws) {
  struct Case {
    std::string text;
    Rect rect;
    double align, size;
    int fontIndex;
  };
  const std::string paragraph(300, 'w');  // too long to keep: drawn by the canvas itself
  // Fractional and negative origins let a difference in rounding between the two paths show, and
  // the aligns 0, 0.5 and 1 are each used. The last text holds two-byte and three-byte UTF-8
  // characters.
  const std::vector<Case> cases = {
      {"Part 12", {10, 20, 200, 22}, 0, 13, 0},        {"Assembly 3", {10.5, 20.25, 200, 22}, 0.5, 13, 0},
      {"Delete component", {3.7, 8.49, 90, 17}, 1, 13, 1}, {"Wavy AV To", {-4.5, 0.5, 61.3, 22.2}, 0.5, 19.5, 0},
      {"", {0, 0, 40, 20}, 0, 13, 0},                 {paragraph, {0, 0, 40, 20}, 0, 13, 0},
      {"\xc3\x89t\xc3\xa9 \xe2\x80\xa6", {1.25, 2.75, 80, 20}, 0.5, 11, 0}};
  for (const Case& c : cases) {
    // The widget calls take a font index and the canvas calls an atlas, so this choice has to name
    // the same font for both.
    GlyphAtlas& atlas = c.fontIndex == 1 ? *bold : *font;
    canvas->vertices.clear();
    drawLabel(*ui, c.text, c.rect, Color{0.1f, 0.2f, 0.3f, 1}, c.align, c.size, c.fontIndex);
    // A copy, since the canvas's own list is cleared before the second drawing.
    const CanvasVertexList ours = canvas->vertices;
    // Two empty lists would compare equal below, so a label that drew nothing is caught here. Only
    // the empty text may leave no vertices.
    EXPECT_EQ(ours.empty(), c.text.empty()) << c.text.substr(0, 20);
    canvas->vertices.clear();
    drawTextAligned(*canvas, atlas, c.text, c.rect, c.size, Color{0.1f, 0.2f, 0.3f, 1}, c.align);
    expectSameVertices(ours, canvas->vertices, "label \"" + c.text.substr(0, 20) + "\"");

    canvas->vertices.clear();
    // The 13.3 gives the text a fractional height of its own in each case. The returned value must
    // equal drawText's exactly, with no tolerance.
    const double w = drawTextAt(*ui, c.text, c.rect.x, c.rect.y + 13.3, Color{1, 0, 0, 0.5f}, c.size, c.fontIndex);
    const CanvasVertexList at = canvas->vertices;
    canvas->vertices.clear();
    const double want = drawText(*canvas, atlas, c.text, c.rect.x, c.rect.y + 13.3, c.size, Color{1, 0, 0, 0.5f});
    EXPECT_EQ(w, want) << c.text.substr(0, 20);
    expectSameVertices(at, canvas->vertices, "text \"" + c.text.substr(0, 20) + "\"");
  }
}

TEST_F(TextDraw, FittedLabelsDrawWhatEllipsizeAndDrawLabelDraw) {
  // Widths around the text's own: fits, fits exactly, cut, cut to the ellipsis alone, none at all.
  const std::string text = "Component with a long name";
  // Measured at the size and font used below, so that full and full - 0.01 lie on either side of
  // the fit whatever the font's metrics are.
  const double full = textWidth(*ui, text, 13, 0);
  for (double maxWidth : {400.0, full, full - 0.01, 60.0, 1.0, -3.0}) {
    for (const std::string& t : {text, std::string()}) {
      const Rect r{4.5, 7.25, 120, 22};
      canvas->vertices.clear();
      std::string cut;
      const std::string shown(drawLabelFitted(*ui, t, maxWidth, r, Color{0, 0, 0, 1}, 0, 13, cut));
      const CanvasVertexList ours = canvas->vertices;
      canvas->vertices.clear();
      // The long way round: cut first, then draw. The limit handed to the cut is apart from the
      // rectangle, which stays 120 wide even where maxWidth is 400.
      const std::string want = ellipsize(*ui, t, maxWidth, 13);
      drawTextAligned(*canvas, *font, want, r, 13, Color{0, 0, 0, 1}, 0);
      EXPECT_EQ(shown, want) << maxWidth;
      expectSameVertices(ours, canvas->vertices, "fitted at " + std::to_string(maxWidth));
    }
  }
}

TEST(JoinedIds, AreTheIdsOfTheTextSpelledOut) {
  UiContext ui;
  const std::string longLabel(200, 'x');  // past the room kept on the stack
  // With the empty label the joined id must be that of the bare prefix, "chk".
  for (const std::string& label : {std::string(), std::string("Show grid"), longLabel}) {
    EXPECT_EQ(widgetIdJoined(ui, "chk", label), widgetId(ui, "chk" + label));
    EXPECT_EQ(widgetIdJoined(ui, "rad", label, "12"), widgetId(ui, "rad" + label + "12"));
    // The sign belongs to the text: "Show grid" with -42 is spelled "Show grid#-42".
    EXPECT_EQ(widgetIdIndexed(ui, label, -42), widgetId(ui, label + "#-42"));
  }
  EXPECT_EQ(listItemId(ui, "comp"), widgetId(ui, "licomp"));
  // A label hashed once names the widget as its text does, in every scope.
  pushIdIndex(ui, 7);
  // idLabelHash is given no context, so the scope can only come in through widgetIdOfHash. Inside
  // the pushed index 7 both sides must take it in alike.
  EXPECT_EQ(widgetIdOfHash(ui, idLabelHash("fold")), widgetId(ui, "fold"));
  popId(ui);
  EXPECT_EQ(widgetIdOfHash(ui, idLabelHash("del")), widgetId(ui, "del"));
}

}  // namespace
}  // namespace mirsel
