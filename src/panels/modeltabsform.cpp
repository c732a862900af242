/*
 * Draws the Tabs form for one frame and applies its edits to the document's model tabs. The pick,
 * an index kept in the views state, decides which rows appear: with a valid pick they edit that
 * tab, otherwise they edit the defaults and copy them to the tabs the form works on. The rows work
 * on local copies, and a change records an undo step before it is written back and the views are
 * told. The index has to be checked again after anything that may remove a tab.
 */
#include "panels/modeltabsform.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/modeltabgeom.h"
#include "actions/opforms.h"
#include "actions/sourceids.h"
#include "document/document.h"
#include "document/undo.h"
#include "panels/formframe.h"
#include "panels/importmodelform.h"
#include "panels/modeltabcommands.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "relief/relief.h"
#include "state/appcontext.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "ui/context.h"
#include "ui/icons.h"
#include "ui/widgets.h"
#include "views/modeltabs.h"
#include "views/viewsstate.h"

namespace mirsel {

namespace {

// The length a tab is given back when it stops running to the material's edge, and the length row
// shows while no tab is picked.
constexpr double kTabsFormLength = 20;
// Converting a length to the user's unit and back can alter its last digits. A difference up to
// this size is not taken as an edit, so it makes no undo step.
constexpr double kTabsFormChange = 1e-12;

// Returns a reference into the views state, so assigning through it changes the pick for the views
// as well.
int32_t& pickedTabOf(AppContext& app) { return viewsOf(app).modelTabTool.selectedTab; }

bool onParts(const std::vector<int32_t>& parts, int32_t part) {
  return std::find(parts.begin(), parts.end(), part) != parts.end();
}

// The tab is one of those the form works on: on the active sheet and on one of the parts.
bool tabOfForm(const AppContext& app, const ModelTab& t, const std::vector<int32_t>& parts) {
  return t.sheet == app.document->activeSheet && onParts(parts, t.part);
}

int32_t formTabCount(const AppContext& app, const std::vector<int32_t>& parts) {
  const std::vector<ModelTab>& items = app.document->modelTabs.items;
  return int32_t(std::count_if(items.begin(), items.end(), [&](const ModelTab& t) { return tabOfForm(app, t, parts); }));
}

// The picked tab's place among the form's tabs, from 1.
int32_t pickedPlace(const AppContext& app, const std::vector<int32_t>& parts, int32_t picked) {
  // The pick must be a valid index, as validPickedTab returns it. If items 0 and 2 belong to the
  // form and item 1 is on another part, a pick of 2 gives place 2.
  int32_t n = 0;
  for (int32_t i = 0; i <= picked; ++i)
    if (tabOfForm(app, app.document->modelTabs.items[size_t(i)], parts)) ++n;
  return n;
}

void tabsChanged(AppContext& app) {
  app.document->modified = true;
  markVectorsChanged(app);
}

bool changedBy(double before, double after) { return std::fabs(after - before) > kTabsFormChange; }

// A length row that can be shown disabled: its value in the user's units, stored in mm.
bool tabLengthRow(AppContext& app, const std::string& text, double& mm, double min, double max, bool disabled) {
  UiContext& ui = *app.ui;
  const LengthFieldLook look = lengthFieldLook(min, max, 2, 0, app.settings.inches);
  // The row edits a converted copy, and mm is written just when the row reports a change, so an
  // untouched length keeps its stored digits.
  double shown = mm * look.factor;
  if (!numberRow(ui, text, shown, look.min, look.max, look.step, look.decimals, look.unit, 110 * ui.scale,
                 app.settings.inches, disabled))
    return false;
  mm = shown / look.factor;
  return true;
}

// The size rows, on the defaults or on the picked tab; true when a value changed by more than a
// rounding error.
struct TabSizes {
  double width = 0, length = 0, inward = 0, thickness = 0;
};

// Edits v in place and leaves the undo step and the storing to the caller. A tab that runs to the
// edge has no length of its own, so lengthShownAtEdge fills the disabled length row.
bool tabSizeRows(AppContext& app, TabSizes& v, double lengthShownAtEdge) {
  UiContext& ui = *app.ui;
  bool changed = false;
  double width = v.width;
  if (tabLengthRow(app, "Tab width", width, 0.5, 1000, false) && changedBy(v.width, width)) {
    v.width = width;
    changed = true;
  }
  // A length of 0 or less is the stored form of "to the material's edge".
  const bool toEdge = v.length <= 0;
  double length = toEdge ? lengthShownAtEdge : v.length;
  if (tabLengthRow(app, "Tab length", length, 0.5, 10000, toEdge) && !toEdge && changedBy(v.length, length)) {
    // A length must not reach 0 through this row, since 0 would turn the tab into one that runs to
    // the edge.
    v.length = std::max(length, 0.5);
    changed = true;
  }
  bool edge = toEdge;
  if (checkbox(ui, "To the material's edge", edge) && edge != toEdge) {
    // Ticking the box gives up the old length; clearing it again starts from 20, not from the
    // value before.
    v.length = edge ? 0 : kTabsFormLength;
    changed = true;
  }
  double inward = v.inward;
  if (tabLengthRow(app, "Into the part", inward, 0, 100, false) && changedBy(v.inward, inward)) {
    v.inward = inward;
    changed = true;
  }
  double thickness = v.thickness;
  if (tabLengthRow(app, "Tab thickness", thickness, 0.1, 1000, false) && changedBy(v.thickness, thickness)) {
    v.thickness = thickness;
    changed = true;
  }
  return changed;
}

// Row 2: which parts the form works on.
void tabsScopeText(AppContext& app, const std::vector<int32_t>& parts) {
  UiContext& ui = *app.ui;
  const std::vector<std::string> names = selectedComponentNames(app);
  if (!selectedComponents(app).empty()) {
    std::string text = "Tabs on ";
    for (size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
    label(ui, text + ".", 0, 0, TextTone::muted);
  } else if (!parts.empty()) {
    label(ui, "Tabs on every part on this sheet. Select a part first to work on its tabs alone.", 0, 0,
          TextTone::muted);
  }
}

// Rows 4 to 6 without a picked tab: the defaults, which every tab of the parts takes on (a tab's own
// thickness stays its own), and placing and removing tabs.
void tabDefaultsRows(AppContext& app, const std::vector<int32_t>& parts) {
  UiContext& ui = *app.ui;
  DocumentData& doc = *app.document;
  ModelTabs& d = doc.modelTabs;
  // With no tab picked, the stored defaults are edited through this copy, so the undo step below
  // can still record the old ones.
  TabSizes v{d.width, d.length, d.inward, d.thickness};
  const bool changed = tabSizeRows(app, v, kTabsFormLength);
  label(ui,
        doc.job.doubleSided ? "Centred on the part's base plane: each side leaves half the thickness."
                            : "Standing up from the bottom of the material.",
        0, 0, TextTone::muted);
  if (changed) {
    pushDocUndo(doc, "Tab size");
    d.width = v.width;
    d.length = v.length;
    d.inward = v.inward;
    d.thickness = v.thickness;
    for (ModelTab& t : d.items) {
      if (!tabOfForm(app, t, parts)) continue;
      // The three sizes are written together, so a change of the default length alone also
      // replaces a width that a tab had been given on its own.
      t.width = v.width;
      t.inward = v.inward;
      t.length = v.length;
    }
    tabsChanged(app);
  }
  int32_t& count = panelsOf(app).tabCount;
  // The row works on a double, so the result is clamped and rounded: 4.6 becomes 5 and 0.2 becomes
  // 1. The count lives in the panels state and outlasts the frame.
  double n = count;
  if (numberRow(ui, "Number of tabs", n, 1, 100, 1, 0, "", 110 * ui.scale))
    count = int32_t(std::lround(std::clamp(n, 1.0, 100.0)));
  // Counted before the buttons to decide whether Remove all is enabled; the label below counts
  // again, because either button may have changed the list.
  const int32_t tabs = formTabCount(app, parts);
  {
    RowScope row(ui, rowHeight(ui), {-1, -1});
    if (button(ui, "Place tabs", ButtonKind::primary)) placeTabs(app, count);
    if (button(ui, "Remove all", ButtonKind::normal, Icon::none, 0, tabs == 0)) {
      pushDocUndo(doc, "Remove tabs");
      std::erase_if(d.items, [&](const ModelTab& t) { return tabOfForm(app, t, parts); });
      // Erasing shifts the items behind the removed ones, so an old index could point at a tab
      // that was not picked.
      pickedTabOf(app) = -1;
      tabsChanged(app);
    }
  }
  if (!parts.empty()) {
    label(ui,
          std::to_string(formTabCount(app, parts)) +
              " tab(s). Click a part's edge to add one, drag a tab along the edge to move it, right-click a tab to "
              "remove it. Click a tab to pick it: it gets a component's handles (the squares size it, the round ones "
              "turn it, in the 3D view the pins set its top and bottom) and its own settings here.",
          0, 0, TextTone::muted);
  } else {
    const std::string text = "There is no 3D part yet. Import or create one first.";
    noticeText(ui, text, Icon::warning, {});
    noteWidget(ui, text, ui.lastRect);
  }
}

// Rows 4 and 7 with a picked tab: its own sizes, angle and top; Delete removes it unless a row
// changed in the same frame.
void pickedTabRows(AppContext& app, int32_t picked) {
  UiContext& ui = *app.ui;
  DocumentData& doc = *app.document;
  // A copy: the document's tab stays as it was until a change has been recorded for undo below.
  ModelTab tab = doc.modelTabs.items[size_t(picked)];
  // The length goes in as stored, because 0 has to reach the "to the edge" test, while the length
  // worked out for the tab is passed separately for display.
  TabSizes v{modelTabWidth(app, tab), tab.length, tab.inward, modelTabThickness(app, tab)};
  bool changed = tabSizeRows(app, v, modelTabLength(app, tab));
  tab.width = v.width;
  tab.length = v.length;
  tab.inward = v.inward;
  // The row showed the thickness in effect, so it is stored just when it was edited. Otherwise a
  // change of width alone would fix that thickness as the tab's own.
  if (changedBy(modelTabThickness(app, tab), v.thickness)) tab.thickness = v.thickness;
  double angle = tab.angle;
  if (numberRow(ui, "Tab angle", angle, -89, 89, 5, 1, "\xC2\xB0", 110 * ui.scale) &&
      changedBy(tab.angle, angle)) {
    tab.angle = angle;
    changed = true;
  }
  bool own = tab.top.has_value();
  if (checkbox(ui, "Own top depth", own) && own != tab.top.has_value()) {
    // The tab's own top starts at the depth in effect now, so ticking the box does not move it.
    if (own) tab.top = modelTabTopDepth(app, tab);
    else tab.top.reset();
    changed = true;
  }
  if (tab.top) {
    double top = *tab.top;
    if (tabLengthRow(app, "Tab top", top, -1000, 10000, false) && changedBy(*tab.top, top)) {
      tab.top = top;
      changed = true;
    }
  } else {
    label(ui,
          "Top " + formatJobLength(doc.job, modelTabTopDepth(app, tab), 2) + " below the surface" +
              (doc.job.doubleSided ? ", centred on the part's base plane." : ", up from the bottom of the material."),
          0, 0, TextTone::muted);
  }
  if (changed) {
    pushDocUndo(doc, "Tab size");
    doc.modelTabs.items[size_t(picked)] = tab;
    tabsChanged(app);
  } else if (deletePressed(ui)) {
    // The key press is used up before the deletion, so that nothing drawn later in the frame acts
    // on it too.
    consumeDelete(ui);
    deleteModelTab(app, picked);
  }
}

}  // namespace

std::vector<std::string> selectedComponentNames(AppContext& app) {
  std::vector<std::string> names;
  const ReliefPtr& relief = actionsOf(app).activeRelief;
  if (!relief) return names;
  for (int32_t id : selectedComponents(app)) {
    const ComponentPtr c = findComponent(*relief, id);
    // An id without a component is skipped, and a name that has already been listed is not
    // repeated: two selected components called "Leaf" give one entry.
    if (c && std::find(names.begin(), names.end(), c->name) == names.end()) names.push_back(c->name);
  }
  return names;
}

int32_t validPickedTab(AppContext& app, const std::vector<int32_t>& parts) {
  int32_t& picked = pickedTabOf(app);
  const std::vector<ModelTab>& items = app.document->modelTabs.items;
  // The range is tested before the item is read, because the list may have shrunk since the pick
  // was made.
  if (picked < 0 || size_t(picked) >= items.size() || !tabOfForm(app, items[size_t(picked)], parts)) picked = -1;
  return picked;
}

bool modelTabsForm(AppContext& app) {
  if (!app.ui || !app.document) return false;
  UiContext& ui = *app.ui;
  const std::vector<int32_t> parts = modelTabParts(app);
  int32_t picked = validPickedTab(app, parts);
  formHelpButton(app, "Tabs",
                 "Short bridges from a part's edge into the board that hold it while it is cut free. The toolpaths "
                 "that keep them (3D Roughing, 3D Finishing, Profile and Pocket) are lifted over them.");
  tabsScopeText(app, parts);
  if (picked >= 0) {
    bool deleted = false;
    {
      RowScope row(ui, rowHeight(ui), {-1, 100 * ui.scale});
      label(ui, "Tab " + std::to_string(pickedPlace(app, parts, picked)) + " (picked)", 0, 0, TextTone::normal, true);
      if (button(ui, "Delete tab", ButtonKind::danger)) {
        deleteModelTab(app, picked);
        deleted = pickedTabOf(app) < 0;
      }
    }
    // After a deletion the rest of the form is left out for this frame; the next one finds no pick
    // and draws the defaults.
    if (deleted) return true;
    // The button may have changed the list, so the index is checked once more before pickedTabRows
    // reads the item.
    picked = validPickedTab(app, parts);
  }
  if (picked >= 0) pickedTabRows(app, picked);
  else tabDefaultsRows(app, parts);
  // Closing comes last, so that edits made in the rows in the same frame have already been stored.
  if (formCloseButton(app, "", false, false).closeClicked) closeForm(app);
  return true;
}

void registerModelForms(AppContext& app) {
  setFormDrawer(app, FormKind::importMesh, importModelForm);
  setFormDrawer(app, FormKind::modelTabs, modelTabsForm);
}

}  // namespace mirsel
