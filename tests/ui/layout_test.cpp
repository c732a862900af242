// Layout boxes and rows, and the two theme palettes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "ui/theme.h"
#include "support/ui_fixture.h"

namespace mirsel {
namespace {

using namespace uitest;

void expectRect(const Rect& r, double x, double y, double w, double h, const std::string& what) {
  EXPECT_DOUBLE_EQ(r.x, x) << what;
  EXPECT_DOUBLE_EQ(r.y, y) << what;
  EXPECT_DOUBLE_EQ(r.w, w) << what;
  EXPECT_DOUBLE_EQ(r.h, h) << what;
}

class Layout : public UiFixture {
 protected:
  // A box of the given width at the origin, inside a frame.
  void inBox(double width, const std::function<void()>& body) {
    frame({}, [&] {
      pushLayoutRect(*ui, {0, 0, width, 1000});
      body();
      popLayout(*ui);
    });
  }
};

TEST_F(Layout, ColumnOfThreeWidgets) {
  inBox(300, [&] {
    expectRect(nextRect(*ui, 24, 0), 0, 0, 300, 24, "first");
    expectRect(nextRect(*ui, 24, 100), 0, 30, 100, 24, "second");
    expectRect(nextRect(*ui, 24, 0), 0, 60, 300, 24, "third");
    EXPECT_EQ(currentLayout(*ui).cursorY, 90);
    EXPECT_EQ(currentLayout(*ui).contentBottom, 90);
  });
}

TEST_F(Layout, RowCases) {
  // Shares of the free width.
  inBox(400, [&] {
    beginRow(*ui, 24, {100, -1, -2});
    expectRect(nextRect(*ui, 0, 0), 0, 0, 100, 24, "fixed");
    expectRect(nextRect(*ui, 0, 0), 106, 0, 96, 24, "share 1");
    expectRect(nextRect(*ui, 20, 0), 208, 2, 192, 20, "share 2, centred");
    endRow(*ui);
    EXPECT_EQ(currentLayout(*ui).cursorY, 30);
  });
  // Too wide: stacked, one full-width line per cell.
  inBox(400, [&] {
    beginRow(*ui, 24, {300, 150});
    EXPECT_TRUE(currentLayout(*ui).stacked);
    EXPECT_EQ(ui->stackedRows, 1);
    expectRect(nextRect(*ui, 0, 0), 0, 0, 400, 24, "line 1");
    expectRect(nextRect(*ui, 0, 0), 0, 30, 400, 24, "line 2");
    endRow(*ui);
    EXPECT_EQ(currentLayout(*ui).cursorY, 60);
  });
  // A label with two shares: room enough in 300 pixels.
  inBox(300, [&] {
    beginRow(*ui, 24, {120, -1, -1});
    EXPECT_FALSE(currentLayout(*ui).labelLine);
    expectRect(nextRect(*ui, 0, 0), 0, 0, 120, 24, "label");
    expectRect(nextRect(*ui, 0, 0), 126, 0, 84, 24, "share");
    endRow(*ui);
  });
  // In 200 pixels the shares would get 34 < 45: the label takes a line of its own.
  inBox(200, [&] {
    beginRow(*ui, 24, {120, -1, -1});
    EXPECT_TRUE(currentLayout(*ui).labelLine);
    expectRect(nextRect(*ui, 0, 0), 0, 0, 200, 24, "label line");
    expectRect(nextRect(*ui, 0, 0), 0, 30, 97, 24, "share 1");
    expectRect(nextRect(*ui, 0, 0), 103, 30, 97, 24, "share 2");
    endRow(*ui);
    EXPECT_EQ(currentLayout(*ui).cursorY, 60);
  });
  // Two rest-of-line cells: the second lies beyond the right edge with a negative width.
  inBox(300, [&] {
    beginRow(*ui, 24, {0, 0});
    expectRect(nextRect(*ui, 0, 0), 0, 0, 300, 24, "rest");
    expectRect(nextRect(*ui, 0, 0), 306, 0, -6, 24, "beyond");
    endRow(*ui);
  });
  // addSpace moves the next cell right in a row, nothing in a stacked row.
  inBox(300, [&] {
    beginRow(*ui, 24, {50, 50});
    nextRect(*ui, 0, 0);
    addSpace(*ui, 10);
    expectRect(nextRect(*ui, 0, 0), 66, 0, 50, 24, "after space");
    endRow(*ui);
    beginRow(*ui, 24, {300, 300});
    nextRect(*ui, 0, 0);
    addSpace(*ui, 10);
    expectRect(nextRect(*ui, 0, 0), 0, 60, 300, 24, "stacked after space");
    endRow(*ui);
  });
}

TEST_F(Layout, KeptWidthsStackARowOneFrameLater) {
  auto row = [&](bool expectStacked, const std::string& what) {
    inBox(300, [&] {
      beginRow(*ui, 24, {150, -1});
      EXPECT_EQ(currentLayout(*ui).stacked, expectStacked) << what;
      noteCellWidth(*ui, 200);  // the first cell needs 200 of its 150
      nextRect(*ui, 0, 0);
      nextRect(*ui, 0, 0);
      endRow(*ui);
    });
  };
  row(false, "first frame");
  EXPECT_TRUE(ui->redraw);
  ASSERT_EQ(ui->rowWidths.size(), 1u);
  EXPECT_EQ(ui->rowWidths.begin()->second, std::vector<double>{200});
  row(true, "next frame");
  EXPECT_FALSE(ui->redraw);  // the same needs: nothing changed
  // A row that stops measuring loses its entry and asks for a frame.
  inBox(300, [&] {
    beginRow(*ui, 24, {150, -1});
    nextRect(*ui, 0, 0);
    endRow(*ui);
  });
  EXPECT_TRUE(ui->rowWidths.empty());
  EXPECT_TRUE(ui->redraw);
  // Rows are numbered within their scope.
  frame({}, [&] {
    beginRow(*ui, 24, {});
    const WidgetId first = currentLayout(*ui).rowId;
    endRow(*ui);
    beginRow(*ui, 24, {});
    EXPECT_NE(currentLayout(*ui).rowId, first);
    EXPECT_EQ(currentLayout(*ui).rowId, widgetIdIndexed(*ui, "\x01row", 1));
    endRow(*ui);
  });
  // The first rows' labels are hashed ahead; the rows past them are named the same way.
  frame({}, [&] {
    pushId(*ui, "list");
    for (int r = 0; r < 80; ++r) {
      beginRow(*ui, 24, {});
      EXPECT_EQ(currentLayout(*ui).rowId, widgetIdIndexed(*ui, "\x01row", r)) << r;
      endRow(*ui);
    }
    popId(*ui);
  });
}

// Row numbers count in drawing order within each scope and start again every frame, however many
// scopes a frame opens (a tree of a thousand rows, each its own scope), and in whatever order.
TEST_F(Layout, RowNumbersOfManyScopesStartAgainEveryFrame) {
  const auto rowsIn = [&](int scopes, bool backwards) {
    std::vector<WidgetId> ids;
    frame({}, [&] {
      for (int k = 0; k < scopes; ++k) {
        pushIdIndex(*ui, backwards ? scopes - 1 - k : k);
        for (int r = 0; r < 3; ++r) {
          beginRow(*ui, 24, {});
          ids.push_back(currentLayout(*ui).rowId);
          EXPECT_EQ(ids.back(), widgetIdIndexed(*ui, "\x01row", r)) << k << " " << r;
          endRow(*ui);
        }
        popId(*ui);
      }
    });
    return ids;
  };
  const std::vector<WidgetId> first = rowsIn(1000, false);
  EXPECT_EQ(rowsIn(1000, false), first);
  EXPECT_EQ(rowsIn(10, true).size(), 30u);
  EXPECT_EQ(rowsIn(1000, false), first);
  std::vector<WidgetId> sorted = first;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
}

TEST_F(Layout, RowNumbersStartAgainWhenTheFrameStampsGoRound) {
  // Three rows numbered in a scope under the first stamp; the stamps then run to their last value
  // and round to the first again: the scope's old count must not come back with its stamp.
  ui->rowCounters.frame = 0;
  frame({}, [&] {
    ASSERT_EQ(ui->rowCounters.frame, 1u);
    for (int r = 0; r < 3; ++r) {
      beginRow(*ui, 24, {});
      endRow(*ui);
    }
    EXPECT_EQ(rowsNumbered(*ui), 3);
  });
  ui->rowCounters.frame = 0xFFFFFFFFu;
  frame({}, [&] {
    EXPECT_EQ(ui->rowCounters.frame, 1u);
    EXPECT_EQ(rowsNumbered(*ui), 0);
  });
}

TEST_F(Layout, PopLayoutExtendsTheParentButNotItsCursor) {
  frame({}, [&] {
    nextRect(*ui, 24, 0);
    pushLayoutRect(*ui, {0, 100, 200, 300});
    nextRect(*ui, 400, 0);
    const LayoutBox child = popLayout(*ui);
    EXPECT_EQ(child.contentBottom, 506);
    EXPECT_EQ(currentLayout(*ui).contentBottom, 506);
    EXPECT_EQ(currentLayout(*ui).cursorY, 30);
    pushLayoutRect(*ui, {0, 100, 200, 300});
    nextRect(*ui, 900, 0);
    dropLayout(*ui);
    EXPECT_EQ(currentLayout(*ui).contentBottom, 506);
  });
}

TEST_F(Layout, SkipCellAndRemainingWidth) {
  inBox(300, [&] {
    beginRow(*ui, 24, {50, 60, -1});
    EXPECT_EQ(layoutRemainingWidth(*ui), 300);
    skipCell(*ui);
    EXPECT_EQ(layoutRemainingWidth(*ui), 244);
    expectRect(nextRect(*ui, 0, 0), 56, 0, 60, 24, "after a skipped cell");
    endRow(*ui);
    indent(*ui, 20);
    expectRect(nextRect(*ui, 10, 0), 20, 30, 280, 10, "indented");
    unindent(*ui, 20);
    EXPECT_EQ(layoutRect(*ui).x, 0);
  });
}

// Hex colour text of a Color, as the table writes it.
std::string hexOf(const Color& c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02x%02x%02x", int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f));
  return buf;
}

TEST(Theme, BothPalettesAndTheMetrics) {
  const Theme l = lightTheme(), d = darkTheme();
  EXPECT_EQ(l.name, "Light");
  EXPECT_EQ(d.name, "Dark");
  struct Row {
    Color Theme::*field;
    const char *light, *dark;
  };
  const std::vector<Row> table = {
      {&Theme::windowBg, "e9ebef", "1e2126"},       {&Theme::panelBg, "f8f9fb", "272b31"},
      {&Theme::divider, "d3d7dd", "3a3f47"},        {&Theme::headerBg, "e2e5ea", "2f343b"},
      {&Theme::headerText, "2a3038", "e6e8eb"},     {&Theme::text, "1f2328", "e6e8eb"},
      {&Theme::textMuted, "667085", "9aa3af"},      {&Theme::textFaint, "a0a6b0", "5f6773"},
      {&Theme::accent, "2d7fe0", "3b8bea"},         {&Theme::accentHover, "4a91e8", "5a9ff0"},
      {&Theme::accentPressed, "1f67bf", "2b74cc"},  {&Theme::accentText, "ffffff", "ffffff"},
      {&Theme::controlBg, "ffffff", "1b1e23"},      {&Theme::border, "c4c9d1", "474d56"},
      {&Theme::borderHover, "9aa3af", "6b737e"},    {&Theme::controlActiveBg, "e6ecf4", "2e3a4a"},
      {&Theme::focusBorder, "2d7fe0", "3b8bea"},    {&Theme::hoverBg, "e4e9f0", "343a42"},
      {&Theme::selectionBg, "cfe2f9", "2e4a6e"},    {&Theme::selectionText, "1f2328", "e6e8eb"},
      {&Theme::popupBg, "ffffff", "2a2f36"},        {&Theme::popupBorder, "c4c9d1", "474d56"},
      {&Theme::shadow, "000000", "000000"},         {&Theme::trackBg, "eef0f3", "22262b"},
      {&Theme::scrollThumb, "bfc5cd", "4c535d"},    {&Theme::scrollThumbHover, "9aa3af", "6b737e"},
      {&Theme::tabBarBg, "dde1e6", "1e2126"},       {&Theme::tabActiveBg, "f8f9fb", "272b31"},
      {&Theme::tooltipBg, "2a3038", "e6e8eb"},      {&Theme::tooltipText, "ffffff", "1f2328"},
      {&Theme::danger, "d9453b", "e0564c"},         {&Theme::success, "2fa84b", "3dbf5b"},
      {&Theme::sheetBg, "ffffff", "1b1e23"},        {&Theme::view3dTop, "c9d6e6", "2a3340"},
      {&Theme::view3dBottom, "edf1f6", "1b1e23"},   {&Theme::gridMajor, "d9dde3", "2e333a"},
      {&Theme::gridMinor, "eef0f3", "23272c"},
  };
  ASSERT_EQ(table.size(), 37u);
  for (const Row& r : table) {
    EXPECT_EQ(hexOf(l.*r.field), r.light);
    EXPECT_EQ(hexOf(d.*r.field), r.dark);
    const bool isShadow = r.field == &Theme::shadow;
    EXPECT_EQ((l.*r.field).a, isShadow ? 0.28f : 1.0f) << r.light;
    EXPECT_EQ((d.*r.field).a, isShadow ? 0.5f : 1.0f) << r.dark;
  }
  // Exactly the byte divided by 255, as hexColor builds it.
  EXPECT_EQ(l.accent.r, float(0x2d) / 255.0f);
  const double metrics[13] = {13, 11, 14, 24, 22, 4, 6, 8, 26, 36, 28, 10, 18};
  const double got[13] = {l.fontSize, l.smallFontSize, l.headingSize, l.rowHeight, l.itemHeight,
                          l.radius, l.spacing, l.padding, l.menuBarHeight, l.toolbarHeight,
                          l.tabHeight, l.scrollbarWidth, l.iconSize};
  const double gotDark[13] = {d.fontSize, d.smallFontSize, d.headingSize, d.rowHeight, d.itemHeight,
                              d.radius, d.spacing, d.padding, d.menuBarHeight, d.toolbarHeight,
                              d.tabHeight, d.scrollbarWidth, d.iconSize};
  for (int i = 0; i < 13; ++i) {
    EXPECT_EQ(got[i], metrics[i]) << i;
    EXPECT_EQ(gotDark[i], metrics[i]) << i;
  }
}

TEST_F(Layout, MetricsAtScaleOneAndAHalfInRows) {
  makeUi(800, 600, 1.5);
  // widths 100, -1, -2 in 400 pixels with spacing round(6 x 1.5) = 9.
  inBox(400, [&] {
    beginRow(*ui, 36, {100, -1, -2});
    nextRect(*ui, 0, 0);
    expectRect(nextRect(*ui, 0, 0), 109, 0, (400 - 100 - 18) / 3.0, 36, "share at 1.5");
    endRow(*ui);
  });
}

}  // namespace
}  // namespace mirsel
