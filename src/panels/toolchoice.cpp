/*
 * Lets a toolpath form choose a tool from the library by typing, and shows what the chosen tool
 * will cut with. toolPickerRow lays out the label, the drop-down and the button; toolSearchRow
 * draws the drop-down and writes a pick straight into the caller's index. The list asks a callback
 * for its rows, which searchItemsOfTree builds from the folder tree. The search index and the rows
 * kept for each widget live in PanelsState, so an open list rebuilds its rows only when something
 * they depend on differs.
 */
#include "panels/toolchoice.h"

#include <map>
#include <utility>

#include "base/text.h"
#include "panels/operationform.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "panels/toolrates.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/units.h"
#include "tools/toolquery.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

namespace {

// The negative test comes first because -1 cast to size_t would become a huge number. A slot in
// range that holds no tool counts as invalid too.
bool validTool(const std::vector<Tool>& tools, int32_t index) {
  return index >= 0 && size_t(index) < tools.size() && tools[size_t(index)];
}

// Each slash grows by two characters, so "Wood/Bits" becomes "Wood / Bits". The 8 spare bytes
// cover four of them before the string has to grow.
std::string shownFolder(const std::string& path) {
  std::string out;
  out.reserve(path.size() + 8);
  for (char c : path) {
    if (c == '/') out += " / ";
    else out += c;
  }
  return out;
}

// The second tool's summary: its name, pass depth, stepover and feed for the job's material.
std::string secondToolSummary(AppContext& app, const ToolData& tool) {
  const ToolRates r = ratesForMaterial(tool, jobMaterial(app));
  return "  " + toolDisplayName(tool) + " \xC2\xB7 pass " + formatUserLength(app, r.passDepth, 2) + " \xC2\xB7 step " +
         formatUserLength(app, r.stepover, 2) + " \xC2\xB7 " + formatSpeed(app, feedToMmPerMin(r.feedRate, tool.feedUnits));
}

}  // namespace

namespace {

// Headers carry -1 as their index and tool rows their library index, so a pick maps back without
// looking at the text. A search of blanks alone still counts as nothing typed for the "None" row.
std::vector<SearchRow> searchItemsOfTree(const std::vector<Tool>& tools, const std::vector<ToolTreeRow>& tree,
                                         const std::string& search, bool noneOffered, const std::string& noneText,
                                         int32_t chosenTool) {
  std::vector<SearchRow> items;
  items.reserve(tree.size() + 2);
  if (noneOffered && trimSpace(search).empty()) items.push_back({noneText, 1, -1, chosenTool < 0});
  bool folderSeen = false, looseHeader = false;
  for (const ToolTreeRow& row : tree) {
    if (!row.isTool) {
      items.push_back({shownFolder(row.path), 0, -1, false});
      folderSeen = true;
      continue;
    }
    if (row.path.empty() && folderSeen && !looseHeader) {
      items.push_back({"No folder", 0, -1, false});
      looseHeader = true;
    }
    // The index is used unchecked, so the tree must have been made from this same tools list and
    // name only filled slots.
    const ToolData& t = *tools[size_t(row.index)];
    items.push_back({t.name, 2, row.index, row.index == chosenTool});
  }
  return items;
}

}  // namespace

std::vector<SearchRow> toolSearchItems(const std::vector<Tool>& tools, const std::vector<std::string>& folders,
                                       const std::string& search, bool noneOffered, const std::string& noneText,
                                       int32_t chosenTool) {
  return searchItemsOfTree(tools, textTreeRows(tools, folders, search, {}), search, noneOffered, noneText,
                           chosenTool);
}

