// The 3D debug overlay: its number texts, its lines from a frame statistics fixture (with the lines
// that absent sources leave out), the fitting of long lines, and the panel read back on llvmpipe.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas_pixels.h"
#include "gpu/glyphatlas.h"
#include "support/testsupport.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/theme.h"
#include "views/debugoverlay.h"
#include "views/viewsstate.h"
#include "views_fixture.h"

namespace mirsel {
namespace {

// Counts under 10000 print in full, which also lets -5 through as it is. From 10000 on they are
// cut to whole thousands, so 999999 reads 999k and not 1000k. From 1000000 on they show millions
// with two decimals, as 1234567 gives 1.23M.
TEST(DebugOverlayText, CountsAndStepRanges) {
  struct Row {
    int64_t n;
    const char* text;
  };
  const Row counts[] = {{0, "0"},          {9999, "9999"},     {10000, "10k"},     {12345, "12k"},
                        {999999, "999k"},  {1000000, "1.00M"}, {1234567, "1.23M"}, {2500000, "2.50M"},
                        {-5, "-5"}};
  for (const Row& r : counts) EXPECT_EQ(overlayCount(r.n), r.text) << r.n;
  struct Range {
    int64_t a, b;
    const char* text;
  };
  // The second step shows only when it is greater than the first: 2 and 5 give 2-5, equal steps
  // give one number, and the reversed pair 8 and 2 gives just 8.
  const Range ranges[] = {{3, 3, "3"}, {2, 5, "2-5"}, {1, 1, "1"}, {2, 8, "2-8"}, {8, 2, "8"}};
  for (const Range& r : ranges) EXPECT_EQ(overlayStepRange(r.a, r.b), r.text) << r.a << " " << r.b;
}

// The values sit where rounding or a threshold shows in the text: 9.96 ms must read 10.0, 9999
// vertices stay in full while 19998 triangles become 19k, and equal finest and coarsest relief
// steps must collapse to one number. The expected lines below depend on these numbers, so a change
// here has to be carried over to them.
FrameStats statsFixture() {
  FrameStats s;
  s.vendor = "Mesa";
  s.renderer = "llvmpipe (LLVM 15.0.7, 256 bits)";
  s.version = "4.5 (Core Profile) Mesa 22.3.6";
  s.shadingLanguage = "4.50";
  s.msaaSamples = 4;
  s.fps = 59.94, s.frameMs = 16.68, s.uiMs = 3.24, s.view2dMs = 0, s.view3dMs = 9.96, s.simMs = 1.04;
  s.gpu3dMs = 7.5, s.gpu2dToolpathsMs = 0.26, s.endFrameMs = 0.66, s.presentMs = 2.04;
  s.canvasVertices = 12345, s.canvasBatches = 87, s.toolpathSegments = 200000;
  s.stockCols = 2000, s.stockRows = 2000, s.stockVisibleTiles = 37, s.stockTiles = 64;
  s.stockFinestStep = 2, s.stockCoarsestStep = 5, s.stockVertices = 1234567, s.stockTriangles = 2469134;
  s.stockBlocksDrawn = 999999, s.stockBlocksSimplified = 10000, s.stockBlocksWaiting = 3, s.undersideHidden = true;
  s.reliefVisibleTiles = 3, s.reliefTiles = 16, s.reliefFinestStep = 3, s.reliefCoarsestStep = 3;
  s.reliefVertices = 9999, s.reliefTriangles = 19998;
  s.simDone = 250000, s.simTotal = 500000;
  s.lastCalcMs = 123.4, s.autosaveMs = 8.26, s.frameCount = 4321, s.idlePasses = 98765, s.idleFrame = true;
  return s;
}

// The fractions in the sizes and in the speed are there to be cut off, not rounded: 900.7 prints
// as 900, 1180.6 as 1180 and 40.9 as 40. The slice average of 2.46 has no place in the full text;
// it appears only in the row without timer queries, as 2.5 ms. No memory summary is set, so the
// full frame has no GPU memory line.
DebugOverlaySources sourcesFixture() {
  DebugOverlaySources src;
  src.windowW = 1500, src.windowH = 900.7, src.scale = 1.25, src.viewW = 1180.6, src.viewH = 820;
  src.openGL = true;
  src.windowSystem = "X11";
  src.view3dResources = true, src.timerQueries = true, src.simTimerMs = 0.84, src.sliceMsAverage = 2.46;
  src.perPixel = true, src.simplify = false;
  src.previewPlaying = true, src.simSpeed = 40.9;
  src.uiPartTimes = {{"views", 9.96}, {"left panel", 1.23}};
  src.loopTimes = {{"events", 0.41}, {"gamepad", 0.12}};
  return src;
}

// The whole vector is compared, so an extra, missing, reordered or reworded line fails. The next
// test takes the same frame as its baseline, which makes this literal list the anchor for both.
TEST(DebugOverlayText, TheLinesOfAFullFrameInOrder) {
  const std::vector<std::string> want = {
      "Mirsel debug (View > 3D Debug Info, Ctrl+Shift+D)",
      "Renderer: llvmpipe (LLVM 15.0.7, 256 bits)  |  Mesa",
      "OpenGL 4.5 (Core Profile) Mesa 22.3.6  |  GLSL 4.50  |  windows: X11",
      "Window 1500x900 @ 1.25  |  view 1180x820  |  3D MSAA 4x  |  idle",
      "FPS 59.9  frame 16.7 ms  =  ui 3.2 + 2D 0.0 + 3D 10.0 + sim 1.0 + submit 0.7 + swap/vsync 2.0",
      "ui parts:  views 10.0  left panel 1.2",
      "loop (outside frame):  events 0.4  gamepad 0.1",
      "GPU: 3D pass 7.5 ms  |  2D toolpaths 0.3 ms  |  sim step 0.8 ms",
      "UI batch 12k verts / 87 draws  |  toolpath lines 200k segments",
      "Stock 2000x2000 cells, 37 of 64 tiles on screen, LOD step 2-5: 1.23M verts, 2.47M tris, underside hidden",
      "Stock blocks 999k, 10k simplified (flat), 3 waiting  |  per pixel on, simplify off",
      "Relief mesh 3 of 16 tiles on screen, LOD step 3: 9999 verts, 19k tris",
      "Simulation 250k / 500k segments (50.0%), animating at 40 segs per 1/60 s",
      "Last toolpath calc 123.4 ms  |  autosave 8.3 ms  |  rendered 4321, skipped 98765 idle iterations",
  };
  EXPECT_EQ(debugOverlayLines(statsFixture(), sourcesFixture()), want);
}

// One source changed from the fixture: the line that starts with the prefix reads `want`, or is
// absent when want is empty; the other lines stay (all but the one the fixture had in its place,
// found by `was`, the prefix when empty).
TEST(DebugOverlayText, MissingSourcesLeaveLinesOutOrShowZero) {
  // Each row edits fresh copies of the two fixtures through `change`, so no row sees what another
  // one changed.
  struct Row {
    const char* name;
    std::function<void(FrameStats&, DebugOverlaySources&)> change;
    // `was` is needed where the change alters the start of the line itself: the backend line
    // starts with OpenGL in the fixture but with 4.5 afterwards, so a single prefix could not find
    // both.
    std::string prefix, want, was = {};
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A few rows pin how settings combine. Simplify reads off whenever per-pixel shading is off,
  // even with its own flag set. Missing 3D view resources win over missing timer queries: the
  // usual GPU line stays and shows a sim step of 0.0 ms, without the driver message.
  const std::vector<Row> rows = {
      {"no simulation", [](FrameStats& s, DebugOverlaySources&) { s.simTotal = 0; }, "Simulation", ""},
      {"paused", [](FrameStats&, DebugOverlaySources& d) { d.previewPlaying = false; }, "Simulation",
       "Simulation 250k / 500k segments (50.0%)"},
      {"a speed that is not a number", [=](FrameStats&, DebugOverlaySources& d) { d.simSpeed = nan; }, "Simulation",
       "Simulation 250k / 500k segments (50.0%), animating at 0 segs per 1/60 s"},
      {"no stock terrain", [](FrameStats& s, DebugOverlaySources&) { s.stockVertices = 0; }, "Stock", ""},
      {"no relief terrain", [](FrameStats& s, DebugOverlaySources&) { s.reliefVertices = 0; }, "Relief", ""},
      {"nothing waiting, simplifying on",
       [](FrameStats& s, DebugOverlaySources& d) {
         // A waiting count of zero drops the ", 3 waiting" part and leaves the rest of the line in
         // place.
         s.stockBlocksWaiting = 0;
         d.simplify = true;
       },
       "Stock blocks", "Stock blocks 999k, 10k simplified (flat)  |  per pixel on, simplify on"},
      {"simplifying without per-pixel shading", [](FrameStats&, DebugOverlaySources& d) { d.perPixel = false, d.simplify = true; },
       "Stock blocks", "Stock blocks 999k, 10k simplified (flat), 3 waiting  |  per pixel off, simplify off"},
      {"underside shown", [](FrameStats& s, DebugOverlaySources&) { s.undersideHidden = false; }, "Stock 2000",
       "Stock 2000x2000 cells, 37 of 64 tiles on screen, LOD step 2-5: 1.23M verts, 2.47M tris"},
      {"a memory summary", [](FrameStats&, DebugOverlaySources& d) { d.gpuMemory = "device 12 MiB"; }, "GPU memory",
       "GPU memory: device 12 MiB"},
      {"no timer queries", [](FrameStats&, DebugOverlaySources& d) { d.timerQueries = false; }, "GPU:",
       "GPU: no timer queries on this driver (sim step timed on the CPU: 2.5 ms)"},
      {"no 3D view resources", [](FrameStats&, DebugOverlaySources& d) { d.view3dResources = false, d.timerQueries = false; },
       "GPU:", "GPU: 3D pass 7.5 ms  |  2D toolpaths 0.3 ms  |  sim step 0.0 ms"},
      {"another backend", [](FrameStats&, DebugOverlaySources& d) { d.openGL = false; }, "4.5",
       "4.5 (Core Profile) Mesa 22.3.6  |  shaders: 4.50  |  windows: X11", "OpenGL"},
      {"a busy frame", [](FrameStats& s, DebugOverlaySources&) { s.idleFrame = false; }, "Window",
       "Window 1500x900 @ 1.25  |  view 1180x820  |  3D MSAA 4x"},
      {"no frame timings yet", [](FrameStats&, DebugOverlaySources& d) { d.uiPartTimes.clear(); }, "ui parts",
       "ui parts:"},
  };
  const std::vector<std::string> full = debugOverlayLines(statsFixture(), sourcesFixture());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FrameStats s = statsFixture();
    DebugOverlaySources d = sourcesFixture();
    r.change(s, d);
    const std::vector<std::string> got = debugOverlayLines(s, d);
    // Lines are split by prefix; rfind with position 0 matches only at the start of the line. A
    // short prefix may catch several lines: "Stock" takes both the cells line and the blocks line,
    // so the row without stock terrain demands that both vanish, while "Stock 2000" picks out the
    // cells line alone.
    std::vector<std::string> gotRest, fullRest, matched;
    for (const std::string& line : got)
      (line.rfind(r.prefix, 0) == 0 ? matched : gotRest).push_back(line);
    const std::string& was = r.was.empty() ? r.prefix : r.was;
    for (const std::string& line : full)
      if (line.rfind(was, 0) != 0) fullRest.push_back(line);
    // Comparing the remainders in order shows that the change touched no other line.
    EXPECT_EQ(gotRest, fullRest);
    // The message calls front() on a vector that may be empty, which is fine because gtest
    // evaluates the streamed part only when the check fails, and then there is at least one match.
    if (r.want.empty()) {
      EXPECT_TRUE(matched.empty()) << matched.front();
    } else {
      // This must be an ASSERT, since the next line indexes the first match.
      ASSERT_EQ(matched.size(), 1u);
      EXPECT_EQ(matched[0], r.want);
    }
  }
}

// Half a size unit per character: widths the tests can count.
double charWidths(std::string_view text, double size) { return double(text.size()) * size * 0.5; }

std::vector<std::string> pieceTexts(const DebugOverlayFit& fit) {
  std::vector<std::string> out;
  for (const DebugOverlayPiece& p : fit.pieces) out.push_back(p.text);
  return out;
}

// Breaking is tried before shrinking. At size 10 a character is 5 wide, so the 22 characters of
// the three-part line need 110 of the 80 available. The first two parts take 65 and stay together,
// and the third moves to a piece of its own, indented by four spaces.
TEST(DebugOverlayFitting, LongLinesBreakAtSeparatorsAndTheTextShrinksNeverBelowHalf) {
  struct Row {
    const char* name;
    std::vector<std::string> lines;
    double maxW, maxH, size;
    std::vector<std::string> pieces;
    double wantSize;
  };
  const std::string long100(100, 'f');
  // The expected sizes follow from the room. Twenty characters at size 10 are 100 wide, so a room
  // of 60 gives size 6. Five rows of size + 4 in a height of 70 give 70 / 5 - 4 = 10. Twenty rows
  // in 100 would need size 1, and a hundred characters in a width of 100 would need size 2, so
  // both stop at 6, half of 12.
  const std::vector<Row> rows = {
      {"lines that fit stay whole", {"title  |  two", "short"}, 1000, 1000, 10, {"title  |  two", "short"}, 10},
      {"a wide line breaks where it must",
       {"t", "aaaa  |  bbbb  |  cccc"},
       80,
       1000,
       10,
       {"t", "aaaa  |  bbbb", "    cccc"},
       10},
      {"a segment wider than the room stays whole, the text shrinks to fit it",
       {"xxxxxxxxxxxxxxxxxxxx  |  y"},
       60,
       1000,
       10,
       {"xxxxxxxxxxxxxxxxxxxx", "    y"},
       6},
      {"a line without separators shrinks, never below half", {long100}, 100, 1000, 12, {long100}, 6},
      {"too many lines for the height shrink", {"a", "b", "c", "d", "e"}, 1000, 70, 12, {"a", "b", "c", "d", "e"}, 10},
      {"far too many lines stop at half", std::vector<std::string>(20, "a"), 1000, 100, 12,
       std::vector<std::string>(20, "a"), 6},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const DebugOverlayFit fit = fitDebugOverlay(r.lines, r.maxW, r.maxH, r.size, charWidths);
    EXPECT_EQ(pieceTexts(fit), r.pieces);
    EXPECT_EQ(fit.size, r.wantSize);
    // The reported width belongs to the final size, not the starting one. It can exceed maxW once
    // the lower limit holds: a hundred characters at size 6 are 300 wide in a room of 100.
    double widest = 0;
    for (const std::string& p : r.pieces) widest = std::max(widest, charWidths(p, r.wantSize));
    EXPECT_EQ(fit.widest, widest);
  }
}

// The title's two parts do not fit in 40 together at size 2 and become two pieces, both marked as
// title. The body line is 13 characters, 26 wide, and stays whole, so the third piece is the first
// without the mark.
TEST(DebugOverlayFitting, EveryPieceOfTheTitleKeepsTheTitleColour) {
  const DebugOverlayFit fit =
      fitDebugOverlay({"Mirsel debug  |  (View > 3D Debug Info, Ctrl+Shift+D)", "body  |  more"}, 40, 1000, 2,
                      [](std::string_view t, double s) { return t.size() * s; });
  ASSERT_EQ(fit.pieces.size(), 3u);
  EXPECT_TRUE(fit.pieces[0].title);
  EXPECT_TRUE(fit.pieces[1].title);
  EXPECT_EQ(fit.pieces[1].text, "    (View > 3D Debug Info, Ctrl+Shift+D)");
  EXPECT_FALSE(fit.pieces[2].title);
  EXPECT_EQ(fit.pieces[2].text, "body  |  more");
}

// The panel drawn through a real Canvas on llvmpipe over a black target, read back.
class DebugOverlayGl : public viewtest::ViewsFixture {
 protected:
  // The target is larger than the views used below, which leaves black pixels around them.
  static constexpr int32_t kW = 960, kH = 560;
  void SetUp() override {
    ViewsFixture::SetUp();
    ensureGlContext();
    // The pipeline is held by the fixture as well as by the UI context, so TearDown can drop the
    // UI's reference and still have it to release. Both are set before the font check, because
    // gtest runs TearDown even when an ASSERT in SetUp fails.
    canvas = newCanvasPipeline();
    app.ui = std::make_shared<UiContext>();
    app.ui->theme = darkTheme();
    app.ui->scale = 1;
    app.ui->windowW = kW;
    app.ui->windowH = kH;
    app.ui->canvas = canvas;
    app.ui->font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(app.ui->font);
    views().stats = statsFixture();
    views().debugInfo3D = true;
    // The main view decides the side: in the 3D model view the panel sits at the left edge, in the
    // machine view at the right.
    app.edit.mainView = MainView::model3D;
  }
  void TearDown() override {
    app.ui->canvas.reset();
    // The canvas gives up its GPU objects before the base fixture is torn down.
    releaseCanvasGpu(*canvas);
    ViewsFixture::TearDown();
  }
  // Nothing but the overlay is drawn between beginning the canvas and reading it back, so each
  // pixel that is not black comes from the panel or its text.
  Pixels draw(const Rect& view) {
    beginCanvas(*canvas, kW, kH);
    drawDebugOverlay(app, view);
    return renderCanvasPixels(*canvas, kW, kH);
  }
  // The panel's rect as the overlay lays it out for the view.
  Rect panelFor(const Rect& view, bool rightEdge) {
    // This repeats the overlay's layout arithmetic, so a change to its margins or row height must
    // be made here too. The text gets the view less 32 by 28, but at least 40 each way. The panel
    // then adds 8 at each side and 6 above and below, with rows of the font size plus 4.
    UiContext& ui = *app.ui;
    const auto measure = [&ui](std::string_view t, double s) { return textWidth(ui, t, s, 0); };
    std::vector<std::string> lines = debugOverlayLines(views().stats, debugOverlaySources(app, view));
    const DebugOverlayFit fit =
        fitDebugOverlay(lines, std::max(view.w - 32, 40.0), std::max(view.h - 28, 40.0), smallFontSize(ui), measure);
    const double w = fit.widest + 16, h = double(fit.pieces.size()) * (4 + fit.size) + 12;
    return {rightEdge ? view.x + view.w - 8 - w : view.x + 8, view.y + 8, w, h};
  }
  CanvasPtr canvas;
};

// Each channel must be within the tolerance on its own. The panel's colour comes to about 15.9,
// 17.9 and 21.9, so with a tolerance of 3 a black pixel cannot pass for it.
bool near(const std::array<int, 3>& got, const std::array<double, 3>& want, double tolerance) {
  for (size_t k = 0; k < 3; ++k)
    if (std::abs(got[k] - want[k]) > tolerance) return false;
  return true;
}

// The panel's colour (0.08, 0.09, 0.11) at alpha 0.78 over black.
const std::array<double, 3> kPanelOverBlack = {0.08 * 0.78 * 255, 0.09 * 0.78 * 255, 0.11 * 0.78 * 255};

TEST_F(DebugOverlayGl, ThePanelSitsInTheViewsCornerWithAYellowTitle) {
  const Rect view = {20, 30, 920, 500};
  const Pixels px = draw(view);
  savePng(px, testsupport::scratchPath("debug-overlay.png"));
  const Rect panel = panelFor(view, false);
  const double size = smallFontSize(*app.ui);
  // The panel has to end short of the view's right edge, or the left and right placements could
  // not be told apart.
  ASSERT_LT(panel.x + panel.w, view.x + view.w);
  // Inside the panel's left margin, and just outside each of its edges.
  EXPECT_TRUE(near(rgbFromTop(px, panel.x + 3, panel.y + panel.h / 2), kPanelOverBlack, 3));
  // Four pixels up from the bottom is still inside the 6 below the last row, so no glyph covers
  // the probe.
  EXPECT_TRUE(near(rgbFromTop(px, panel.x + panel.w - 3, panel.y + panel.h - 4), kPanelOverBlack, 3));
  // Each probe lies 2 pixels beyond one edge and must be exactly black, which pins the panel's
  // size as well as its position.
  for (const Vec2 outside : {Vec2{panel.x - 2, panel.y + 20}, Vec2{panel.x + panel.w + 2, panel.y + 20},
                             Vec2{panel.x + 20, panel.y - 2}, Vec2{panel.x + 20, panel.y + panel.h + 2}})
    EXPECT_TRUE(near(rgbFromTop(px, outside.x, outside.y), {0, 0, 0}, 0)) << outside.x << ", " << outside.y;
  // The title's band holds yellow pixels and no light grey ones; the band of the next line the
  // other way round.
  const auto count = [&](double top, const std::array<double, 3>& colour) {
    // The band is one row high and leaves out the side margins. The tolerance of 40 accepts partly
    // covered glyph pixels yet keeps the two colours apart, since their blue values, 77 and 240,
    // differ by 163.
    int n = 0;
    for (double y = top; y < top + size + 4; ++y)
      for (double x = panel.x + 8; x < panel.x + panel.w - 8; ++x) n += near(rgbFromTop(px, x, y), colour, 40);
    return n;
  };
  const std::array<double, 3> yellow = {0xFF, 0xD2, 0x4D}, grey = {0xE8, 0xEC, 0xF0};
  const double titleTop = panel.y + 6, secondTop = titleTop + 4 + size;
  EXPECT_GT(count(titleTop, yellow), 20);
  EXPECT_EQ(count(titleTop, grey), 0);
  EXPECT_GT(count(secondTop, grey), 20);
  EXPECT_EQ(count(secondTop, yellow), 0);
}

TEST_F(DebugOverlayGl, InTheMachineViewThePanelHugsTheRightEdgeAndTheFlagHidesIt) {
  const Rect view = {20, 30, 920, 500};
  app.edit.mainView = MainView::machine;
  Pixels px = draw(view);
  const Rect panel = panelFor(view, true);
  EXPECT_TRUE(near(rgbFromTop(px, panel.x + panel.w - 3, panel.y + panel.h / 2), kPanelOverBlack, 3));
  // This is the spot 3 pixels inside a panel at the left edge, so black here shows that the panel
  // moved and was not merely widened.
  EXPECT_TRUE(near(rgbFromTop(px, view.x + 11, panel.y + panel.h / 2), {0, 0, 0}, 0));
  views().debugInfo3D = false;
  px = draw(view);
  int lit = 0;
  // The sum of red, green and blue is compared with zero and the result added, so each lit pixel
  // counts once; alpha is left out.
  for (size_t i = 0; i < px.rgba.size(); i += 4) lit += px.rgba[i] + px.rgba[i + 1] + px.rgba[i + 2] > 0;
  EXPECT_EQ(lit, 0);
}

// A view narrower than the frame line: the text shrinks, but no lower than half the small font,
// and the panel stays inside the view's height.
TEST_F(DebugOverlayGl, ANarrowViewShrinksTheTextToNoLessThanHalf) {
  // The room is 268 by 472, above the minimum of 40 both ways, so the limits that panelFor applies
  // make no difference and both fits agree.
  const Rect view = {0, 0, 300, 500};
  const double size = smallFontSize(*app.ui);
  UiContext& ui = *app.ui;
  const auto measure = [&ui](std::string_view t, double s) { return textWidth(ui, t, s, 0); };
  const DebugOverlayFit fit =
      fitDebugOverlay(debugOverlayLines(views().stats, debugOverlaySources(app, view)), view.w - 32, view.h - 28, size, measure);
  EXPECT_LT(fit.size, size);
  EXPECT_GE(fit.size, size / 2);
  const Pixels px = draw(view);
  savePng(px, testsupport::scratchPath("debug-overlay-narrow.png"));
  const Rect panel = panelFor(view, false);
  // The probe lies in the bottom left margin, so it finds the panel's colour only if the drawn
  // height matches the shrunken layout.
  EXPECT_TRUE(near(rgbFromTop(px, panel.x + 3, panel.y + panel.h - 3), kPanelOverBlack, 3));
}

}  // namespace
}  // namespace mirsel
