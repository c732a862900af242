// The dock sides: panes stacked by weight, each with a strip of its tabs and the content of the
// active one in a scrolling area (the open form when it lives there, else the tab's sections); the
// narrow strip of a closed side; each pane's scroll position kept per tab and form.
#include <algorithm>
#include <string>
#include <vector>

#include "app/furniture.h"
#include "app/shell.h"
#include "clipart/clippanel.h"
#include "machineui/consolepanel.h"
#include "machineui/jobpanel.h"
#include "machineui/machinepanel.h"
#include "panels/drawingtab.h"
#include "panels/formframe.h"
#include "panels/layerspanel.h"
#include "panels/modelingtab.h"
#include "panels/toolpathstab.h"
#include "state/dock.h"
#include "state/placement.h"
#include "state/viewhelpers.h"
#include "ui/canvas.h"
#include "ui/context.h"
#include "ui/scroll.h"
#include "ui/tabs.h"
#include "ui/widgets.h"
#include "ui/workspace.h"
#include "help/helpwindow.h"

namespace mirsel {

namespace {

constexpr double kMinWeight = 0.05;

bool& sideOpenFlag(AppContext& app, int32_t side) {
  return side == 1 ? app.settings.rightPanelOpen : app.settings.leftPanelOpen;
}

void closedSide(AppContext& app, int32_t side, const Rect& rect, double b) {
  UiContext& ui = *app.ui;
  const Rect button{rect.x + (rect.w - b) * 0.5, rect.y + 4 * ui.scale, b, b};
  if (iconButtonAt(ui, widgetIdIndexed(ui, "expandSide", side), side == 0 ? Icon::chevronRight : Icon::chevronLeft, button,
                   "Show panel", false, false)) {
    setActiveSide(app, side);
    app.dockChanged = true;
  }
}

// The strip of one pane: its tabs bound to the pane's shown tab, their headers recorded for the
// menus and the drags, a right press opening the tab menu and a left press starting a tab drag.
void paneStrip(AppContext& app, DockPane& pane, const std::string& key, const Rect& strip) {
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  std::vector<std::string> names;
  std::vector<Icon> icons;
  for (int32_t tab : pane.panels) {
    names.push_back(tabName(app, tab));
    icons.push_back(tabIcon(tab));
  }
  int32_t active = std::clamp(pane.active, 0, std::max(int32_t(pane.panels.size()) - 1, 0));
  int32_t pressed = -1;
  std::vector<Rect> headers;
  // Tabs wider than the strip are cut at its end, where the collapse button stands.
  pushClip(*ui.canvas, strip);
  const bool changed = tabBarAt(ui, key, active, names, icons, strip, pressed, headers);
  popClip(*ui.canvas);
  if (changed) {
    pane.active = active;
    app.dockChanged = true;
  }
  for (size_t i = 0; i < headers.size() && i < pane.panels.size(); ++i) {
    const int32_t tab = pane.panels[i];
    Rect& h = headers[i];
    h.w = std::max(std::min(h.x + h.w, strip.x + strip.w) - h.x, 0.0);
    f.tabRects[tab] = h;
    // Named for the automation hooks, which find a tab by its name.
    noteWidget(ui, names[i] + " tab", h);
    if (rightPressed(ui, headers[i])) openTabMenu(app, tab);
  }
  if (pressed >= 0 && size_t(pressed) < pane.panels.size() && !app.tabDrag.active && !app.sectionDrag.active)
    app.tabDrag = {true, false, pane.panels[size_t(pressed)], vec2(ui.pointerX, ui.pointerY)};
}

void collapseButton(AppContext& app, int32_t side, const Rect& strip, double b) {
  UiContext& ui = *app.ui;
  const double x = side == 0 ? strip.x + strip.w : strip.x - b;
  const Rect button{x, strip.y + (strip.h - b) * 0.5, b, b};
  if (iconButtonAt(ui, widgetIdIndexed(ui, "collapseSide", side), side == 0 ? Icon::chevronLeft : Icon::chevronRight, button,
                   "Collapse panel", false, false)) {
    sideOpenFlag(app, side) = false;
    app.activeSide = 1 - side;
    app.dockChanged = true;
  }
}

// The content of tab t in the pane body, scrolled, with a requested section brought into view.
void paneContent(AppContext& app, const std::string& key, int32_t tab, const Rect& body) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  FurnitureState& f = furnitureOf(app);
  const FormKind form = app.lastShownTab == tab ? app.formKind : FormKind::none;
  rememberScroll(app, key, tab, form);
  ScrollState& scroll = paneScrollState(app, key);
  if (app.renamingTab && app.renameTabId == tab && f.renameInit) scroll.offset = 0;
  beginScroll(ui, key, body, {0, 0, 0, 0}, false);
  indent(ui, 8 * s);
  currentLayout(ui).rect.w -= 16 * s;
  const TabContentResult shown = drawTabContent(app, tab);
  addSpace(ui, 12 * s);
  endScroll(ui, key);
  if (!app.revealSection.empty()) {
    const auto& list = app.tabSections[tab];
    if (std::find(list.begin(), list.end(), app.revealSection) != list.end()) {
      // Only a header out of view (or too near the bottom to show a line of its content) scrolls.
      if (shown.found && (shown.y < body.y || shown.y + 2 * itemHeight(ui) > body.y + body.h))
        scroll.offset = std::clamp(scroll.offset + shown.y - body.y - 4 * s, 0.0,
                                   std::max(scroll.contentHeight - body.h, 0.0));
      app.revealSection.clear();
      app.redrawRequested = true;
    }
  }
  if (ui.buttonPressed[MouseButton::right] && ui.popupId == 0 && inRect(body, ui.pointerX, ui.pointerY) && ui.hotId == 0 &&
      !app.sectionMenuOpen)
    openTabMenu(app, tab);
}

// The divider between pane i and the next moves weight from one to the other; neither gets
// shorter than its strip and 60 pixels.
void paneSplitter(AppContext& app, std::vector<DockPane>& panes, size_t i, const std::vector<Rect>& rects,
                  const std::string& key, double x0, double w, double stripHeight, double avail, double total) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect& a = rects[i];
  const Rect& b = rects[i + 1];
  const double keep = stripHeight + 60 * s;
  double y = a.y + a.h + 3 * s;
  const double before = y;
  if (!splitterH(ui, key, y, x0, x0 + w, a.y + keep + 3 * s, b.y + b.h - keep - 3 * s)) return;
  const double delta = (y - before) / avail * total;
  panes[i].weight = std::max(panes[i].weight + delta, kMinWeight);
  panes[i + 1].weight = std::max(panes[i + 1].weight - delta, kMinWeight);
  app.dockChanged = true;
}

}  // namespace