bool toolSearchRow(AppContext& app, const std::string& label, int32_t& index, bool noneOffered, double width,
                   bool disabled, const std::string& noneText) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  const Rect r = nextRect(ui, rowHeight(ui), width);
  // With "None" offered, index 3 means library tool 2 and index 0 gives -1, no tool.
  const int32_t chosenTool = noneOffered ? index - 1 : index;
  std::string shown;
  if (validTool(app.tools, chosenTool)) shown = app.tools[size_t(chosenTool)]->name;
  else if (noneOffered) shown = noneText;
  PanelsState& panels = panelsOf(app);
  const WidgetId id = widgetId(ui, "toolcmb" + label);
  ToolSearchIndex& library = panels.toolSearchIndex;
  // The library is compared with the index only while this drop-down is open or may open in this
  // frame (a click ends on the widget holding the press): a closed one draws just the chosen name.
  const bool open = isPopupOpen(ui, id) || ui.activeId == id;
  if (open) refreshToolSearchIndex(library, app.tools, app.settings.toolFolders);
  const std::vector<Tool>& tools = app.tools;
  // An index past the library's end falls back to -1, so the list marks "None", where offered,
  // just as the closed box shows it.
  const int32_t current = validTool(tools, chosenTool) ? chosenTool : -1;
  const KeptSearchRowsFn rows = [&](const std::string& query) -> const std::vector<SearchRow>& {
    // The index is made before its first reading, however the popup came to be open.
    if (!library.made) refreshToolSearchIndex(library, tools, app.settings.toolFolders);
    ToolDropRows& kept = panels.toolDropRows[id];
    // The chosen mark is part of the built rows, so a new choice rebuilds them just as a new query
    // or library revision does.
    if (!kept.made || kept.revision != library.revision || kept.query != query || kept.noneOffered != noneOffered ||
        kept.noneText != noneText || kept.chosenTool != current) {
      kept.rows = searchItemsOfTree(tools, indexedTextTreeRows(library, tools, query), query, noneOffered,
                                    noneText, current);
      kept.revision = library.revision;
      kept.query = query;
      kept.noneText = noneText;
      kept.noneOffered = noneOffered;
      kept.chosenTool = current;
      kept.made = true;
    }
    return kept.rows;
  };
  std::pair<std::string, std::string>& texts = panels.toolSearches[id];
  int32_t chosen = -1;
  const bool picked = keptSearchList(ui, id, shown, rows, texts.first, r, chosen, texts.second,
                                     "Type to search tools", disabled, 300 * s, open && !library.folders.empty(), {},
                                     false);
  // Kept rows last only as long as the popup is open; the search texts in toolSearches stay.
  if (!isPopupOpen(ui, id)) panels.toolDropRows.erase(id);
  noteWidget(ui, label, r);
  if (!picked) return false;
  // Library tool 4 becomes 5 when "None" is offered, and a picked "None" (-1) becomes 0. Without
  // "None" a negative pick leaves the index alone.
  int32_t next = index;
  if (noneOffered) next = chosen + 1;
  else if (chosen >= 0) next = chosen;
  // Picking the current tool again is no change, so the caller does not refresh the cutting data
  // for it.
  if (next == index) return false;
  index = next;
  return true;
}

bool toolPickerRow(AppContext& app, const std::string& label, int32_t& index, int purpose, bool noneOffered) {
  UiContext& ui = *app.ui;
  const double s = ui.scale;
  // Compared by address: only a row bound to app.toolIndex itself takes and stores the form's
  // tool, not one bound to another variable of equal value.
  const bool formTool = purpose == kMainTool && &index == &app.toolIndex;
  if (formTool) takeFormTool(app);
  bool changed = false;
  {
    RowScope row(ui, rowHeight(ui), {60 * s, -1, 70 * s});
    mirsel::label(ui, label, 0, 0, TextTone::normal, false, {});
    changed = toolSearchRow(app, label, index, noneOffered, 0, false, "None");
    IdScope scope(ui, label);
    if (button(ui, "Select...")) panelHooks().openToolDatabase(app, purpose);
  }
  // The cutting data is refreshed before it is stored. A changed second tool goes on below, so its
  // summary already shows the new choice.
  if (purpose == kMainTool && changed) {
    if (formTool) {
      refreshToolCutData(app);
      storeFormTool(app);
    }
    return true;
  }
  const int32_t t = noneOffered ? index - 1 : index;
  Tool tool;
  if (noneOffered) tool = validTool(app.tools, t) ? app.tools[size_t(t)] : nullptr;
  else tool = toolAt(app, index);
  if (tool) {
    if (purpose == kMainTool) toolRatesBlock(app, *tool);
    else mirsel::label(ui, secondToolSummary(app, *tool), 0, 0, TextTone::muted, false, {});
  }
  if (formTool) storeFormTool(app);
  return changed;
}

}  // namespace mirsel
