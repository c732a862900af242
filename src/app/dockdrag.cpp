// Dragging in the dock: a section by its header into another place or tab, a tab by its header into
// another strip, a new pane, or a side that has none. Both drags hit-test the rectangles the dock
// recorded this frame and draw their feedback a few layers above the panels.
#include <algorithm>
#include <string>
#include <vector>

#include "app/furniture.h"
#include "state/dock.h"
#include "state/placement.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/workspace.h"

namespace mirsel {

namespace {

// The tab a pane shows (its active index clamped), -1 for an empty pane.
int32_t shownTab(const AppContext& app, const PaneRect& pr) {
  const auto& panes = app.dockSides[size_t(pr.side)];
  if (size_t(pr.pane) >= panes.size() || panes[size_t(pr.pane)].panels.empty()) return -1;
  const DockPane& pane = panes[size_t(pr.pane)];
  // The stored index may lie past the end: with three tabs and active 5, the third tab is taken.
  return pane.panels[size_t(std::clamp(pane.active, 0, int32_t(pane.panels.size()) - 1))];
}

// An open form belongs to the tab shown last; sectionDropTarget refuses drops on the body of such
// a tab.
bool hostsForm(const AppContext& app, int32_t tab) {
  return app.formKind != FormKind::none && app.lastShownTab == tab;
}

// Drawing above the panels and menus for the rest of the drag's feedback.
struct FeedbackLayer {
  Canvas& canvas;
  int32_t saved;
  // The old layer is read before the new one is set, and the destructor puts it back when the
  // feedback function ends. The object must therefore be a named local that outlives the drawing.
  explicit FeedbackLayer(Canvas& c) : canvas(c), saved(canvasLayer(c)) { setCanvasLayer(c, saved + 3); }
  ~FeedbackLayer() { setCanvasLayer(canvas, saved); }
};

// Scrolls the pane body under a dragged section near its top or bottom edge.
void autoScroll(AppContext& app) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  for (const PaneRect& pr : furnitureOf(app).paneRects) {
    const Rect& b = pr.body;
    if (!inRect(b, ui.pointerX, ui.pointerY)) continue;
    ScrollState& scroll = paneScrollState(app, paneKey(pr.side, pr.pane));
    // Scaled by the frame's time, so the speed does not depend on the frame rate: at scale 1 and a
    // dt of 1/60 the body moves 6 pixels a frame.
    const double step = 360 * s * ui.dt;
    if (ui.pointerY < b.y + 32 * s) scroll.offset -= step;
    else if (ui.pointerY > b.y + b.h - 32 * s) scroll.offset += step;
    // Content shorter than the body gives an upper limit of 0, so it does not scroll at all.
    scroll.offset = std::clamp(scroll.offset, 0.0, std::max(scroll.contentHeight - b.h, 0.0));
    return;
  }
}

void sectionFeedback(AppContext& app, const SectionDropTarget& target) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  FeedbackLayer layer(c);
  const Color accent = ui.theme.accent;
  // On a tab the mark is the whole header, tinted and outlined; in a pane body it is a thin line,
  // filled solid. Without a valid target only the title chip is drawn.
  if (target.valid && target.onTab) {
    fillRect(c, target.mark, withAlpha(accent, 0.18));
    strokeRoundRect(c, target.mark, cornerRadius(ui), 1, accent);
  } else if (target.valid) {
    fillRect(c, target.mark, accent);
  }
  const std::string title = panelTitle(app.sectionDrag.section);
  const double w = textWidth(ui, title, 0, 0) + 24 * s, h = 28 * s;
  // The chip stops at the window's right edge: with a window 1000 wide, a chip of 150 and the
  // pointer at 900, it starts at 850 instead of 916. The inner max covers a title wider than the
  // window.
  const Rect chip{std::clamp(ui.pointerX + 16 * s, 0.0, std::max(ui.windowW - w, 0.0)),
                  std::min(ui.pointerY + 14 * s, ui.windowH - 32 * s), w, h};
  fillRoundRect(c, chip, cornerRadius(ui), ui.theme.panelBg);
  strokeRoundRect(c, chip, cornerRadius(ui), 1, accent);
  drawLabel(ui, title, chip, ui.theme.text, 0.5, 0, 0);
}

