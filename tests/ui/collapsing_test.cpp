// Section headers and tree toggles over scripted frames: heights, chevrons, the click frame and the
// gap below an open header.
#include <gtest/gtest.h>

#include "support/ui/frame_helpers.h"
#include "ui/collapsing.h"
#include "ui/widgets.h"

namespace mirsel::uitest {
namespace {

class CollapsingTest : public UiFixture {
 protected:
  // One frame of a header at the top of a 300-pixel column at (10, 10); returns its rect and the
  // layout cursor after it.
  Rect header(const std::vector<InputEvent>& events, const std::string& label, bool& open, Icon icon, bool toggles,
              bool* result = nullptr, double* cursorAfter = nullptr) {
    Rect r;
    frame(events, [&] {
      pushLayoutRect(*ui, {10, 10, 300, 500});
      const bool got = collapsingHeader(*ui, label, open, icon, toggles);
      if (result) *result = got;
      r = ui->lastRect;
      if (cursorAfter) *cursorAfter = layoutCursorY(*ui);
      popLayout(*ui);
    });
    return r;
  }
};

TEST_F(CollapsingTest, ClickFrameReturnsTheNewFlagAndTheChevronFollowsNextFrame) {
  for (double scale : {1.0, 1.5}) {
    makeUi(800, 600, scale);
    const double s = scale, sp = spacing(*ui);
    bool open = false, result = true;
    double after = 0;
    Rect r = header({}, "Layers", open, Icon::none, true, &result, &after);
    EXPECT_DOUBLE_EQ(r.h, 26 * s);
    EXPECT_FALSE(result);
    EXPECT_DOUBLE_EQ(after, 10 + 26 * s + sp);
    const Rect chevron{r.x + 4 * s, r.y + (r.h - 16 * s) / 2, 16 * s, 16 * s};
    EXPECT_TRUE(drewIcon(*canvas, Icon::chevronRight, chevron, ui->theme.textMuted));
    header({pressAt(50, 20)}, "Layers", open, Icon::none, true);
    header({releaseAt(50, 20)}, "Layers", open, Icon::none, true, &result, &after);
    EXPECT_TRUE(open);
    EXPECT_TRUE(result);
    // The gap below comes in the click frame; the chevron drawn then is still the closed one.
    EXPECT_DOUBLE_EQ(after, 10 + 26 * s + sp + 2 * s);
    EXPECT_TRUE(drewIcon(*canvas, Icon::chevronRight, chevron, ui->theme.textMuted));
    header({}, "Layers", open, Icon::none, true);
    EXPECT_TRUE(drewIcon(*canvas, Icon::chevronDown, chevron, ui->theme.textMuted));
    // Hovered, the background darkens.
    EXPECT_EQ(roundFills(*canvas, darken(ui->theme.headerBg, 0.04)).size(), 1u);
  }
}

TEST_F(CollapsingTest, HeaderThatDoesNotToggle) {
  bool open = false, result = true;
  header({pressAt(50, 20)}, "Fixed", open, Icon::none, false);
  header({releaseAt(50, 20)}, "Fixed", open, Icon::none, false, &result);
  EXPECT_FALSE(open);
  EXPECT_FALSE(result);
  open = true;
  header({pressAt(50, 20)}, "Fixed", open, Icon::none, false);
  header({releaseAt(50, 20)}, "Fixed", open, Icon::none, false, &result);
  EXPECT_TRUE(open);
  EXPECT_TRUE(result);
}

TEST_F(CollapsingTest, WrappedTitleWithIcon) {
  const std::string title = "Roughing and finishing passes of the selected vectors";
  bool open = true;
  Rect r;
  int lines = 0;
  frame({}, [&] {
    pushLayoutRect(*ui, {10, 10, 200, 500});
    const double room = 200 - 24 - 20 - 6;
    lines = int(wrapText(*ui, title, 0.92 * room, fontSize(*ui)).size());
    collapsingHeader(*ui, title, open, Icon::layer, true);
    r = ui->lastRect;
    popLayout(*ui);
  });
  ASSERT_EQ(lines, 3);
  const double lh = lineHeight(*font, fontSize(*ui));
  EXPECT_DOUBLE_EQ(r.h, 3 * lh + 8);
  const double y = r.y + 4 + (lh - 16) / 2;  // beside the first line
  EXPECT_TRUE(drewIcon(*canvas, Icon::chevronDown, {r.x + 4, y, 16, 16}, ui->theme.textMuted));
  EXPECT_TRUE(drewIcon(*canvas, Icon::layer, {r.x + 24, y, 16, 16}, ui->theme.accent));
}

TEST_F(CollapsingTest, TreeToggleFlipsOnTheClickFrameOnly) {
  bool open = false;
  const Rect rect{20, 20, 16, 16};
  auto run = [&](const std::vector<InputEvent>& events) {
    bool flipped = false;
    frame(events, [&] { flipped = treeToggle(*ui, "Folder", open, rect); });
    return flipped;
  };
  EXPECT_FALSE(run({pressAt(25, 25)}));
  EXPECT_FALSE(open);
  EXPECT_TRUE(run({releaseAt(25, 25)}));
  EXPECT_TRUE(open);
  // The click frame drew the chevron of the old state.
  EXPECT_TRUE(drewIcon(*canvas, Icon::chevronRight, rect, ui->theme.textMuted));
  EXPECT_FALSE(run({}));
  EXPECT_TRUE(drewIcon(*canvas, Icon::chevronDown, rect, ui->theme.textMuted));
  // A press elsewhere released here is no click.
  run({pressAt(200, 200)});
  EXPECT_FALSE(run({releaseAt(25, 25)}));
  EXPECT_TRUE(open);
}

}  // namespace
}  // namespace mirsel::uitest