FurnitureState& furnitureOf(AppContext& app) {
  ShellState& shell = shellOf(app);
  if (!shell.furniture) shell.furniture = std::make_shared<FurnitureState>();
  return *shell.furniture;
}

std::string paneKey(int32_t side, int32_t pane) {
  return "dock" + std::to_string(side) + "_" + std::to_string(pane);
}

ScrollState& paneScrollState(AppContext& app, const std::string& key) {
  return scrollState(*app.ui, widgetId(*app.ui, "scroll" + key));
}

void clearDockFrame(AppContext& app) {
  FurnitureState& f = furnitureOf(app);
  f.paneRects.clear();
  f.tabRects.clear();
  f.sectionExtents.clear();
  app.sectionRects.clear();
}

void drawDockSide(AppContext& app, int32_t side, const Rect& rect, bool open, bool hasPanes, double stripHeight,
                  double buttonSize) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  FurnitureState& f = furnitureOf(app);
  f.sideRects[size_t(side)] = rect;
  f.sideOpen[size_t(side)] = open && hasPanes;
  if (!hasPanes) return;
  if (!open) {
    closedSide(app, side, rect, buttonSize);
    return;
  }
  std::vector<DockPane>& panes = app.dockSides[size_t(side)];
  const double x0 = side == 0 ? rect.x : rect.x + 1;
  const double w = rect.w - 1;
  const double gap = 6 * s;
  const size_t n = panes.size();
  double total = 0;
  for (const DockPane& p : panes) total += std::max(p.weight, kMinWeight);
  const double avail = rect.h - double(n - 1) * gap;
  std::vector<Rect> rects;
  double y = rect.y;
  for (size_t i = 0; i < n; ++i) {
    const double h = i + 1 == n ? rect.y + rect.h - y : std::max(panes[i].weight, kMinWeight) / total * avail;
    rects.push_back({x0, y, w, h});
    y += h + gap;
  }
  for (size_t i = 0; i < n; ++i) {
    const std::string key = paneKey(side, int32_t(i));
    const Rect& pr = rects[i];
    Rect strip{x0, pr.y, w, stripHeight};
    if (i == 0) {
      strip.w -= buttonSize;
      if (side == 1) strip.x += buttonSize;
    }
    DockPane& pane = panes[i];
    paneStrip(app, pane, key, strip);
    if (i == 0) collapseButton(app, side, strip, buttonSize);
    const double top = pr.y + stripHeight + spacing(ui);
    const Rect body{x0, top, w, pr.h - stripHeight - spacing(ui)};
    f.paneRects.push_back({side, int32_t(i), strip, body});
    f.dockBodyHeight = body.h;
    if (pane.panels.empty()) continue;
    const int32_t tab = pane.panels[size_t(std::clamp(pane.active, 0, int32_t(pane.panels.size()) - 1))];
    if (tab == kHelpTab) {
      app.drawingTab = kHelpTab;
      drawHelpView(app, {body.x + 6 * s, body.y, body.w - 12 * s, body.h - 6 * s});
      continue;
    }
    paneContent(app, key, tab, body);
  }
  for (size_t i = 0; i + 1 < n; ++i) paneSplitter(app, panes, i, rects, paneKey(side, int32_t(i)), x0, w, stripHeight, avail, total);
}

