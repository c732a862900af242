// Context menus, the menu bar with its More button, the tab strip and the small heading and button
// widgets, over scripted frames.
#include <gtest/gtest.h>

#include "support/ui/frame_helpers.h"
#include "ui/headings.h"
#include "ui/menubar.h"
#include "ui/tabs.h"
#include "ui/widgets.h"

namespace mirsel::uitest {
namespace {

// ---- context menus ----

TEST_F(UiFixture, ContextMenuOpensOnlyOnARightPressOverTheLastWidget) {
  bool open = false;
  auto run = [&](const std::vector<InputEvent>& events) {
    frame(events, [&] {
      pushLayoutRect(*ui, {10, 10, 200, 400});
      listItem(*ui, "row", "Row", false, Icon::none, 0, {}, 0);
      open = contextMenu(*ui, "row", 0, true);
      if (open) {
        menuItem(*ui, "Rename", "");
        endContextMenu(*ui);
      }
      popLayout(*ui);
    });
  };
  run({pressAt(100, 200, MouseButton::right)});  // empty space below the row
  EXPECT_FALSE(open);
  run({releaseAt(100, 200, MouseButton::right)});
  run({pressAt(50, 15, MouseButton::right)});
  EXPECT_TRUE(open);
  EXPECT_EQ(ui->popupAnchor.x, 50);
  EXPECT_EQ(ui->popupAnchor.y, 15);
  run({releaseAt(50, 15, MouseButton::right)});
  EXPECT_TRUE(open);
  // At a given point, without a press.
  closePopup(*ui);
  frame({}, [&] { openContextMenuAt(*ui, "canvas", 300, 200); });
  frame({}, [&] {
    EXPECT_TRUE(contextMenu(*ui, "canvas", 0, false));
    endContextMenu(*ui);
  });
}

// ---- the menu bar ----

class MenuBarTest : public UiFixture {
 protected:
  std::vector<std::string> titles{"File", "Edit", "Machine", "Toolpaths", "Help"};
  std::vector<std::string> opened;  // titles whose drop-down was open this frame
  double barW = 800;

