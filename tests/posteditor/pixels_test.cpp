// The Post Processor Editor drawn for real on llvmpipe under the test Xvfb, in the dark theme:
// the ink of a comment and of a known token is a coverage blend of the editor's background and the
// class colour, and the whole window is written as a PNG for a look.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "posteditor_fixture.h"
#include "ui/canvas.h"
#include "ui/context.h"

namespace mirsel {
namespace {

class PostEditorPixels : public postedtest::PostFilesOn<::testing::Test> {
 protected:
  void SetUp() override {
    PostFilesOn::SetUp();
    ensureGlContext();
    platform = std::make_shared<RecordingPlatformWindow>(1240, 800, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 1240;
    window->height = 800;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    ui->theme = darkTheme();
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { shown[label] = r; };
    app.ui = ui;
  }
  void TearDown() override {
    releaseCanvasGpu(*canvas);
    PostFilesOn::TearDown();
  }
  Pixels drawn() {
    shown.clear();
    beginUiFrame(*ui, 1.0 / 60);
    drawPostEditor(app);
    endUiFrame(*ui);
    return uitest::renderCanvas(*canvas);
  }
  static const uint8_t* px(const Pixels& p, int32_t x, int32_t y) { return p.at(x, p.height - 1 - y); }

  // Runs of columns of the first text row of the editor that hold ink, left to right, with the
  // row band they were found in.
  struct InkRuns {
    std::vector<std::pair<int32_t, int32_t>> runs;  // [first, last] columns
    int32_t top = 0, bottom = 0;
  };
  InkRuns inkOfFirstLine(const Pixels& p, const Rect& r) {
    InkRuns out;
    out.top = int32_t(r.y) + 1;
    out.bottom = int32_t(r.y + 20 * ui->scale);
    bool inRun = false;
    for (int32_t x = int32_t(r.x) + 1; x < int32_t(r.x + r.w) - 14; ++x) {
      bool ink = false;
      for (int32_t y = out.top; y <= out.bottom && !ink; ++y) ink = !same(px(p, x, y), background(p, r, y));
      if (ink && !inRun) out.runs.push_back({x, x});
      if (ink) out.runs.back().second = x;
      inRun = ink;
    }
    return out;
  }
  // The row's background: its colour far right in the editor, where no text reaches.
  static const uint8_t* background(const Pixels& p, const Rect& r, int32_t y) {
    return px(p, int32_t(r.x + r.w) - 20, y);
  }
  static bool same(const uint8_t* a, const uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }
  // a lies on the line from bg to fg within the tolerance in every channel.
  static bool blendOf(const uint8_t* a, const uint8_t* bg, const Color& fg, int tolerance) {
    const double f[3] = {fg.r * 255.0, fg.g * 255.0, fg.b * 255.0};
    int widest = 0;
    for (int c = 1; c < 3; ++c)
      if (std::abs(f[c] - bg[c]) > std::abs(f[widest] - bg[widest])) widest = c;
    const double span = f[widest] - bg[widest];
    const double t = span == 0 ? 0 : std::clamp((a[widest] - bg[widest]) / span, 0.0, 1.0);
    for (int c = 0; c < 3; ++c)
      if (std::abs(a[c] - (bg[c] + t * (f[c] - bg[c]))) > tolerance) return false;
    return true;
  }
  // Every inked pixel of the columns first..last in the band blends toward fg.
  int32_t expectBlend(const Pixels& p, const Rect& r, const InkRuns& ink, int32_t first, int32_t last, int32_t fg,
                      const std::string& what) {
    int32_t inked = 0, wrong = 0;
    for (int32_t x = first; x <= last; ++x)
      for (int32_t y = ink.top; y <= ink.bottom; ++y) {
        const uint8_t* a = px(p, x, y);
        const uint8_t* bg = background(p, r, y);
        if (same(a, bg)) continue;
        ++inked;
        if (!blendOf(a, bg, hexColor(fg, 1), 2) && wrong++ < 5)
          ADD_FAILURE() << what << " at " << x << "," << y << ": " << int(a[0]) << " " << int(a[1]) << " " << int(a[2]);
      }
    return inked;
  }

  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  std::map<std::string, Rect> shown;
};

TEST_F(PostEditorPixels, CommentsAndKnownTokensAreDrawnInTheirColours) {
  selectName("Grbl (mm) (*.gcode)");
  openPostEditor(app);
  drawn();
  drawn();
  const Pixels whole = drawn();
  savePng(whole, testsupport::scratchFolder() + "/posteditor.png");
  ASSERT_TRUE(shown.count("ppedit"));
  const Rect r = shown.at("ppedit");

  setEditorText(*ed().editor, "+ comment line");
  drawn();
  const Pixels comment = drawn();
  const InkRuns c = inkOfFirstLine(comment, r);
  ASSERT_GE(c.runs.size(), 2u) << "a line number and the comment";
  // The first run is the line number in the gutter; the rest is the comment.
  EXPECT_GT(expectBlend(comment, r, c, c.runs[1].first, c.runs.back().second, 0x8FB573, "comment"), 50);

  setEditorText(*ed().editor, "\"[X]\"");
  drawn();
  const Pixels token = drawn();
  const InkRuns t = inkOfFirstLine(token, r);
  ASSERT_GE(t.runs.size(), 4u) << "a line number, two quotes and the token";
  // Between the two quotation marks stands only the token.
  EXPECT_GT(expectBlend(token, r, t, t.runs[2].first, t.runs[t.runs.size() - 2].second, 0xF06292, "token"), 20);
  savePng(token, testsupport::scratchFolder() + "/posteditor-token.png");
}

}  // namespace
}  // namespace mirsel
