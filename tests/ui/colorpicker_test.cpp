// Colour conversions against Python's colorsys, hex text, and the colour picker over scripted frames.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "support/testsupport.h"
#include "ui/widgets.h"
#include "support/ui/widget_helpers.h"

namespace mirsel::uitest {
namespace {

std::string exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::vector<double> pythonNumbers(const std::string& program) {
  std::string out;
  EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", program}, &out), 0) << out;
  std::vector<double> numbers;
  std::istringstream in(out);
  for (double v; in >> v;) numbers.push_back(v);
  return numbers;
}

TEST(ColorConversion, RgbToHsvMatchesColorsys) {
  const float channels[] = {0, 0.1f, 0.2f, 0.25f, 1 / 3.0f, 0.5f, 0.6f, 0.75f, 0.9f, 1};
  std::string triples;
  std::vector<std::array<float, 3>> grid;
  for (float r : channels)
    for (float g : channels)
      for (float b : channels) {
        grid.push_back({r, g, b});
        triples += "(" + exact(r) + "," + exact(g) + "," + exact(b) + "),";
      }
  const std::vector<double> want = pythonNumbers("import colorsys\nfor c in [" + triples +
                                                 "]: print(*('%.17g' % x for x in colorsys.rgb_to_hsv(*c)))");
  ASSERT_EQ(want.size(), grid.size() * 3);
  for (size_t i = 0; i < grid.size(); ++i) {
    const Hsv got = rgbToHsv(grid[i][0], grid[i][1], grid[i][2]);
    const std::string what = exact(grid[i][0]) + " " + exact(grid[i][1]) + " " + exact(grid[i][2]);
    EXPECT_NEAR(got.h, want[3 * i], 1e-9) << what;
    EXPECT_NEAR(got.s, want[3 * i + 1], 1e-9) << what;
    EXPECT_NEAR(got.v, want[3 * i + 2], 1e-9) << what;
  }
  // Greys have hue and saturation 0; black has value 0.
  const Hsv grey = rgbToHsv(0.5f, 0.5f, 0.5f);
  EXPECT_EQ(grey.h, 0);
  EXPECT_EQ(grey.s, 0);
  EXPECT_EQ(rgbToHsv(0, 0, 0).v, 0);
}

TEST(ColorConversion, HsvToRgbMatchesColorsys) {
  // Hues around the circle, hue 1 (red again), just below 1, and hues outside 0..1 (reduced to
  // their fractional part before Python sees them).
  std::vector<double> hues;
  for (int k = 0; k <= 12; ++k) hues.push_back(k / 12.0);
  for (double h : {0.9999, 0.05, 0.45, 1.25, -0.25, 2.0, -1e-20}) hues.push_back(h);
  std::string args;
  std::vector<std::array<double, 3>> grid;
  for (double h : hues)
    for (double s : {0.0, 0.3, 1.0})
      for (double v : {0.0, 0.5, 0.8, 1.0}) {
        grid.push_back({h, s, v});
        const double reduced = h >= 0 && h <= 1 ? h : h - std::floor(h);
        args += "(" + exact(reduced) + "," + exact(s) + "," + exact(v) + "),";
      }
  // The picker's colours are float32: Python's channels are rounded the same way.
  const std::vector<double> want = pythonNumbers(
      "import colorsys, struct\nf = lambda x: struct.unpack('f', struct.pack('f', x))[0]\nfor c in [" + args +
      "]: print(*('%.17g' % f(x) for x in colorsys.hsv_to_rgb(*c)))");
  ASSERT_EQ(want.size(), grid.size() * 3);
  for (size_t i = 0; i < grid.size(); ++i) {
    const Color got = hsvToRgb(grid[i][0], grid[i][1], grid[i][2]);
    const std::string what = exact(grid[i][0]) + " " + exact(grid[i][1]) + " " + exact(grid[i][2]);
    EXPECT_NEAR(got.r, want[3 * i], 1e-9) << what;
    EXPECT_NEAR(got.g, want[3 * i + 1], 1e-9) << what;
    EXPECT_NEAR(got.b, want[3 * i + 2], 1e-9) << what;
    EXPECT_EQ(got.a, 1);
  }
  EXPECT_EQ(hsvToRgb(1, 1, 1), hsvToRgb(0, 1, 1));
  EXPECT_EQ(hsvToRgb(NAN, 1, 1), hsvToRgb(0, 1, 1));
}

TEST(ColorText, HexAndNear) {
  struct HexCase {
    float r, g, b;
    std::string text;
  };
  for (const HexCase& c : std::vector<HexCase>{{0.5f, 0, 1, "#8000FF"},
                                               {0, 0, 0, "#000000"},
                                               {1, 1, 1, "#FFFFFF"},
                                               {-0.5f, 2, 0.2f, "#00FF33"},
                                               {1 / 255.0f, 0.5f / 255, 0.49f / 255, "#010100"},
                                               {NAN, 0.2f, 0.4f, "#003366"}})
    EXPECT_EQ(colorHex(c.r, c.g, c.b), c.text) << c.text;

  struct ParseCase {
    std::string text;
    bool ok;
    int rgb;
  };
  const std::vector<ParseCase> parses = {
      {"#abc", true, 0xAABBCC},
      {"abc", true, 0xAABBCC},
      {"f80", true, 0xFF8800},
      {" \t#A0B0C0 \n", true, 0xA0B0C0},
      {"\xC2\xA0#a0b0c0\xE3\x80\x80", true, 0xA0B0C0},  // no-break and ideographic spaces
      {"#A0b0C0", true, 0xA0B0C0},
      {"#abcde", false, 0},
      {"#abcdeg", false, 0},
      {"##abc", false, 0},
      {"#abcdef0", false, 0},
      {"", false, 0},
      {"#", false, 0},
      {"# abc", false, 0},
      {"ab c", false, 0},
      {"0x1234", false, 0},
  };
  for (const ParseCase& c : parses) {
    const ParsedColor p = parseHexColor(c.text);
    EXPECT_EQ(p.ok, c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(p.color, hexColor(c.rgb, 1)) << c.text;
    }
  }

  const Color base{0, 0.5f, 1, 1};
  struct NearCase {
    Color other;
    bool near;
  };
  for (const NearCase& c : std::vector<NearCase>{{{0.0019f, 0.5f, 1, 0}, true},
                                                 {{0.002f, 0.5f, 1, 1}, false},
                                                 {{0, 0.5f, 0.9981f, 1}, true},
                                                 {{0, 0.4975f, 1, 1}, false}})
    EXPECT_EQ(colorNear(base, c.other), c.near) << c.other.r << " " << c.other.g << " " << c.other.b;
}

// The picker at the top-left of a box at (10, 10): swatch {10, 10, 38.4, 24}; popup from y 36, its
// field {18, 44, 220, 150}, the hue strip {18, 202, 220, 16}, the grid from y 226.
const Rect kBoxColorpicker{10, 10, 300, 580};
constexpr double kFieldX = 18, kFieldY = 44, kFieldW = 220, kFieldH = 150;
constexpr double kHueY = 210, kGridY = 226;

class ColorPickerTest : public BoxFixture {
 protected:
  ColorPickerResult run(const std::vector<InputEvent>& events) {
    ColorPickerResult r;
    inBox(box, events, [&] { r = colorPicker(*ui, "c", color, swatches, 0, ""); });
    changes += r.changed;
    commits += r.committed;
    EXPECT_EQ(color.a, alpha) << "the alpha never changes";
    return r;
  }
  void click(double x, double y) {
    run({pressAt(x, y)});
    run({releaseAt(x, y)});
  }
  void open() {
    click(20, 20);
    ASSERT_TRUE(isPopupOpen(*ui, pickerId()));
    run({});  // a click outside can close the popup from here on
  }
  WidgetId pickerId() { return widgetId(*ui, "colorpickc"); }
  ColorPickerState& state() { return colorPickerState(*ui, pickerId()); }
  // The hex row's field: right of the "Hex" caption, below the grid.
  Vec2 hexField() {
    const double rows = std::ceil(double(swatches.size()) / 8);
    return {kFieldX + textWidth(*ui, "Hex", 0, 0) + 8 + 20, kGridY + rows * 26 + 12};
  }
  void typeHex(const std::u32string& text, const InputEvent& end) {
    const Vec2 at = hexField();
    click(at.x, at.y);
    std::vector<InputEvent> events{keyEvent(Key::a, modControl), keyEvent(Key::del)};
    for (const InputEvent& e : typed(text)) events.push_back(e);
    run(events);
    ASSERT_TRUE(isFocused(*ui, widgetId(*ui, "cphexc")));
    if (end.kind == InputEventKind::keyDown) run({end});
  }