void tabFeedback(AppContext& app, const TabDropTarget& target, const Rect& centre) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  Canvas& c = *ui.canvas;
  FurnitureState& f = furnitureOf(app);
  FeedbackLayer layer(c);
  const Color accent = ui.theme.accent;
  const TabDrop& d = target.drop;
  // Null when no rectangle was recorded for that pane on the target's side; the new-pane marks
  // below rely on this to tell a place before a pane from one after the last.
  const auto paneRect = [&](int32_t pane) -> const PaneRect* {
    for (const PaneRect& pr : f.paneRects)
      if (pr.side == d.side && pr.pane == pane) return &pr;
    return nullptr;
  };
  if (target.valid && !d.newPane) {
    if (const PaneRect* pr = paneRect(d.pane)) {
      fillRoundRect(c, pr->strip, cornerRadius(ui), withAlpha(accent, 0.1));
      const auto& panels = app.dockSides[size_t(d.side)][size_t(d.pane)].panels;
      double x = pr->strip.x + 4 * s;
      // The caret stands after the header of the tab before the place, or left of the first header
      // for place 0. The count tests matter, since indexing a missing tab would add an empty
      // rectangle.
      if (d.position > 0 && size_t(d.position) <= panels.size() && f.tabRects.count(panels[size_t(d.position) - 1])) {
        const Rect& h = f.tabRects[panels[size_t(d.position) - 1]];
        x = h.x + h.w;
      } else if (d.position == 0 && !panels.empty() && f.tabRects.count(panels[0])) {
        x = f.tabRects[panels[0]].x;
      }
      fillRect(c, {x - 1.5, pr->strip.y + 3 * s, 3, pr->strip.h - 6 * s}, accent);
    }
  } else if (target.valid) {
    const bool sideShown = f.sideOpen[size_t(d.side)];
    // The drop's pane is the index the new pane will get. With panes 0 and 1, a drop low in pane 0
    // gives 1 and marks the top of pane 1; a drop low in pane 1 gives 2, which has no rectangle,
    // so the bottom of pane 1 is marked.
    if (sideShown && paneRect(d.pane)) {
      const Rect& b = paneRect(d.pane)->body;
      fillRoundRect(c, {b.x, b.y, b.w, b.h * 0.3}, cornerRadius(ui), withAlpha(accent, 0.14));
    } else if (sideShown && paneRect(d.pane - 1)) {
      const Rect& b = paneRect(d.pane - 1)->body;
      fillRoundRect(c, {b.x, b.y + b.h * 0.7, b.w, b.h * 0.3}, cornerRadius(ui), withAlpha(accent, 0.14));
    } else {
      // A side that is not open has no pane to mark, so a band 80 wide straddles the centre's
      // edge, 22 outside it and 58 inside.
      const double x = d.side == 0 ? centre.x - 22 * s : centre.x + centre.w - 58 * s;
      fillRect(c, {x, centre.y, 80 * s, centre.h}, withAlpha(accent, 0.14));
    }
  }
  const std::string name = tabName(app, app.tabDrag.tabId);
  const double w = textWidth(ui, name, 0, 0) + 24 * s, h = 26 * s;
  Rect chip{ui.pointerX + 14 * s, ui.pointerY + 10 * s, w, h};
  // Near the right or bottom edge the chip flips to the other side of the pointer, so it does not
  // slide under it: window 1000, chip 120 and pointer 900 at scale 1 give 766 instead of 914.
  if (chip.x + w > ui.windowW) chip.x = ui.pointerX - 14 * s - w;
  if (chip.y + h > ui.windowH) chip.y = ui.pointerY - 10 * s - h;
  drawShadow(c, chip, cornerRadius(ui), 8 * s, withAlpha(ui.theme.shadow, 0.2));
  fillRoundRect(c, chip, cornerRadius(ui), ui.theme.panelBg);
  strokeRoundRect(c, chip, cornerRadius(ui), 1, accent);
  drawLabel(ui, name, {chip.x + 12 * s, chip.y, w - 12 * s, h}, ui.theme.text, 0, 0, 0);
}

}  // namespace

