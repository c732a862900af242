// The toolpath list and the Save Toolpaths form drawn for real on llvmpipe under the test Xvfb:
// each row's fill and icon colour read back where the row was drawn, and the form's picture
// written under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/ui/canvas_gl.h"
#include "actions/actionsstate.h"
#include "actions/postlist.h"
#include "support/panels/glwindow_fixture.h"
#include "panels/panelsstate.h"
#include "panels/savetoolpaths.h"
#include "panels/toolpathlist.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "tools/tool.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

constexpr int32_t kTpListPixelsW = 380, kTpListPixelsH = 1250;

class TpListPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(kTpListPixelsW, kTpListPixelsH, 1.0);
    for (const char* name : {"Profile 1", "Pocket 1", "Drill 1"}) {
      Tool tool = newTool("End Mill 6", ToolKind::endMill, 6);
      tool->toolNumber = 1;
      Toolpath tp = newToolpath(name, "Profile", tool);
      tp->id = newId(*app.document);
      rapidMove(*tp, 5, 5, 5);
      app.document->toolpaths.push_back(tp);
    }
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }

  Pixels render(const std::string& name, const std::function<void()>& content) { return renderPanel(content, name); }
};

TEST_F(TpListPixels, RowsShowSelectionWarningAndTheirOwnColours) {
  std::vector<Toolpath>& tps = app.document->toolpaths;
  tps[0]->color = {0.9f, 0.45f, 0.05f};
  actionsOf(app).currentToolpathId = tps[0]->id;
  tps[1]->stale = true;
  tps[2]->visible = false;
  tps[2]->color = {0.1f, 0.6f, 0.2f};
  std::vector<ToolpathListRow> rows;
  const Pixels p = render("toolpath_list_rows.png", [&] { rows = toolpathList(app, true); });
  ASSERT_EQ(rows.size(), 3u);
  const Theme& th = ui->theme;
  struct Expect {
    std::string what;
    Color fill;
    Color icon;
  };
  const Expect expects[] = {
      {"selected", th.selectionBg, {0.9f, 0.45f, 0.05f, 1}},
      {"stale", th.panelBg, th.danger},
      {"unticked", th.panelBg, {0.1f, 0.6f, 0.2f, 1}},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expects[i].what);
    const Rect r = rows[i].rect;
    // The fill: the row's right end, past its text.
    const Rect fillArea{r.x + r.w - 30, r.y + 4, 24, r.h - 8};
    EXPECT_GT(pixelsNear(p, fillArea, expects[i].fill, 6), int32_t(fillArea.w * fillArea.h * 0.9));
    // The icon's slot at the row's left.
    const Rect icon{r.x + 6, r.y + (r.h - 16) / 2, 16, 16};
    EXPECT_GT(pixelsNear(p, icon, expects[i].icon, 40), 20);
    // Nothing of the warning red outside the stale row's icon.
    if (expects[i].what != "stale") {
      EXPECT_EQ(pixelsNear(p, icon, th.danger, 40), 0);
    }
  }
  // The unticked row's box holds no tick: no accent ink beside its line.
  const Rect tickBox{rows[2].rect.x - 22, rows[2].rect.y, 20, rows[2].rect.h};
  const Rect tickedBox{rows[0].rect.x - 22, rows[0].rect.y, 20, rows[0].rect.h};
  EXPECT_GT(pixelsNear(p, tickedBox, th.accent, 30), 10);
  EXPECT_EQ(pixelsNear(p, tickBox, th.accent, 30), 0);
}

TEST_F(TpListPixels, SaveToolpathsFormPicture) {
  app.builtinPostsDir = MIRSEL_SOURCE_DIR "/assets/posts";
  loadPosts(app);
  app.document->toolpaths[1]->tool = newTool("V-bit 60", ToolKind::vBit, 12);
  app.document->toolpaths[1]->tool->toolNumber = 2;
  app.document->toolpaths[1]->stale = true;
  app.settings.toolChangeMode = 2;
  app.settings.toolChangePark = true;
  app.settings.probeAtStart = true;
  const Pixels p = render("save_toolpaths_form.png", [&] { saveToolpathsForm(app); });
  for (const char* row : {"Save Toolpaths", "Post", "Tool changes", "Park X", "Plate lip X", "Save...",
                          "Setup and tool sheets...", "Close"})
    ASSERT_TRUE(shown.count(row)) << row;
  const Rect close = shown.at("Close");
  EXPECT_LT(close.y + close.h, kTpListPixelsH - 10);
  // "Save..." is the primary button: accent beside its label.
  const Rect save = shown.at("Save...");
  EXPECT_GT(pixelsNear(p, {save.x + 2, save.y + 2, 6, save.h - 4}, ui->theme.accent, 12), 20);
}

}  // namespace
}  // namespace mirsel