  Rect box = kBoxColorpicker;
  float alpha = 0.7f;
  Color color{0.5f, 0.5f, 0.5f, 0.7f};
  std::vector<Color> swatches;
  int changes = 0, commits = 0;
};

TEST_F(ColorPickerTest, GreyHueFieldCornerAndHueEnd) {
  open();
  EXPECT_EQ(state().hue, 0);
  EXPECT_EQ(state().saturation, 0);
  EXPECT_EQ(state().value, 0.5);
  EXPECT_EQ(state().hexText, "#808080");
  // Dragging the hue shows it in the field, but a grey stays grey.
  run({pressAt(kFieldX + kFieldW / 2, kHueY)});
  EXPECT_DOUBLE_EQ(state().hue, 0.5);
  run({releaseAt(kFieldX + kFieldW / 2, kHueY)});  // the field above the strip shows it from the next frame
  const std::vector<Shape> gradients = shapesOf(recordedShapes(*canvas), DrawMode::solid, white);
  ASSERT_FALSE(gradients.empty());
  EXPECT_EQ(gradients[0].layer, 1);
  expectRectNear(gradients[0].box, {kFieldX, kFieldY, kFieldW, kFieldH}, "field");
  EXPECT_EQ(gradients[0].corners[1], bytes(hsvToRgb(0.5, 1, 1)));
  EXPECT_EQ(gradients[0].corners[3], bytes(white));
  EXPECT_EQ(color, (Color{0.5f, 0.5f, 0.5f, 0.7f}));
  EXPECT_EQ(changes, 0);
  // Saturation raised in the field: now the colour takes the hue.
  EXPECT_TRUE(run({pressAt(kFieldX + kFieldW / 2, kFieldY + kFieldH / 2)}).changed);
  EXPECT_NEAR(color.r, 0.25, 1e-6);
  EXPECT_NEAR(color.g, 0.5, 1e-6);
  EXPECT_NEAR(color.b, 0.5, 1e-6);
  // Beyond the top-right corner: saturation and value 1, the pure hue.
  run({moveTo(600, 0)});
  EXPECT_EQ(state().saturation, 1);
  EXPECT_EQ(state().value, 1);
  EXPECT_EQ(color, (Color{0, 1, 1, 0.7f}));
  EXPECT_EQ(state().hexText, "#00FFFF");
  // Below the field the value stays 0.
  run({moveTo(kFieldX + 10, kFieldY + kFieldH + 80)});
  EXPECT_EQ(state().value, 0);
  EXPECT_FALSE(run({moveTo(kFieldX + 10, 590)}).changed);
  EXPECT_EQ(state().value, 0);
  run({releaseAt(kFieldX + 10, 590)});
  // The hue never reaches 1 by dragging.
  run({pressAt(kFieldX + 5, kHueY)});
  run({moveTo(790, kHueY)});
  EXPECT_EQ(state().hue, 0.9999);
  run({releaseAt(790, kHueY)});
  // The marker of the hue: a white bar over the strip at the hue.
  const std::vector<Shape> bars = shapesOf(recordedShapes(*canvas), DrawMode::solid, white);
  EXPECT_NEAR(bars.back().box.x, kFieldX + kFieldW * 0.9999 - 2, 1e-3);
}

TEST_F(ColorPickerTest, CommittedOncePerOpeningAndOutsideChanges) {
  open();
  // The caller changes the colour while the editor is open: the editor follows it.
  color = {1, 0, 0, 0.7f};
  EXPECT_FALSE(run({}).changed);
  EXPECT_EQ(state().hexText, "#FF0000");
  EXPECT_EQ(state().saturation, 1);
  EXPECT_EQ(state().value, 1);
  // An edit, then a click outside closes the popup: committed in that frame, once.
  click(kFieldX + kFieldW / 2, kFieldY + kFieldH / 2);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(run({pressAt(600, 500)}).committed);
  EXPECT_FALSE(isPopupOpen(*ui, pickerId()));
  run({releaseAt(600, 500)});
  run({});
  EXPECT_EQ(commits, 1);
  // Opened and closed by a second click on the swatch without an edit: nothing committed.
  open();
  click(20, 20);
  EXPECT_FALSE(isPopupOpen(*ui, pickerId()));
  run({});
  EXPECT_EQ(commits, 1);
  // An edit undone by hand still counts as an edit.
  open();
  const Color before = color;
  click(kFieldX + 10, kFieldY + 10);
  color = before;
  run({});
  click(600, 500);
  EXPECT_EQ(commits, 2);
}

TEST_F(ColorPickerTest, SwatchesGridAndPopupPlace) {
  swatches.assign(8, Color{0.2f, 0.4f, 0.6f, 0.3f});
  open();
  const Rect eight = ui->popupRect;
  expectRectNear(eight, {10, 36, 236, 190 + 26 + 24 + 8}, "popup with one row");
  swatches.push_back({0, 0.5f, 1, 1});
  run({});
  EXPECT_NEAR(ui->popupRect.h - eight.h, 26, 1e-9);
  // The ninth swatch starts the second row; swatches are drawn opaque.
  const std::vector<Shape> ninth = shapesOf(recordedShapes(*canvas), DrawMode::roundRect, Color{0, 0.5f, 1, 1});
  ASSERT_EQ(ninth.size(), 1u);
  expectRectNear(ninth[0].shape, {kFieldX, kGridY + 26, 22, 22}, "ninth swatch");
  EXPECT_EQ(shapesOf(recordedShapes(*canvas), DrawMode::roundRect, Color{0.2f, 0.4f, 0.6f, 1}).size(), 8u);
  // A swatch near the bound colour is outlined 2 wide in the text colour; 0.002 away is not near.
  swatches = {{0.0019f, 0.5f, 1, 1}, {0.002f, 0.5f, 1, 1}};
  color = {0, 0.5f, 1, 0.7f};
  run({});
  const std::vector<Shape> outlines = shapesOf(recordedShapes(*canvas), DrawMode::roundRectStroke, ui->theme.text);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_NEAR(outlines[0].shape.x, kFieldX, 1e-3);
  EXPECT_EQ(outlines[0].lineWidth, 2);
  // Clicking a swatch takes its colour, keeping the alpha.
  click(kFieldX + 26 + 10, kGridY + 10);
  EXPECT_TRUE(colorNear(color, {0.002f, 0.5f, 1, 1}));
  EXPECT_EQ(state().hexText, colorHex(color.r, color.g, color.b));
  // Near the window's right and bottom edges the popup opens to the left and above.
  click(600, 590);
  box = {700, 550, 90, 40};
  swatches.clear();
  run({});  // the moved box is seen before it is clicked
  click(710, 560);
  run({});
  expectRectNear(ui->popupRect, {800 - 236 - 2, 550 - 222 - 2, 236, 222}, "flipped");
}

TEST_F(ColorPickerTest, HexAppliedOnEnterOrFocusLoss) {
  open();
  // While typing nothing changes; Enter applies it and the text becomes the colour's.
  typeHex(U"#abc", {});
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(state().hexText, "#808080");
  EXPECT_TRUE(run({keyEvent(Key::enter)}).changed);
  EXPECT_EQ(colorHex(color.r, color.g, color.b), "#AABBCC");
  EXPECT_EQ(state().hexText, "#AABBCC");
  // Texts that are not colours change nothing and stay as typed.
  for (const std::u32string& bad : {std::u32string(U"#abcde"), std::u32string(U"#abcdeg")}) {
    typeHex(bad, keyEvent(Key::enter));
    EXPECT_EQ(state().hexText, std::string(bad.begin(), bad.end()));
    EXPECT_EQ(colorHex(color.r, color.g, color.b), "#AABBCC");
  }
  typeHex(U"  #A0B0C0 ", keyEvent(Key::enter));
  EXPECT_EQ(state().hexText, "#A0B0C0");
  // Leaving the field applies what was typed.
  typeHex(U"102030", {});
  EXPECT_EQ(state().hexText, "#A0B0C0");
  setFocus(*ui, 0);
  EXPECT_TRUE(run({}).changed);
  EXPECT_EQ(state().hexText, "#102030");
  EXPECT_EQ(changes, 3);
}

TEST_F(ColorPickerTest, SwatchLookAndReport) {
  const Theme& t = ui->theme;
  std::vector<std::string> reported;
  ui->widgetReport = [&](const std::string&, const std::string& label) { reported.push_back(label); };
  frame({moveTo(500, 500)}, [&] {
    pushLayoutRect(*ui, kBoxColorpicker);
    colorPicker(*ui, "c", color, {}, 50, "Layer colour");
    popLayout(*ui);
  });
  EXPECT_EQ(reported, std::vector<std::string>{"Layer colour"});
  const std::vector<Shape> shapes = recordedShapes(*canvas);
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0].color, bytes(Color{0.5f, 0.5f, 0.5f, 1}));  // drawn opaque
  expectRectNear(shapes[0].shape, {10, 10, 50, 24}, "swatch");
  EXPECT_EQ(shapes[1].color, bytes(t.border));
  EXPECT_EQ(shapes[2].color, bytes(withAlpha(white, 0.35)));
  expectRectNear(shapes[2].shape, {11, 11, 48, 22}, "inner ring");
  // Hovered, and while open, the border lights up.
  run({moveTo(20, 20)});
  EXPECT_EQ(recordedShapes(*canvas)[1].color, bytes(t.borderHover));
  open();
  run({moveTo(500, 500)});
  EXPECT_EQ(recordedShapes(*canvas)[1].color, bytes(t.borderHover));
}

}  // namespace
}  // namespace mirsel::uitest