SectionDropTarget sectionDropTarget(AppContext& app, double x, double y) {
  const double s = app.ui->scale;
  FurnitureState& f = furnitureOf(app);
  // Headers are tried before bodies, and a drop on one appends to that tab's sections. The help
  // tab takes no sections.
  for (const auto& [tab, header] : f.tabRects)
    if (tab != kHelpTab && inRect(header, x, y))
      return {true, true, tab, int32_t(app.tabSections[tab].size()), header};
  for (const PaneRect& pr : f.paneRects) {
    const Rect& b = pr.body;
    if (!inRect(b, x, y)) continue;
    const int32_t t = shownTab(app, pr);
    if (t < 0 || t == kHelpTab || hostsForm(app, t)) return {};
    const std::vector<std::string>& list = app.tabSections[t];
    double line = b.y + 5 * s;
    int32_t index = int32_t(list.size());
    for (size_t k = 0; k < list.size(); ++k) {
      auto r = f.sectionExtents.find(list[k]);
      if (r == f.sectionExtents.end()) continue;
      // The pointer above a section's middle means the place before that section; below it, the
      // line moves to that section's bottom edge and the search goes on. Past the last middle the
      // index stays at the list's end.
      if (y < r->second.y + r->second.h * 0.5) {
        index = int32_t(k);
        break;
      }
      line = r->second.y + r->second.h;
    }
    // The section's own removal shifts the places after it.
    if (t == app.sectionDrag.fromTab) {
      const auto own = std::find(list.begin(), list.end(), app.sectionDrag.section);
      // With A, B, C and A dragged between the middles of B and C, the index 2 becomes 1, which
      // gives B, A, C once A is taken out.
      if (own != list.end() && own - list.begin() < index) --index;
    }
    // A neighbour partly scrolled out of view can put the line outside the body, so it is held
    // within it.
    const double markY = std::clamp(line, b.y, b.y + b.h - 3 * s);
    return {true, false, t, index, {b.x + 8 * s, markY, b.w - 16 * s, 3 * s}};
  }
  return {};
}

TabDropTarget tabDropTarget(AppContext& app, double x, double y, const Rect& centre) {
  const double s = app.ui->scale;
  FurnitureState& f = furnitureOf(app);
  for (const PaneRect& pr : f.paneRects) {
    const auto& panes = app.dockSides[size_t(pr.side)];
    if (size_t(pr.pane) >= panes.size()) continue;
    if (inRect(pr.strip, x, y)) {
      int32_t index = 0;
      for (int32_t tab : panes[size_t(pr.pane)].panels)
        if (auto h = f.tabRects.find(tab); h != f.tabRects.end() && h->second.x + h->second.w * 0.5 < x) ++index;
      return {true, {pr.side, pr.pane, index, false}};
    }
    if (inRect(pr.body, x, y)) {
      // The top and bottom 30 percent of a body ask for a new pane before or after it, the middle
      // joins the pane as its last tab. In a body from 100 to 500, a pointer at 200 gives 0.25 and
      // a new pane above.
      const double at = (y - pr.body.y) / std::max(pr.body.h, 1e-9);
      if (at < 0.3) return {true, {pr.side, pr.pane, 0, true}};
      if (at > 0.7) return {true, {pr.side, pr.pane + 1, 0, true}};
      return {true, {pr.side, pr.pane, int32_t(panes[size_t(pr.pane)].panels.size()), false}};
    }
  }
  const auto openSide = [&](int32_t side) { return f.sideOpen[size_t(side)]; };
  // Reached only when the pointer is over no strip or body. The pane index is the side's pane
  // count, so the new pane comes after any the side still holds.
  if (x < centre.x + 80 * s && !openSide(0)) return {true, {0, int32_t(app.dockSides[0].size()), 0, true}};
  if (x > centre.x + centre.w - 80 * s && !openSide(1))
    return {true, {1, int32_t(app.dockSides[1].size()), 0, true}};
  return {};
}

