/*
 * Reads the side panels' arrangement from JSON text into the AppContext and writes it back.
 * Loading first puts the default layout in place, then overlays the stored tabs, then the panes
 * that refer to those tabs, and ends with normalizeDock, which repairs indexes and docks again the
 * tabs no pane lists. An exception on the way brings the default back, so a half-read layout is
 * not left behind. Reader and writer share two record tables and the marker numbers "version",
 * "widths" and "order", which have to change together.
 */
#include "state/dock.h"

#include <algorithm>
#include <limits>
#include <set>

#include "base/jsonrecord.h"
#include "base/text.h"
#include "state/appcontext.h"
#include "ui/context.h"

namespace mirsel {

namespace {

const char* const kOldModelingOrder[6] = {"components", "compprops", "modeltools", "comptransform", "comporganise",
                                          "modelpos"};
const char* const kModelingOrder[6] = {"components", "modeltools", "comptransform", "comporganise", "compprops",
                                       "modelpos"};

void resetScrollAreas(UiContext& ui) {
  for (auto& [id, state] : ui.states)
    if (auto* scroll = dynamic_cast<ScrollState*>(state.get())) {
      scroll->offset = 0;
      scroll->dragging = false;
    }
}

// Rewrites the six known sections only if all six are there in exactly the old order, so an
// arrangement the user changed stays. Just their own slots are refilled: with another section x in
// second place, components, x, compprops, modeltools, comptransform, comporganise, modelpos
// becomes components, x, modeltools, comptransform, comporganise, compprops, modelpos.
void migrateModeling(std::vector<std::string>& list) {
  std::vector<size_t> at;
  for (size_t i = 0; i < list.size(); ++i)
    if (std::find(std::begin(kModelingOrder), std::end(kModelingOrder), list[i]) != std::end(kModelingOrder))
      at.push_back(i);
  if (at.size() != 6) return;
  for (size_t i = 0; i < 6; ++i)
    if (list[at[i]] != kOldModelingOrder[i]) return;
  for (size_t i = 0; i < 6; ++i) list[at[i]] = kModelingOrder[i];
}

// A pane of a side: its tab ids as stored (checked against the tabs by the reader), the active one
// and its share of the side's height.
const JsonRecord<DockPane>& paneTable() {
  static const JsonRecord<DockPane> table{
      {},
      {jf::custom<DockPane>(
           "panels",
           [](const Json* v, const Json&, DockPane& pane) {
             if (!v || !v->is_array()) return;
             // An entry that is not a whole number becomes -1, an id no tab has, and readPanes
             // drops it.
             for (const Json& p : *v) pane.panels.push_back(jsonAsInt32Or(p, -1));
           },
           [](const DockPane& pane) { return Json(pane.panels); }),
       jf::integer("active", &DockPane::active, {.def = 0}), jf::number("weight", &DockPane::weight, {.def = 1.0})}};
  return table;
}

// Where a hidden section goes back to.
const JsonRecord<HiddenSpot>& hiddenSpotTable() {
  static const JsonRecord<HiddenSpot> table{
      {}, {jf::integer("tab", &HiddenSpot::tab, {.def = -1}), jf::integer("index", &HiddenSpot::index, {.def = 0, .lo = 0})}};
  return table;
}

// The object form's tabs, sections, hidden and open states, widths and side flags.
void readTabs(AppContext& app, const Json& root) {
  app.tabNames.clear();
  app.tabSections.clear();
  // A section may stand in one place; the first mention wins, and docked sections are read before
  // hidden ones.
  std::set<std::string> placed;
  for (const Json& tab : *jsonArray(root, "tabs")) {
    int32_t id = jsonInt32Or(tab, "id", -1);
    std::string name(trimSpace(jsonString(tab, "name")));
    // The upper limit keeps kHelpTab free and id + 1 below from overflowing; a repeated id keeps
    // its first tab.
    if (id < 0 || id > kMaxStoredTabId || name.empty() || app.tabNames.count(id)) continue;
    app.tabNames[id] = name;
    auto& list = app.tabSections[id];
    app.nextTabId = std::max(app.nextTabId, id + 1);
    if (const Json* sections = jsonGet(tab, "sections"); sections && sections->is_array())
      for (const Json& s : *sections)
        if (s.is_string() && panelHomeTab(s.get<std::string>()) >= 0 && placed.insert(s.get<std::string>()).second)
          list.push_back(s.get<std::string>());
  }
  if (app.tabNames.empty()) throw ValueError("No tabs");
  // A text without "order" reads as 0 and is migrated; the count check keeps operator[] from
  // creating a section list for a tab 1 that is not there.
  if (jsonInt32Or(root, "order", 0) < 2 && app.tabSections.count(1)) migrateModeling(app.tabSections[1]);
  int32_t fallback = app.tabNames.begin()->first;
  if (const Json* hidden = jsonGet(root, "hidden"); hidden && hidden->is_object())
    for (auto it = hidden->begin(); it != hidden->end(); ++it) {
      if (panelHomeTab(it.key()) < 0 || placed.count(it.key()) || !it.value().is_object()) continue;
      placed.insert(it.key());
      app.hiddenSections[it.key()] = recordFromJson(hiddenSpotTable(), it.value());
    }
  // A section the text mentions nowhere, such as one added to workspacePanels after it was saved,
  // goes to its home tab, or to the fallback when that tab is gone, so it stays reachable.
  for (const PanelInfo& row : workspacePanels)
    if (!placed.count(std::string(row.id)))
      app.tabSections[app.tabNames.count(row.homeTab) ? row.homeTab : fallback].emplace_back(row.id);
  if (const Json* open = jsonGet(root, "open"); open && open->is_object())
    for (auto it = open->begin(); it != open->end(); ++it)
      if (panelHomeTab(it.key()) >= 0) app.sectionOpen[it.key()] = it.value().is_boolean() ? it.value().get<bool>() : true;
  if (jsonInt32Or(root, "widths", 0) == 2) {
    auto width = [&](const char* key) {
      double w = jsonNumber(root, key, 0);
      return w >= 0 ? std::min(w, 10000.0) : 0.0;
    };
    app.leftWidth = width("leftWidth");
    app.rightWidth = width("rightWidth");
  }
  app.settings.leftPanelOpen = jsonBool(root, "leftOpen", true);
  app.settings.rightPanelOpen = jsonBool(root, "rightOpen", true);
}

// One set spans both sides, so a tab listed left and right stays left. The result is moved into
// the context once both sides have been read.
void readPanes(AppContext& app, const Json& sides) {
  std::set<int32_t> used;
  std::array<std::vector<DockPane>, 2> out;
  for (size_t side = 0; side < 2; ++side) {
    if (!sides[side].is_array()) throw ValueError("Invalid side");
    for (const Json& el : sides[side]) {
      DockPane pane = recordFromJson(paneTable(), el);
      // Only tabs that exist, each once.
      std::erase_if(pane.panels, [&](int32_t id) {
        return !((id == kHelpTab || app.tabNames.count(id)) && used.insert(id).second);
      });
      if (!pane.panels.empty()) out[side].push_back(std::move(pane));
    }
  }
  app.dockSides = std::move(out);
}

}  // namespace

// Also drops menus, drags and a renaming under way, because they refer to tabs and sections that
// the new layout may not have in the same place.
void resetDockLayout(AppContext& app) {
  if (app.ui) resetScrollAreas(*app.ui);
  app.dockSides[0] = {DockPane{{0, 1, 2, 3}, 0, 1.0}};
  app.dockSides[1] = {DockPane{{4, 5, 6, 7}, 0, 1.0}};
  app.tabNames.clear();
  app.tabSections.clear();
  app.sectionOpen.clear();
  for (int32_t id = 0; id < 8; ++id) {
    app.tabNames[id] = workspaceTabs[size_t(id)];
    app.tabSections[id] = {};
  }
  for (const PanelInfo& row : workspacePanels) app.tabSections[row.homeTab].emplace_back(row.id);
  app.leftWidth = app.rightWidth = 0;
  app.nextTabId = 8;
  app.hiddenSections.clear();
  app.sectionMenuOpen = false;
  app.sectionMenuSection.clear();
  app.sectionMenuTab = -1;
  app.sectionMenuPage = app.sectionMenuOffset = 0;
  app.hiddenMenuRequested = false;
  app.sectionDrag = {};
  app.tabDrag = {};
  app.revealSection.clear();
  app.renamingTab = false;
  app.renameTabId = -1;
  app.lastShownTab = -1;
  app.lastShownForm = FormKind::none;
  app.settings.leftPanelOpen = app.settings.rightPanelOpen = true;
  app.dockChanged = true;
}

bool loadDockLayout(AppContext& app, std::string_view text) {
  resetDockLayout(app);
  if (text.empty()) return false;
  try {
    Json root = parseJson(text);
    // The bare array form carries only panes; its ids are then checked against the eight default
    // tabs from the reset.
    const Json* sides = root.is_array() ? &root : jsonGet(root, "sides");
    if (!sides || !sides->is_array() || sides->size() != 2) {
      resetDockLayout(app);
      return false;
    }
    if (root.is_object()) {
      const Json* tabs = jsonArray(root, "tabs");
      if (jsonInt32Or(root, "version", 0) != 2 || !tabs || !tabs->is_array() || tabs->empty()) {
        resetDockLayout(app);
        return false;
      }
      readTabs(app, root);
    }
    readPanes(app, *sides);
  } catch (const std::exception&) {
    // A damaged layout must never keep the program from starting: the default takes its place.
    resetDockLayout(app);
    return false;
  }
  normalizeDock(app);
  app.dockChanged = false;
  return true;
}

// Leaves no empty pane, an active index within each pane, positive weights, and every named tab in
// some pane.
void normalizeDock(AppContext& app) {
  std::set<int32_t> listed;
  for (auto& side : app.dockSides) {
    // Empty panes must go first: the clamp below would get an upper bound of -1.
    std::erase_if(side, [](const DockPane& p) { return p.panels.empty(); });
    for (DockPane& p : side) {
      p.active = std::clamp(p.active, 0, int32_t(p.panels.size()) - 1);
      if (!(p.weight > 0)) p.weight = 1.0;
      listed.insert(p.panels.begin(), p.panels.end());
    }
  }
  for (const auto& [id, name] : app.tabNames) {
    if (listed.count(id)) continue;
    // Ids 4 to 7 return to the right side, where the default layout has them; others, say a user's
    // tab 9, join the last pane on the left.
    auto& side = app.dockSides[id >= 4 && id <= 7 ? 1 : 0];
    if (side.empty()) side.push_back(DockPane{{}, 0, 1.0});
    side.back().panels.push_back(id);
  }
}

// Tabs are collected by walking the panes, so a tab in no pane would be lost; normalizeDock
// prevents that.
std::string dockLayoutToJson(const AppContext& app) {
  Json o = Json::object();
  o["version"] = 2;
  Json sides = Json::array();
  Json tabs = Json::array();
  std::set<std::string> docked;
  for (const auto& side : app.dockSides) {
    Json panes = Json::array();
    for (const DockPane& p : side) {
      panes.push_back(jsonFromRecord(paneTable(), p));
      for (int32_t id : p.panels) {
        if (id == kHelpTab) continue;
        Json tab = Json::object();
        tab["id"] = id;
        auto name = app.tabNames.find(id);
        tab["name"] = name == app.tabNames.end() ? std::string("Tab") : name->second;
        Json sections = Json::array();
        if (auto s = app.tabSections.find(id); s != app.tabSections.end())
          for (const std::string& sec : s->second) {
            sections.push_back(sec);
            docked.insert(sec);
          }
        tab["sections"] = std::move(sections);
        tabs.push_back(std::move(tab));
      }
    }
    sides.push_back(std::move(panes));
  }
  o["sides"] = std::move(sides);
  o["tabs"] = std::move(tabs);
  Json open = Json::object();
  for (const auto& [id, flag] : app.sectionOpen) open[id] = flag;
  o["open"] = std::move(open);
  Json hidden = Json::object();
  for (const auto& [id, spot] : app.hiddenSections)
    if (!docked.count(id)) hidden[id] = jsonFromRecord(hiddenSpotTable(), spot);
  o["hidden"] = std::move(hidden);
  o["leftOpen"] = app.settings.leftPanelOpen;
  o["rightOpen"] = app.settings.rightPanelOpen;
  o["leftWidth"] = app.leftWidth;
  o["rightWidth"] = app.rightWidth;
  // Without these two markers readTabs would ignore the widths and try the migration of the
  // section order again.
  o["widths"] = 2;
  o["order"] = 2;
  return jsonText(o);
}

void saveDockLayout(AppContext& app) {
  app.settings.dockLayout = dockLayoutToJson(app);
  saveSettings(app);
}

}  // namespace mirsel