  void run(const std::vector<InputEvent>& events = {}) {
    frame(events, [&] {
      opened.clear();
      menuBar(*ui, {0, 0, barW, 26});
      for (const std::string& t : titles)
        if (beginMenu(*ui, t, 0)) {
          opened.push_back(t);
          menuItem(*ui, t + " item", "");
          endPopup(*ui);
        }
      endMenuBar(*ui);
    });
  }
  std::vector<std::string> overflow() const {
    std::vector<std::string> out;
    for (const auto& [t, id] : ui->menuOverflow) out.push_back(t);
    return out;
  }
  double titleW(const std::string& t) { return textWidth(*ui, t, 0, 0) + 20; }
};

TEST_F(MenuBarTest, TitlesMoveBehindMoreMenusWithRoomReservedFromTheNextFrame) {
  run();
  EXPECT_TRUE(overflow().empty());
  // A bar where four titles fit with 10 pixels to spare.
  double x = 4;
  for (int i = 0; i < 4; ++i) x += titleW(titles[size_t(i)]) + 6;
  barW = x - 6 + 10 + 4;
  titles.pop_back();
  run();
  run();  // last frame's width is of these four titles now
  EXPECT_TRUE(overflow().empty());
  // A fifth title does not fit: it alone moves behind the button this frame...
  titles.push_back("Help");
  run();
  EXPECT_EQ(overflow(), (std::vector<std::string>{"Help"}));
  // ...and from the next frame the button's room is kept, so one title more moves.
  run();
  EXPECT_EQ(overflow(), (std::vector<std::string>{"Toolpaths", "Help"}));
  // Narrowing a bar whose titles all fitted reserves the room at once: the comparison is with
  // last frame's total width.
  barW = 800;
  run();
  EXPECT_TRUE(overflow().empty());
  barW = x - 6 + 10 + 4;
  run();
  EXPECT_EQ(overflow(), (std::vector<std::string>{"Toolpaths", "Help"}));
  const Rect more = ui->moreRect;
  EXPECT_EQ(more.w, 40);
  // The More list; picking a title opens its drop-down at the button.
  const double mx = more.x + 20, my = more.y + 10;
  run({pressAt(mx, my)});
  run({releaseAt(mx, my)});
  run();
  EXPECT_TRUE(opened.empty());
  ASSERT_EQ(ui->popupItems.size(), 2u);
  const Rect help = ui->popupItems[1].rect;
  run({pressAt(help.x + 10, help.y + 5)});
  run({releaseAt(help.x + 10, help.y + 5)});
  run();
  EXPECT_EQ(opened, std::vector<std::string>{"Help"});
  EXPECT_EQ(ui->popupAnchor.x, more.x);
  EXPECT_TRUE(ui->menuBarArmed);
}

TEST_F(MenuBarTest, HoverSwitchesOpenMenusAndAClickOnTheOpenTitleClosesIt) {
  run();
  const double fileX = 4 + titleW("File") / 2, editX = 4 + titleW("File") + 6 + titleW("Edit") / 2;
  run({pressAt(fileX, 12)});
  run({releaseAt(fileX, 12)});
  EXPECT_EQ(opened, std::vector<std::string>{"File"});
  run({moveTo(editX, 12)});
  run();
  EXPECT_EQ(opened, std::vector<std::string>{"Edit"});
  run({pressAt(editX, 12)});
  run({releaseAt(editX, 12)});
  run();
  EXPECT_TRUE(opened.empty());
  // Unarmed, hovering opens nothing.
  run({moveTo(fileX, 12)});
  run();
  EXPECT_TRUE(opened.empty());
}

TEST_F(MenuBarTest, DropDownIsCutToTheRoomBelowButNotUnder60) {
  window->height = 100;
  run();
  run({pressAt(10, 12)});
  run({releaseAt(10, 12)});
  popupState(*ui, ui->popupId).height = 500;
  run();
  EXPECT_EQ(ui->popupRect.h, 100 - (2 + 22 + 1) - 2);  // below a 22-pixel title centred in the strip
  window->height = 50;
  popupState(*ui, ui->popupId).height = 500;
  run();
  EXPECT_EQ(ui->popupRect.h, 60);
}

// ---- tabs ----

class TabsTest : public UiFixture {
 protected:
  std::vector<std::string> items{"One", "Two", "Three"};
  std::vector<Icon> icons{Icon::layer, Icon::tool, Icon::none};
  int32_t index = 0, pressed = -1;
  std::vector<Rect> rects;
  bool changed = false;
  void run(const Rect& strip, const std::vector<InputEvent>& events = {}) {
    frame(events, [&] { changed = tabBarAt(*ui, "ws", index, items, icons, strip, pressed, rects); });
  }
};

TEST_F(TabsTest, ShortLabelsShareAWideStripAndShowIcons) {
  run({0, 0, 600, 28});
  ASSERT_EQ(rects.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rects[size_t(i)].x, 200.0 * i);
    EXPECT_EQ(rects[size_t(i)].w, 200);
  }
  EXPECT_TRUE(drewIcon(*canvas, Icon::layer, {13, 7, 16, 16}, ui->theme.accent));
  EXPECT_TRUE(drewIcon(*canvas, Icon::tool, {213, 7, 16, 16}, ui->theme.textMuted));
}

TEST_F(TabsTest, NarrowStripDropsIconsAndPaddingAndCutsLabels) {
  items = {"Toolpath operations", "Drawing and layers", "Modelling"};
  run({0, 0, 150, 28});
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_FALSE(drewIcon(*canvas, Icon::layer, {rects[0].x + 7, 7, 16, 16}, ui->theme.accent));
  // 14 of padding: each tab is its label and the allowance plus 14, beyond the strip's end.
  const double w0 = std::max(textWidth(*ui, items[0], 0, 0), textWidth(*ui, items[0], 0, 1)) + 6 + 14;
  EXPECT_EQ(rects[0].w, w0);
  EXPECT_GT(rects[2].x + rects[2].w, 150);
}

TEST_F(TabsTest, PressedBeforeTheClickAndTheChosenTabIsNoChange) {
  run({0, 0, 600, 28});
  run({0, 0, 600, 28}, {pressAt(450, 10)});
  EXPECT_EQ(pressed, 2);
  EXPECT_EQ(index, 0);
  run({0, 0, 600, 28}, {releaseAt(450, 10)});
  EXPECT_TRUE(changed);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(pressed, -1);
  run({0, 0, 600, 28}, {pressAt(450, 10)});
  run({0, 0, 600, 28}, {releaseAt(450, 10)});
  EXPECT_FALSE(changed);
  // tabBar takes the strip from the layout at the theme's height.
  Rect got;
  frame({}, [&] {
    pushLayoutRect(*ui, {0, 40, 300, 200});
    tabBar(*ui, "pages", index, items, 0, {});
    got = ui->lastRect;
    popLayout(*ui);
  });
  EXPECT_EQ(got.y, 40);
  EXPECT_EQ(got.h, 28);
}

// ---- headings and small buttons ----

TEST_F(UiFixture, HeadingHeightsAndWrapping) {
  const double lh = lineHeight(*font, headingSize(*ui));
  const std::string longText = "Heading text that wraps onto several lines here";
  frame({}, [&] {
    pushLayoutRect(*ui, {10, 10, 150, 500});
    heading(*ui, "Tools");
    const double afterOne = layoutCursorY(*ui);
    const int lines = int(wrapText(*ui, longText, 0.9 * 150, headingSize(*ui)).size());
    heading(*ui, longText);
    const double afterTwo = layoutCursorY(*ui);
    EXPECT_EQ(afterOne - 10, itemHeight(*ui) + 4 + spacing(*ui));
    ASSERT_GE(lines, 3);
    EXPECT_EQ(afterTwo - afterOne, 4 + std::max(lines * lh, itemHeight(*ui)) + spacing(*ui));
    popLayout(*ui);
    // In a row that is not stacked it stays on one line, overflowing.
    pushLayoutRect(*ui, {10, 300, 150, 200});
    beginRow(*ui, 40, {});
    const size_t before = canvas->vertices.size();
    heading(*ui, longText);
    float top = 1e9f, bottom = -1e9f;
    for (size_t i = before; i < canvas->vertices.size(); ++i) {
      top = std::min(top, canvas->vertices[i].y);
      bottom = std::max(bottom, canvas->vertices[i].y);
    }
    EXPECT_LT(bottom - top, lh + 2);
    endRow(*ui);
    popLayout(*ui);
  });
}

TEST_F(UiFixture, IconButtonAndBackButtonSizes) {
  Rect a, b, back;
  WidgetId idA = 0, idNoTip = 0;
  frame({}, [&] {
    pushLayoutRect(*ui, {10, 10, 300, 500});
    iconButton(*ui, Icon::close, "Close", 0, false, false, ButtonKind::flat);
    a = ui->lastRect;
    idA = ui->lastId;
    iconButton(*ui, Icon::close, "", 0, false, false, ButtonKind::flat);
    idNoTip = ui->lastId;
    backButton(*ui, "Back");
    back = ui->lastRect;
    popLayout(*ui);
  });
  EXPECT_EQ(a.w, 28);
  EXPECT_EQ(a.h, 28);
  EXPECT_EQ(idA, widgetId(*ui, "icon69Close"));
  EXPECT_EQ(idNoTip, widgetId(*ui, "icon69"));
  EXPECT_EQ(back.w, 44 + textWidth(*ui, "Back", 0, 0));
  EXPECT_EQ(back.h, rowHeight(*ui));
  makeUi(800, 600, 2.0);
  frame({}, [&] {
    pushLayoutRect(*ui, {10, 10, 300, 500});
    iconButton(*ui, Icon::close, "Close", 20, false, false, ButtonKind::flat);
    b = ui->lastRect;
    popLayout(*ui);
  });
  EXPECT_EQ(b.w, 20);
  EXPECT_EQ(b.h, 20);
}

TEST_F(UiFixture, BackButtonClicksOnceAndDrawsItsChevron) {
  int clicks = 0;
  Rect r;
  auto run = [&](const std::vector<InputEvent>& events) {
    frame(events, [&] {
      pushLayoutRect(*ui, {10, 10, 300, 500});
      clicks += backButton(*ui, "Tools") ? 1 : 0;
      r = ui->lastRect;
      popLayout(*ui);
    });
  };
  run({pressAt(20, 20)});
  run({releaseAt(20, 20)});
  run({});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(drewColor(*canvas, ui->theme.text, DrawMode::glyph));
}

}  // namespace
}  // namespace mirsel::uitest
