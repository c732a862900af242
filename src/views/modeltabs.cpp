/*
 * Turns pointer positions in a view into edits of the document's model tabs, and answers where
 * those tabs lie. A press tries a handle of the selected tab first, then a tab under the pointer,
 * then a new tab on the nearest part outline. The drag and release calls that follow rely on the
 * tool state the press leaves. The undo step is pushed when a drag starts, so the drag steps push
 * none. Points arrive as seen on the active side and are mapped to top-side coordinates before
 * they are compared with stored tabs.
 */
#include "actions/lifecycle.h"
#include "views/modeltabs.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/modeltabgeom.h"
#include "actions/sourceids.h"
#include "document/modeltabs.h"
#include "document/undo.h"
#include "geometry/polyline.h"
#include "operations/modeltabs.h"
#include "operations/tabplace.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "views/transform.h"
#include "views/viewsstate.h"

namespace mirsel {
namespace {

// The least height a tab can be given, both when its range is stored and while a height handle is
// dragged.
constexpr double kMinTabThickness = 0.2;

double round01(double x) { return std::round(x * 10) / 10; }

// lo..hi, lo winning when hi lies below it (a stock edge closer than the shortest length).
double clampUp(double x, double lo, double hi) { return std::max(std::min(x, hi), lo); }

// The second side has index 1; a one-sided job is not mirrored whatever its active side says.
bool bottomSideShown(const AppContext& app) {
  return app.document && app.document->job.doubleSided && app.document->activeSide == 1;
}

// Also covers a missing document, so callers can pass the -1 that stands for no tab.
bool validTab(const AppContext& app, int32_t index) {
  return app.document && index >= 0 && size_t(index) < app.document->modelTabs.items.size();
}

// A width of zero or less means the tab takes the document's common width.
double tabWidth(const AppContext& app, const ModelTab& tab) {
  return tab.width > 0 ? tab.width : app.document->modelTabs.width;
}

struct LocalBox {
  double minU = 0, minV = 0, maxU = 0, maxV = 0;
};

// The anchor on the outline is the origin. With inward 2, length 10 and width 6 the box runs from
// -2 to 10 along u and from -3 to 3 along v. A negative inward reach counts as none.
LocalBox localBox(AppContext& app, const ModelTab& tab) {
  const double w = tabWidth(app, tab);
  return {tab.inward > 0 ? -tab.inward : 0.0, -w / 2, modelTabLength(app, tab), w / 2};
}

// How far from p along the unit u the stock rectangle ends; +infinity when u has no direction.
double stockEdgeAlong(const AppContext& app, Vec2 p, Vec2 u) {
  // The nearer of the two edges ahead of p decides. In a stock of 100 by 50, from (90, 25) along
  // (0.6, 0.8), the right edge is 16.7 away and the top edge 31.25, so the result is 16.7. A
  // component of u near zero is skipped because its division would blow up, and a p already past
  // the edge gives 0.
  const Bounds stock = stockRect(app.document->job);
  double e = std::numeric_limits<double>::infinity();
  if (std::abs(u.x) > 1e-9) e = std::min(e, ((u.x > 0 ? stock.maxX : stock.minX) - p.x) / u.x);
  if (std::abs(u.y) > 1e-9) e = std::min(e, ((u.y > 0 ? stock.maxY : stock.minY) - p.y) / u.y);
  return std::max(e, 0.0);
}

// The edits below that write a stored tab finish with this call, so the document counts as
// modified and the vectors as changed.
void markTabsChanged(AppContext& app) {
  app.document->modified = true;
  markVectorsChanged(app);
}

// The nearest point of the part's outline to p (top-side coordinates), with the outward normal.
OutlineHit nearestOnPart(AppContext& app, int32_t part, Vec2 p) {
  return nearestOutlinePoint(partOutline(app, part), p.x, p.y);
}

ModelTabToolState& toolState(AppContext& app) { return viewsOf(app).modelTabTool; }

}  // namespace

Vec2 tabSidePoint(const AppContext& app, Vec2 p) {
  return bottomSideShown(app) ? applyAffine(flipTransform(*app.document), p) : p;
}

Vec2 modelTabPoint(const AppContext& app, const ModelTab& tab, double u, double v) {
  // n is d turned a quarter turn to the left. A tab at (10, 20) pointing along (1, 0) puts local
  // (5, 2) at (15, 22), before any mirroring.
  const Vec2 d = modelTabDirection(tab), n{-d.y, d.x};
  return tabSidePoint(app, {tab.x + u * d.x + v * n.x, tab.y + u * d.y + v * n.y});
}

std::vector<ModelTabHandle> modelTabHandles(AppContext& app, int32_t index, double o) {
  if (!validTab(app, index)) return {};
  const ModelTab tab = app.document->modelTabs.items[size_t(index)];
  const LocalBox b = localBox(app, tab);
  const double cu = (b.minU + b.maxU) / 2, cv = (b.minV + b.maxV) / 2;
  // Ids 0, 3 and 5 lie on the inner end, 2, 4 and 7 on the outer end, and 1 and 6 on the middle of
  // the long sides; dragModelTabHandle relies on this layout. Ids 10 to 13 are the turn handles, o
  // outside the corners. Ids 8 and 9 are missing because they are the height handles.
  const struct {
    int32_t id;
    double u, v;
  } local[] = {{0, b.minU, b.minV},         {1, cu, b.minV},          {2, b.maxU, b.minV},
               {3, b.minU, cv},             {4, b.maxU, cv},          {5, b.minU, b.maxV},
               {6, cu, b.maxV},             {7, b.maxU, b.maxV},      {10, b.minU - o, b.minV - o},
               {11, b.maxU + o, b.minV - o}, {12, b.maxU + o, b.maxV + o}, {13, b.minU - o, b.maxV + o}};
  std::vector<ModelTabHandle> out;
  for (const auto& h : local) out.push_back({h.id, modelTabPoint(app, tab, h.u, h.v)});
  return out;
}

Polyline modelTabBox(AppContext& app, const ModelTab& tab) {
  const LocalBox b = localBox(app, tab);
  // minU is minus the inward reach, so negating it gives the footprint its positive length behind
  // the anchor.
  return tabFootprint({tab.x, tab.y}, modelTabDirection(tab), b.maxV - b.minV, -b.minU, b.maxU);
}

std::vector<ModelTabOutline> modelTabOutlines(AppContext& app) {
  std::vector<ModelTabOutline> out;
  if (!app.document) return out;
  // Copied: the length and height questions may rebuild models, never the tab list.
  const std::vector<ModelTab> tabs = app.document->modelTabs.items;
  const bool mirrored = bottomSideShown(app);
  for (size_t i = 0; i < tabs.size(); ++i) {
    // The index kept in the outline is the position in the whole tab list, not among the tabs of
    // this sheet.
    if (tabs[i].sheet != app.document->activeSheet) continue;
    ModelTabOutline o;
    o.index = int32_t(i);
    o.outline = modelTabBox(app, tabs[i]);
    if (mirrored) {
      // A mirror turns a ring round; reversing it keeps the ring's orientation.
      for (Vec2& p : o.outline) p = tabSidePoint(app, p);
      std::reverse(o.outline.begin(), o.outline.end());
    }
    std::tie(o.zBottom, o.zTop) = componentZSpan(app, tabs[i], app.document->activeSide, false);
    out.push_back(std::move(o));
  }
  return out;
}

int32_t modelTabAt(AppContext& app, double x, double y, double tolerance) {
  if (!app.document) return -1;
  const Vec2 p = tabSidePoint(app, {x, y});
  const std::vector<ModelTab> tabs = app.document->modelTabs.items;
  int32_t best = -1;
  double bestScore = 0;
  for (size_t i = 0; i < tabs.size(); ++i) {
    const ModelTab& tab = tabs[i];
    if (tab.sheet != app.document->activeSheet) continue;
    // A point in the box scores 0. Outside it the score is the distance to the anchor less half
    // the width, so a tab 6 wide whose anchor is 4 away scores 1 and is hit with a tolerance of 1
    // or more. On equal scores the earlier tab stays.
    const double score = windingNumber(modelTabBox(app, tab), p.x, p.y) != 0
                             ? 0.0
                             : std::hypot(p.x - tab.x, p.y - tab.y) - tabWidth(app, tab) / 2;
    if (score <= tolerance && (best < 0 || score < bestScore)) best = int32_t(i), bestScore = score;
  }
  return best;
}

// Lists the parts a new tab may attach to, each once. Only leaf components with a field count, and
// an empty selection admits all of them rather than none.
std::vector<int32_t> modelTabParts(AppContext& app) {
  std::vector<int32_t> parts;
  Relief* model = currentRelief(app);
  if (!model || !app.document) return parts;
  const std::vector<int32_t> selected = selectedComponents(app);
  const std::vector<int32_t> leaves = expandIds(*model, selected);
  for (const ComponentPtr& c : allComponents(*model)) {
    if (!c->field || hasChildren(*c)) continue;
    if (!selected.empty() && std::find(leaves.begin(), leaves.end(), c->id) == leaves.end()) continue;
    // A component's sheet counts from 1, with 0 matching whichever sheet is active, while the
    // active sheet counts from 0.
    if (c->sheet != 0 && c->sheet - 1 != app.document->activeSheet) continue;
    // Part 0 means not numbered yet. The number is given here because a tab refers to its part by
    // it, so this query can change the model and the document.
    if (c->part == 0) c->part = app.document->nextPart++;
    if (std::find(parts.begin(), parts.end(), c->part) == parts.end()) parts.push_back(c->part);
  }
  return parts;
}

int32_t addModelTab(AppContext& app, double x, double y, double tolerance) {
  if (!app.document) return -1;
  const Vec2 p = tabSidePoint(app, {x, y});
  int32_t bestPart = 0;
  OutlineHit best;
  for (int32_t part : modelTabParts(app)) {
    const OutlineHit hit = nearestOnPart(app, part, p);
    if (hit.found && (!best.found || hit.distance < best.distance)) best = hit, bestPart = part;
  }
  // Nothing has been pushed yet, so a click too far from every part leaves no undo step behind.
  if (!best.found || best.distance > tolerance) return -1;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Add tab");
  ModelTab tab;
  // The tab keeps the part number so that later moves stay on that part's outline. The anchor is
  // the outline point, not the clicked one, and the outward normal there becomes its base
  // direction.
  tab.part = bestPart;
  tab.x = best.point.x, tab.y = best.point.y;
  tab.dx = best.normal.x, tab.dy = best.normal.y;
  tab.sheet = doc.activeSheet;
  tab.width = doc.modelTabs.width;
  tab.inward = doc.modelTabs.inward;
  tab.length = doc.modelTabs.length;
  doc.modelTabs.items.push_back(tab);
  markTabsChanged(app);
  return int32_t(doc.modelTabs.items.size()) - 1;
}

// Slides the tab to the outline point nearest the pointer, on its own part only, even when another
// part is closer. The undo step is the caller's task; modelTabPress pushes it before the first
// move.
void moveModelTab(AppContext& app, int32_t index, double x, double y) {
  if (!validTab(app, index)) return;
  const Vec2 p = tabSidePoint(app, {x, y});
  const int32_t part = app.document->modelTabs.items[size_t(index)].part;
  const OutlineHit hit = nearestOnPart(app, part, p);
  // The index is checked again and the reference taken only after the outline query, so neither
  // depends on what that query did.
  if (!hit.found || !validTab(app, index)) return;
  ModelTab& tab = app.document->modelTabs.items[size_t(index)];
  tab.x = hit.point.x, tab.y = hit.point.y;
  tab.dx = hit.normal.x, tab.dy = hit.normal.y;
  markTabsChanged(app);
}

void beginModelTabHandleDrag(AppContext& app, int32_t index, int32_t handle) {
  if (!validTab(app, index)) return;
  // The undo step comes before any change, and its label follows the handle: 0 to 7 resize, 8 and
  // 9 height, 10 and above turn.
  pushDocUndo(*app.document, handle >= 10 ? "Turn tab" : handle >= 8 ? "Tab height" : "Resize tab");
  ModelTabToolState& s = toolState(app);
  s.selectedTab = index;
  s.activeHandle = handle;
  s.tabBeforeDrag = app.document->modelTabs.items[size_t(index)];
}

// Each step rebuilds the tab from its copy at the press and overwrites the stored one, so rounding
// does not add up over a drag and returning the pointer undoes the change. beginModelTabHandleDrag
// must have run first.
void dragModelTabHandle(AppContext& app, int32_t index, double startX, double startY, double x, double y, bool shift,
                        bool ctrl) {
  if (!validTab(app, index)) return;
  const ModelTabToolState& s = toolState(app);
  const ModelTab& t = s.tabBeforeDrag;
  ModelTab tab = t;
  const int32_t h = s.activeHandle;
  const Vec2 p = tabSidePoint(app, {x, y});
  const double rx = p.x - t.x, ry = p.y - t.y;
  if (h >= 10) {
    // Both points are mapped, so the turn is measured in top-side coordinates on a mirrored view
    // too.
    const Vec2 start = tabSidePoint(app, {startX, startY});
    const double turn = angleBetween(t.x, t.y, start.x, start.y, p.x, p.y, shift, ctrl);
    // Whole degrees within 89 either way: a tab at 80 turned by 15.4 rounds to 95 and stops at 89.
    tab.angle = std::clamp(std::round(t.angle + turn), -89.0, 89.0);
  } else if (h >= 0 && h < 8) {
    const Vec2 u = modelTabDirection(t);
    const double k = rx * u.x + ry * u.y;
    if (h == 2 || h == 4 || h == 7) {
      const double e = stockEdgeAlong(app, {t.x, t.y}, u);
      // A pull to within 0.5 of the stock edge stores length 0 instead of a measured length. With
      // the edge 20 away, 19.6 gives 0, 12.34 gives 12.3 and 0.2 gives 0.5.
      tab.length = k >= e - 0.5 ? 0.0 : clampUp(round01(k), 0.5, e);
    }
    if (h == 0 || h == 3 || h == 5) tab.inward = std::clamp(round01(-k), 0.0, 100.0);
    // The box is centred on its axis, so the width is twice the pointer's distance from it: 3.26
    // off the axis gives 6.5. Handles 3 and 4 sit on the axis and change only their end.
    if (h != 3 && h != 4) tab.width = std::clamp(round01(2 * std::abs(rx * -u.y + ry * u.x)), 0.5, 200.0);
  }
  app.document->modelTabs.items[size_t(index)] = tab;
  markTabsChanged(app);
}

void deleteModelTab(AppContext& app, int32_t index) {
  if (!validTab(app, index)) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Delete tab");
  doc.modelTabs.items.erase(doc.modelTabs.items.begin() + index);
  // The selection is an index, so it must follow the erased entry: with tab 3 selected, deleting
  // tab 1 makes it 2.
  int32_t& selected = toolState(app).selectedTab;
  if (selected == index) {
    selected = -1;
  } else if (index < selected) {
    selected -= 1;
  }
  markTabsChanged(app);
}

bool modelTabPress(AppContext& app, double x, double y, double grabRadius, double tabTolerance, double addTolerance,
                   double handleOffset) {
  ModelTabToolState& s = toolState(app);
  // Both are cleared first so that at most one kind of drag is active and a failed press leaves
  // none.
  s.movingTab = -1;
  s.activeHandle = -1;
  for (const ModelTabHandle& h : modelTabHandles(app, s.selectedTab, handleOffset)) {
    // Handle points are already in view coordinates, so the raw pointer is compared. The first
    // handle in reach wins, not the nearest.
    if (std::hypot(h.point.x - x, h.point.y - y) <= grabRadius) {
      beginModelTabHandleDrag(app, s.selectedTab, h.kind);
      return true;
    }
  }
  int32_t index = modelTabAt(app, x, y, tabTolerance);
  if (index >= 0) {
    pushDocUndo(*app.document, "Move tab");
  } else {
    // addModelTab pushes its own undo step, so adding a tab and dragging it on in the same gesture
    // are undone together.
    index = addModelTab(app, x, y, addTolerance);
    if (index < 0) return false;
  }
  s.selectedTab = index;
  s.movingTab = index;
  return true;
}

void modelTabDrag(AppContext& app, double pressX, double pressY, double x, double y, bool shift, bool ctrl) {
  ModelTabToolState& s = toolState(app);
  if (s.movingTab >= 0) {
    // The height handles 8 and 9 are left out below because they need a change in Z, which
    // dragTabHeight takes.
    moveModelTab(app, s.movingTab, x, y);
  } else if (s.activeHandle >= 0 && s.activeHandle != 8 && s.activeHandle != 9) {
    dragModelTabHandle(app, s.selectedTab, pressX, pressY, x, y, shift, ctrl);
  }
}

void modelTabRelease(AppContext& app) {
  ModelTabToolState& s = toolState(app);
  s.movingTab = -1;
  s.activeHandle = -1;
}

bool modelTabRightClick(AppContext& app, double x, double y, double tabTolerance) {
  const int32_t index = modelTabAt(app, x, y, tabTolerance);
  if (index < 0) return false;
  deleteModelTab(app, index);
  return true;
}

double tabBottomZ(AppContext& app) {
  if (!app.document) return 0;
  const DocumentData& doc = *app.document;
  int32_t index = toolState(app).selectedTab;
  if (!validTab(app, index)) {
    index = -1;
    for (size_t i = 0; i < doc.modelTabs.items.size() && index < 0; ++i)
      if (doc.modelTabs.items[i].sheet == doc.activeSheet) index = int32_t(i);
  }
  if (index < 0) return jobStockTopZ(doc.job);
  const ModelTab tab = doc.modelTabs.items[size_t(index)];
  return componentZSpan(app, tab, doc.activeSide, false).first;
}

void setTabZRange(AppContext& app, int32_t index, int32_t side, double lowZ, double highZ) {
  if (!validTab(app, index)) return;
  const Job& job = app.document->job;
  const double stockBottom = jobStockBottomZ(job), stockTop = jobStockTopZ(job);
  // The two heights may come in either order and are cut to the stock before the thickness is
  // taken.
  const double low = std::max(std::min(lowZ, highZ), stockBottom);
  const double high = std::min(std::max(lowZ, highZ), stockTop);
  ModelTab& tab = app.document->modelTabs.items[size_t(index)];
  tab.thickness = std::max(round01(high - low), kMinTabThickness);
  const bool fromBed = side == 1 && job.zZero == ZZero::machineBed;
  // The offset is normally the depth of the tab's upper face below the stock top. On side 1 with
  // the zero at the machine bed it is the height of the lower face above the stock bottom. In a
  // stock from 0 to 18, a range of 12 to 15 stores thickness 3 and offset 3, or 12 in the bed
  // case.
  tab.top = round01(fromBed ? low - stockBottom : stockTop - high);
  markTabsChanged(app);
}

void dragTabHeight(AppContext& app, int32_t index, double dz) {
  if (!validTab(app, index)) return;
  const ModelTabToolState& s = toolState(app);
  const int32_t side = app.document->activeSide;
  // The span comes from the tab as it was at the press, so dz is the whole shift since then and
  // not the last step.
  const auto [bottom, top] = componentZSpan(app, s.tabBeforeDrag, side, false);
  if (s.activeHandle == 8) {
    // The other face stays put and the moving one stops short of it: with the bottom at 2 and the
    // top at 5, a dz of -4 puts the top at 2.2.
    setTabZRange(app, index, side, bottom, std::max(top + dz, bottom + kMinTabThickness));
  } else if (s.activeHandle == 9) {
    setTabZRange(app, index, side, std::min(bottom + dz, top - kMinTabThickness), top);
  }
}

}  // namespace mirsel
