/*
 * Replaces the model tabs of the chosen parts in one undoable document step. The outlines are
 * gathered first, so nothing is recorded or changed when no part has one. After that the other
 * parts' tabs are kept and the new ones are added behind them.
 */
#include "panels/modeltabcommands.h"

#include <algorithm>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "document/document.h"
#include "document/undo.h"
#include "operations/tabplace.h"
#include "state/appcontext.h"
#include "views/modeltabs.h"

namespace mirsel {

namespace {

// The spacing rule needs a length; a tab without one is spread as a 30 mm one.
constexpr double kTabSpreadLength = 30;

// Width, inward and length are copied from the settings when the tab is placed. Thickness, angle
// and top are left at ModelTab's own defaults.
ModelTab newTabAt(const ModelTabs& settings, int32_t part, const TabSpot& spot, int32_t sheet) {
  ModelTab t;
  t.part = part;
  t.x = spot.point.x;
  t.y = spot.point.y;
  t.dx = spot.normal.x;
  t.dy = spot.normal.y;
  t.sheet = sheet;
  t.width = settings.width;
  t.inward = settings.inward;
  t.length = settings.length;
  return t;
}

}  // namespace

void placeTabs(AppContext& app, int32_t count) {
  if (!app.document) return;
  DocumentData& doc = *app.document;
  const std::vector<int32_t> parts = modelTabParts(app);
  std::vector<Polygons> outlines;
  for (int32_t part : parts) outlines.push_back(partOutline(app, part));
  if (std::all_of(outlines.begin(), outlines.end(), [](const Polygons& p) { return p.empty(); })) {
    setStatus(app, "There is no 3D model to put tabs on");
    return;
  }
  pushDocUndo(doc, "Place tabs");
  ModelTabs& tabs = doc.modelTabs;
  std::vector<ModelTab> items;
  for (const ModelTab& t : tabs.items)
    if (std::find(parts.begin(), parts.end(), t.part) == parts.end()) items.push_back(t);
  // This length serves the spacing alone: with a stored length of 0 the spots are spread for 30
  // mm, but the new tabs still get 0.
  const double spreadLength = tabs.length > 0 ? tabs.length : kTabSpreadLength;
  for (size_t k = 0; k < parts.size(); ++k)
    for (const TabSpot& spot : placeTabs(outlines[k], count, tabs.width, spreadLength))
      items.push_back(newTabAt(tabs, parts[k], spot, doc.activeSheet));
  tabs.items = std::move(items);
  // The selection is an index into the list that has just been replaced, so it could now point at
  // another tab.
  actionsOf(app).selectedTabIndex = -1;
  doc.modified = true;
  markVectorsChanged(app);
}

}  // namespace mirsel
