// Scripted frames of the whole window for the dock, toolbar and status bar tests: pointer helpers
// that act as a user does (move, press, move again, release, a frame each), the rectangles the
// furniture recorded, and the stored settings read back with Python's json module.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/furniture.h"
#include "app/layout.h"
#include "app/shell.h"
#include "support/app/scriptedframe.h"
#include "support/testsupport.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/workspace.h"

namespace mirsel::apptest {

inline Vec2 middle(const Rect& r) { return vec2(r.x + r.w / 2, r.y + r.h / 2); }

class DockFrames : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  // headersOnly: every section closed to its header, so that a tab's headers stand one under the
  // other in view, whatever the panels hold.
  explicit DockFrames(int32_t w = 1500, int32_t h = 900, bool headersOnly = false)
      : frames(w, h), headersOnly_(headersOnly) {}
  void SetUp() override {
    shellOf(app).welcomeShown = false;
    if (headersOnly_)
      for (const PanelInfo& row : workspacePanels) sectionOpenFlag(app, std::string(row.id), true) = false;
    draw();
  }
  bool headersOnly_ = false;
  FurnitureState& f() { return furnitureOf(app); }
  UiContext& ui() { return *app.ui; }
  // The frame's steps around the views that the furniture relies on: Escape ends a dock drag before
  // the views are drawn.
  void draw(const std::vector<InputEvent>& events = {}) {
    frames.frame(events, [&] {
      cancelDockDragOnEscape(app);
      drawViews(app);
    });
  }
  void moveTo(Vec2 p) { draw({pointerEvent(InputEventKind::pointerMove, p.x, p.y)}); }
  void press(Vec2 p, MouseButton button = MouseButton::left) { draw({pointerEvent(InputEventKind::press, p.x, p.y, button)}); }
  void release(Vec2 p, MouseButton button = MouseButton::left) { draw({pointerEvent(InputEventKind::release, p.x, p.y, button)}); }
  void click(Vec2 p, MouseButton button = MouseButton::left) {
    moveTo(p);
    press(p, button);
    release(p, button);
  }
  // Press at from, move in steps to to (the last step drawn twice, so hover timers can run), and
  // optionally release there.
  void drag(Vec2 from, Vec2 to, bool releaseAtEnd = true, int steps = 4) {
    moveTo(from);
    press(from);
    for (int i = 1; i <= steps; ++i)
      moveTo(vec2(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
    if (releaseAtEnd) release(to);
  }
  Rect tabHeader(int32_t tab) {
    auto it = f().tabRects.find(tab);
    EXPECT_NE(it, f().tabRects.end()) << "no header for tab " << tab;
    return it == f().tabRects.end() ? Rect{} : it->second;
  }
  Rect sectionHeader(const std::string& id) {
    auto it = app.sectionRects.find(id);
    EXPECT_NE(it, app.sectionRects.end()) << "no header for section " << id;
    return it == app.sectionRects.end() ? Rect{} : it->second;
  }
  // A menu row of the open popup by its label; the menus record their rows as they draw.
  Rect menuRow(const std::string& label) {
    for (const PopupItem& item : ui().popupItems)
      if (item.label == label) return item.rect;
    ADD_FAILURE() << "no menu row " << label;
    return {};
  }
  bool hasMenuRow(const std::string& label) {
    for (const PopupItem& item : ui().popupItems)
      if (item.label == label) return true;
    return false;
  }
  // Clicks the row; two frames more let a menu that changed its page draw the new one where it
  // settles (its first frame is placed by the old page's height).
  void pickMenuRow(const std::string& label) {
    const Rect r = menuRow(label);
    click(middle(r));
    draw();
    draw();
  }
  // Python's reading of settings.json: the script gets the parsed file as d.
  std::string pythonOnSettings(const std::string& body) {
    std::string out;
    const std::string script = "import json, sys\nd = json.load(open(sys.argv[1]))\n" + body;
    EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", "-c", script, frames.dir.str("mirsel/settings.json")}, &out),
              0)
        << out;
    return out;
  }
  // The stored dock: one line of pane lists per side, then "id name: sections" per tab.
  std::string storedDock() {
    return pythonOnSettings(
        "l = json.loads(d['dockLayout'])\n"
        "for side in l['sides']: print(' | '.join(','.join(str(t) for t in p['panels']) for p in side))\n"
        "for t in l['tabs']: print(str(t['id']) + ' ' + t['name'] + ': ' + ','.join(t['sections']))\n");
  }
};

}  // namespace mirsel::apptest