TabContentResult drawTabContent(AppContext& app, int32_t tab) {
  UiContext& ui = *app.ui;
  FurnitureState& f = furnitureOf(app);
  TabContentResult result;
  app.drawingTab = tab;
  app.sectionFilter.clear();
  drawRenameField(app, tab);
  if (app.formKind != FormKind::none && app.lastShownTab == tab && drawOpenForm(app)) return result;
  const std::vector<std::string> sections = app.tabSections[tab];
  if (sections.empty())
    paragraph(ui,
              "Drag a section heading here, or drop it onto this tab. Right-click a tab or section for more options.",
              TextTone::muted);
  for (const std::string& id : sections) {
    app.sectionFilter = id;
    const FormKind formBefore = app.formKind;
    pushId(ui, id);
    drawHomeTab(app, panelHomeTab(id));
    popId(ui);
    if (auto header = app.sectionRects.find(id); header != app.sectionRects.end()) {
      const Rect& h = header->second;
      f.sectionExtents[id] = {h.x, h.y, h.w, layoutCursorY(ui) - h.y};
      if (id == app.revealSection) result = {true, h.y};
    }
    // A section that opened a form shows it here, in this tab.
    if (app.formKind != formBefore && app.formKind != FormKind::none) {
      showTab(app, tab);
      app.lastShownTab = tab;
      app.lastShownForm = app.formKind;
    }
  }
  app.sectionFilter.clear();
  return result;
}

// A home tab's sections: the side panels', the machine's, and for a tab with no panel of its own the
// section headers alone.
void drawHomeTab(AppContext& app, int32_t n) {
  if (n == panelHomeTab("layers")) drawLayersPanel(app);
  else if (n == panelHomeTab("file")) drawDrawingTab(app);
  else if (n == panelHomeTab("tplist")) drawToolpathsTab(app);
  else if (n == panelHomeTab("components")) drawModelingTab(app);
  else if (n == panelHomeTab("mcconn")) drawMachinePanel(app);
  else if (n == panelHomeTab("runjob")) jobSection(app);
  else if (n == panelHomeTab("console")) consoleSection(app);
  else if (n == panelHomeTab("clipitems")) clipartPanel(app);
  else
    for (const PanelInfo& row : workspacePanels)
      if (row.homeTab == n) sectionHeader(app, std::string(row.title), std::string(row.id), Icon::none, true);
}

void rememberScroll(AppContext& app, const std::string& key, int32_t tab, FormKind formKind) {
  FurnitureState& f = furnitureOf(app);
  const auto closedForm = [&](FormKind kind) { return kind != FormKind::none && kind != app.formKind; };
  for (auto it = f.paneScroll.begin(); it != f.paneScroll.end();)
    it = closedForm(it->first.second) ? f.paneScroll.erase(it) : std::next(it);
  const PaneShown now{tab, formKind};
  auto last = f.paneShows.find(key);
  if (last != f.paneShows.end() && last->second == now) return;
  ScrollState& scroll = paneScrollState(app, key);
  if (last != f.paneShows.end()) {
    if (closedForm(last->second.second)) f.paneScroll.erase(last->second);
    else f.paneScroll[last->second] = {scroll.offset, scroll.contentHeight};
  }
  const auto saved = f.paneScroll.find(now);
  scroll.offset = saved == f.paneScroll.end() ? 0 : saved->second.offset;
  if (saved != f.paneScroll.end()) scroll.contentHeight = saved->second.contentHeight;
  f.paneShows[key] = now;
}

}  // namespace mirsel