void runSectionDrag(AppContext& app) {
  SectionDrag& drag = app.sectionDrag;
  if (!drag.active || !app.ui) return;
  UiContext& ui = *app.ui;
  const Vec2 p = vec2(ui.pointerX, ui.pointerY);
  // Once set, this stays set, so bringing the section back to where it was pressed is still a drag
  // and not a click.
  if (dist(p, drag.start) > 6 * ui.scale) drag.moving = true;
  const SectionDropTarget target = sectionDropTarget(app, p.x, p.y);
  if (ui.buttonDown[MouseButton::left]) {
    if (!drag.moving) return;
    app.redrawRequested = true;
    ui.cursor = CursorKind::sizeAll;
    if (target.valid && target.onTab) {
      if (target.tab != drag.hoverTab) {
        drag.hoverTab = target.tab;
        drag.hoverSince = ui.time;
      } else if (ui.time - drag.hoverSince > 0.4) {
        // A tab hidden behind another comes forward, so the drop can land among its sections.
        showTab(app, target.tab);
      }
    } else {
      drag.hoverTab = -1;
      autoScroll(app);
    }
    sectionFeedback(app, target);
    return;
  }
  // The button is up. A press that never moved far enough drops nothing and only has its record
  // cleared.
  if (drag.moving && target.valid) {
    moveSection(app, drag.section, target.tab, target.index);
    showTab(app, target.tab);
  }
  // Cleared last: the target search reads the drag's origin tab and the move reads its section.
  drag = SectionDrag{};
  app.redrawRequested = true;
}

void runTabDrag(AppContext& app, const Rect& centre) {
  TabDrag& drag = app.tabDrag;
  if (!drag.active || !app.ui) return;
  UiContext& ui = *app.ui;
  const Vec2 p = vec2(ui.pointerX, ui.pointerY);
  if (ui.buttonDown[MouseButton::left]) {
    // Eight device pixels whatever the scale: less is a click on the tab.
    if (!drag.moved && dist(p, drag.pressPoint) > 8) drag.moved = true;
    if (!drag.moved) return;
    ui.cursor = CursorKind::sizeAll;
    tabFeedback(app, tabDropTarget(app, p.x, p.y, centre), centre);
    app.redrawRequested = true;
    return;
  }
  if (drag.moved) {
    // Worked out again at the release, so the drop follows the pointer's present place and not the
    // last feedback drawn. Without a valid target the tab stays where it was.
    const TabDropTarget target = tabDropTarget(app, p.x, p.y, centre);
    if (target.valid) {
      moveTab(app, drag.tabId, target.drop);
      showTab(app, drag.tabId);
    }
  }
  drag = TabDrag{};
  app.redrawRequested = true;
}

void cancelDockDragOnEscape(AppContext& app) {
  if (!app.ui || !(app.sectionDrag.active || app.tabDrag.active)) return;
  UiContext& ui = *app.ui;
  if (!keyPressed(ui, Key::escape)) return;
  // With both records back at their defaults the two run functions return at once, so letting go
  // of the button afterwards moves nothing.
  app.sectionDrag = SectionDrag{};
  app.tabDrag = TabDrag{};
  setActiveId(ui, 0);
  // Used up here, so the same Escape does not also act on something else; without a drag the key
  // is left alone.
  consumeKey(ui, Key::escape);
}

}  // namespace mirsel
