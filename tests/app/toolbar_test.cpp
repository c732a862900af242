// The toolbar in scripted frames of the whole window: the strip's items, clicks against drags,
// hiding by a drop below and restoring from the menu, the overflow, "Insert Separator", the side
// switch and the sheet picker. The stored "toolbar" and "toolbarHidden" are read back with json.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/sheets.h"
#include "dockframes.h"
#include "ui/workspace.h"

namespace mirsel {
namespace {

using apptest::DockFrames;
using apptest::middle;

std::vector<std::string> defaults() { return {defaultToolbar.begin(), defaultToolbar.end()}; }

class ToolbarFrames : public DockFrames {
 protected:
  using DockFrames::DockFrames;
  std::vector<std::string> drawnIds() {
    std::vector<std::string> out;
    for (const ToolbarItemRect& r : f().toolbarRects) out.push_back(r.id);
    return out;
  }
  Rect item(const std::string& id) {
    for (const ToolbarItemRect& r : f().toolbarRects)
      if (r.id == id) return r.rect;
    ADD_FAILURE() << "no toolbar item " << id;
    return {};
  }
  std::vector<std::string> shown() { return toolbarItems(app.settings.toolbar, app.settings.toolbarHidden); }
  std::string stored() {
    return pythonOnSettings("print(' '.join(d['toolbar']))\nprint(' '.join(d['toolbarHidden']))\n");
  }
};

TEST_F(ToolbarFrames, AFreshStripShowsTheDefaultOrder) {
  EXPECT_EQ(drawnIds(), defaults());
  EXPECT_TRUE(f().toolbarOverflow.empty());
  EXPECT_EQ(f().sideSwitchEnd, f().sideSwitchStart);
}

TEST_F(ToolbarFrames, SmallMovesClickAndLargerOnesDrag) {
  struct Case {
    double dx, dy;
    bool drags;
  };
  // More than 6 pixels across or 12 down starts a drag; the button then does not fire.
  const Case cases[] = {{5, 0, false}, {0, 11, false}, {7, 0, true}, {0, 13, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    const bool grid = app.settings.showGrid;
    const Vec2 from = middle(item("grid"));
    drag(from, vec2(from.x + c.dx, from.y + c.dy));
    draw();
    EXPECT_EQ(app.settings.showGrid != grid, !c.drags);
    EXPECT_EQ(shown(), defaults()) << "a drop on its own slot changes nothing";
  }
}

TEST_F(ToolbarFrames, ADraggedButtonMovesToTheSlotUnderThePointer) {
  const Vec2 from = middle(item("grid"));
  const Rect open = item("open");
  drag(from, vec2(open.x + 2, from.y));
  std::vector<std::string> want = defaults();
  want.erase(std::find(want.begin(), want.end(), "grid"));
  want.insert(want.begin() + 1, "grid");
  EXPECT_EQ(shown(), want);
  draw();
  EXPECT_EQ(drawnIds(), want);
  std::string line;
  for (const std::string& id : want) line += (line.empty() ? "" : " ") + id;
  EXPECT_EQ(stored(), line + "\n\n");
}

TEST_F(ToolbarFrames, ADropBelowHidesAndTheMenuRestores) {
  const double below = f().toolbarRect.y + f().toolbarRect.h + 31;
  Vec2 from = middle(item("snap"));
  drag(from, vec2(from.x, below));
  EXPECT_EQ(app.settings.toolbarHidden, std::vector<std::string>{"snap"});
  draw();
  const std::vector<std::string> drawn = drawnIds();
  EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "snap"), 0);
  EXPECT_NE(stored().find("\nsnap\n"), std::string::npos);
  // A separator dropped there is deleted, not hidden.
  const Rect sep = f().toolbarRects[3].rect;
  ASSERT_EQ(f().toolbarRects[3].id, "|");
  drag(middle(sep), vec2(sep.x + sep.w / 2, below));
  EXPECT_EQ(app.settings.toolbarHidden, std::vector<std::string>{"snap"});
  EXPECT_EQ(std::count(app.settings.toolbar.begin(), app.settings.toolbar.end(), "|"), 8);
  // The menu shows it unchecked; choosing it brings it back at the end.
  draw();
  click(middle(item("grid")), MouseButton::right);
  pickMenuRow("Snap to grid");
  EXPECT_TRUE(app.settings.toolbarHidden.empty());
  EXPECT_EQ(shown().back(), "snap");
  EXPECT_EQ(pythonOnSettings("print(d['toolbar'][-1], len(d['toolbarHidden']))\n"), "snap 0\n");
}

TEST_F(ToolbarFrames, InsertSeparatorRightOfTheLastButtonAppendsOne) {
  const Rect last = f().toolbarRects.back().rect;
  click(vec2(last.x + last.w + 40, last.y + last.h / 2), MouseButton::right);
  pickMenuRow("Insert Separator");
  EXPECT_EQ(shown().back(), "|");
  EXPECT_EQ(shown().size(), defaults().size() + 1);
  EXPECT_EQ(pythonOnSettings("print(d['toolbar'][-2:])\n"), "['machine', '|']\n");
  // Reset Toolbar brings the default back.
  click(vec2(last.x + last.w + 40, last.y + last.h / 2), MouseButton::right);
  pickMenuRow("Reset Toolbar");
  EXPECT_EQ(pythonOnSettings("print(d['toolbar'], d['toolbarHidden'])\n"), "[] []\n");
}

class NarrowToolbar : public ToolbarFrames {
 protected:
  NarrowToolbar() : ToolbarFrames(600, 700) {}
};

TEST_F(NarrowToolbar, WhatDoesNotFitGoesToTheMoreMenuInOrder) {
  const std::vector<std::string> drawn = drawnIds();
  const std::vector<std::string>& over = f().toolbarOverflow;
  ASSERT_FALSE(over.empty());
  EXPECT_NE(drawn.back(), "|");
  // The strip then the overflow give the default buttons in order; no separator overflows.
  std::vector<std::string> all = drawn;
  all.insert(all.end(), over.begin(), over.end());
  std::vector<std::string> buttons = defaults(), got = all;
  std::erase(buttons, std::string("|"));
  std::erase(got, std::string("|"));
  EXPECT_EQ(got, buttons);
  EXPECT_EQ(std::count(over.begin(), over.end(), "|"), 0);
  // Every drawn item ends left of the More button, which ends inside the strip.
  const Rect more = f().toolbarMoreRect;
  for (const ToolbarItemRect& r : f().toolbarRects) EXPECT_LE(r.rect.x, more.x);
  EXPECT_LE(more.x + more.w, 600 - 6);
  click(middle(more));
  draw();
  std::vector<std::string> rows;
  for (const PopupItem& p : ui().popupItems) rows.push_back(p.label);
  std::vector<std::string> labels;
  for (const std::string& id : over) labels.push_back(toolbarLabel(id));
  EXPECT_EQ(rows, labels);
}

TEST_F(ToolbarFrames, TheSideSwitchAndSheetPickerShowOnlyWhenTheyApply) {
  const double b = 24 + 4, sp = 6;
  struct Case {
    bool twoSides;
    int sheets;
    double room;  // the x range between the buttons and the strip's end
  };
  const Case cases[] = {{false, 1, 0}, {true, 1, 10 + 2 * (b + sp)}, {false, 2, 10 + 130 + sp},
                        {true, 3, 10 + 2 * (b + sp) + 10 + 130 + sp}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.twoSides) + " " + std::to_string(c.sheets));
    app.document = makeDocument();
    app.document->job.doubleSided = c.twoSides;
    for (int k = 1; k < c.sheets; ++k) addSheet(*app.document, "Sheet " + std::to_string(k + 1));
    draw();
    EXPECT_DOUBLE_EQ(f().sideSwitchEnd - f().sideSwitchStart, c.room);
    if (c.sheets >= 2) {
      EXPECT_EQ(f().sheetPickerRect.w, 130);
    }
  }
  EXPECT_EQ(sheetPickerFilter("  SHEET 3 ", {"Sheet 1", "Sheet 2", "Sheet 3"}, 2).size(), 1u);
  EXPECT_TRUE(sheetPickerFilter("", {"Sheet 1", "Sheet 2", "Sheet 3"}, 2)[2].current);
}

}  // namespace
}  // namespace mirsel
