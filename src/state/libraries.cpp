/*
 * Keeps the tool and material libraries in memory and in JSON files of the configuration folder,
 * and prepares tools for use by the forms. Loading reads what it can, falls back to the built-in
 * items when nothing remains, remembers each item's text under its uid, and for tools also makes
 * the ids unique and runs a stepwise migration. Saving assigns uids and stamps the items before it
 * writes the whole array. Library items are held by pointer, so code that wants its own values
 * clones a tool first.
 */
#include "state/libraries.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>

#include "base/fileio.h"
#include "base/jsonrecord.h"
#include "base/text.h"
#include "document/sheets.h"
#include "state/appcontext.h"
#include "state/settingsfile.h"
#include "tools/builtin.h"
#include "tools/cutter.h"
#include "tools/toolquery.h"
#include "ui/numbers.h"

namespace fs = std::filesystem;

namespace mirsel {

namespace {

// What a library file adds to each tool or material: its identity and change time.
template <typename Item>
const JsonRecord<Item>& libraryFields() {
  static const JsonRecord<Item> table{{}, {jf::text("uid", &Item::uid), jf::number("modified", &Item::modified)}};
  return table;
}

// The item of a library element, with the library's own fields read beside the item's keys.
template <typename ItemPtr>
ItemPtr withLibraryFields(ItemPtr item, const Json& element) {
  if (item) readJsonRecord(libraryFields<typename ItemPtr::element_type>(), element, *item);
  return item;
}

template <typename Item>
Json withLibraryFields(Json o, const Item& item) {
  writeJsonRecord(libraryFields<Item>(), item, o);
  return o;
}

// Reads a library file's array; each element that fails is skipped. False when the file was not
// read whole (not readable, not JSON, not an array, or an element skipped).
template <typename Item, typename FromJson>
bool readLibrary(const std::string& path, std::vector<Item>& out, FromJson fromJson) {
  std::error_code ec;
  // A missing file counts as read whole, so a first start does not report a broken library.
  if (!fs::exists(path, ec)) return true;
  Json root;
  try {
    root = parseJson(readFileBytes(path));
  } catch (const std::exception&) {
    return false;
  }
  if (!root.is_array()) return false;
  bool whole = true;
  for (const Json& element : root) {
    try {
      Item item = fromJson(element);
      if (item)
        out.push_back(std::move(item));
      else
        whole = false;
    } catch (const std::exception&) {
      whole = false;
    }
  }
  return whole;
}

void writeLibrary(const std::string& path, const Json& array) {
  try {
    fs::create_directories(fs::path(path).parent_path());
    writeFileReplacing(path, jsonPrettyText(array));
  } catch (const std::exception&) {
    // The library in memory stays as it is; the next save tries again.
  }
}

// Ids are given one at a time, because nextToolId looks at app.tools and must see the copy added
// before: with 7 as the largest id the next two get 8 and 9.
void appendWithIds(AppContext& app, const std::vector<Tool>& add) {
  for (const Tool& t : add) {
    Tool copy = cloneTool(*t);
    copy->id = nextToolId(app);
    app.tools.push_back(std::move(copy));
  }
}

// Saved at once, so a finished step does not run again at the next start and bring back tools the
// user has since deleted.
void raiseLevel(AppContext& app, int32_t level) {
  app.settings.toolLibraryVersion = level;
  saveSettings(app);
}

// Built-in tools that came into the library at later versions of the program.
void migrateToolLibrary(AppContext& app) {
  // A reference, so each raiseLevel is seen by the checks below it: a library at level 3 runs the
  // last two steps, one at level 1 all four.
  int32_t& level = app.settings.toolLibraryVersion;
  auto any = [&](auto pred) { return std::any_of(app.tools.begin(), app.tools.end(), [&](const Tool& t) { return t && pred(*t); }); };
  if (level <= 1) {
    if (!any([](const ToolData& t) { return t.kind == ToolKind::laser; })) {
      std::vector<Tool> lasers;
      for (const Tool& t : defaultToolLibrary())
        if (t->kind == ToolKind::laser) lasers.push_back(t);
      appendWithIds(app, lasers);
      saveTools(app);
    }
    raiseLevel(app, 2);
  }
  if (level <= 2) {
    if (!any([](const ToolData& t) { return hasFormProfile(t); })) {
      appendWithIds(app, formToolLibrary());
      saveTools(app);
    }
    raiseLevel(app, 3);
  }
  if (level <= 3) {
    std::vector<Tool> builtIn = defaultToolLibrary();
    for (const Tool& t : app.tools) {
      // Just tools with neither length set are filled in, and below they must match a built-in
      // tool by name, kind and diameter, so a tool under a name of the user's own is left alone.
      if (!t || t->shankDiameter != 0 || t->overallLength != 0 || hasFormProfile(*t)) continue;
      for (const Tool& b : builtIn) {
        if (b->name != t->name || b->kind != t->kind || std::fabs(b->diameter - t->diameter) > 1e-9) continue;
        t->shankDiameter = b->shankDiameter;
        t->overallLength = b->overallLength;
        // The flute length is replaced only where it is three times the diameter: a 6 mm tool with
        // 18 takes the built-in value, one with 20 keeps its own.
        if (std::fabs(t->fluteLength - 3 * t->diameter) <= 1e-6) t->fluteLength = b->fluteLength;
      }
    }
    saveTools(app);
    raiseLevel(app, 4);
  }
  if (level <= 4) {
    if (!any([](const ToolData& t) { return t.kind == ToolKind::threadMill; })) {
      appendWithIds(app, threadMillLibrary());
      saveTools(app);
    }
    raiseLevel(app, 5);
  }
}

bool nearWhole(double x) {
  return std::abs(x - std::round(x)) <= 0.001;
}

}  // namespace

std::string toolsPath() {
  return (fs::path(configDir()) / "tools.json").string();
}

std::string materialsPath() {
  return (fs::path(configDir()) / "materials.json").string();
}

Tool toolFromLibraryJson(const Json& element) {
  return withLibraryFields(toolFromJson(element), element);
}

Json toolToLibraryJson(const ToolData& tool) {
  return withLibraryFields(toolToJson(tool), tool);
}

Material materialFromLibraryJson(const Json& element) {
  return withLibraryFields(materialFromJson(element), element);
}

Json materialToLibraryJson(const MaterialData& m) {
  return withLibraryFields(materialToJson(m), m);
}

std::string toolItemKey(const ToolData& tool) {
  return tool.name + "|" + toolKindName(tool.kind) + "|" + formatNumber(tool.diameter, 4);
}

std::string toolItemJson(const ToolData& tool) {
  Json o = toolToJson(tool);
  // The id is left out so that renumbering a tool does not count as a change to it.
  o.erase("id");
  return jsonText(o);
}

std::string materialItemKey(const MaterialData& m) {
  return lowerText(m.name);
}

std::string materialItemText(const MaterialData& m) {
  return jsonText(materialToJson(m));
}

void assignToolUids(std::vector<Tool>& tools) {
  assignItemUids(tools, "tool", [](const Tool& t) { return toolItemKey(*t); });
}

void assignMaterialUids(std::vector<Material>& materials) {
  assignItemUids(materials, "material", [](const Material& m) { return materialItemKey(*m); });
}

void rememberToolItems(std::vector<Tool>& tools) {
  assignToolUids(tools);
  for (const Tool& t : tools) rememberItem("tool", t->uid, toolItemJson(*t));
}

void recordToolItems(std::vector<Tool>& tools, double now) {
  assignToolUids(tools);
  for (const Tool& t : tools) stampItem("tool", t->uid, toolItemJson(*t), t->modified, now);
}

void recordMaterialItems(std::vector<Material>& materials, double now) {
  assignMaterialUids(materials);
  for (const Material& m : materials) stampItem("material", m->uid, materialItemText(*m), m->modified, now);
}

// The usual answer is one above the largest id, and 1 for an empty list. With the largest possible
// id in use, the ids 1, 2 and that one give 3, the first gap.
int32_t nextToolId(const std::vector<Tool>& tools) {
  int32_t largest = 0;
  for (const Tool& t : tools)
    if (t) largest = std::max(largest, t->id);
  if (largest < std::numeric_limits<int32_t>::max()) return largest + 1;
  // No id above the largest: the first gap below it serves, so ids stay positive and unique.
  std::set<int32_t> used;
  for (const Tool& t : tools)
    if (t && t->id > 0) used.insert(t->id);
  int32_t id = 1;
  for (int32_t u : used) {
    if (u != id) break;
    ++id;
  }
  return id;
}

int32_t nextToolId(const AppContext& app) {
  return nextToolId(app.tools);
}

// The first tool with an id keeps it; repeated or non-positive ids are set to 0 and then numbered:
// 5, 5, -1 becomes 5, 0, 0 and then 5, 6, 7. Expects no null entries.
void normaliseToolIds(std::vector<Tool>& tools) {
  std::set<int32_t> seen;
  for (const Tool& t : tools)
    if (t->id <= 0 || !seen.insert(t->id).second) t->id = 0;
  for (const Tool& t : tools)
    if (t->id == 0) t->id = nextToolId(tools);
}

void normaliseToolIds(AppContext& app) {
  normaliseToolIds(app.tools);
}

void loadTools(AppContext& app) {
  app.tools.clear();
  // Has to come before migrateToolLibrary, which can save over the file. The elements that were
  // readable stay in use.
  if (!readLibrary(toolsPath(), app.tools, toolFromLibraryJson)) keepBrokenFile(app, toolsPath(), "The tool library");
  // A library saved with no tools also comes back as the built-in one.
  if (app.tools.empty()) app.tools = defaultToolLibrary();
  normaliseToolIds(app);
  rememberToolItems(app.tools);
  migrateToolLibrary(app);
}

void saveTools(AppContext& app) {
  saveTools(app, wallClockSeconds());
}

void saveTools(AppContext& app, double now) {
  // Comes before the array is built, since the elements written carry uid and change time.
  recordToolItems(app.tools, now);
  Json array = Json::array();
  for (const Tool& t : app.tools) array.push_back(toolToLibraryJson(*t));
  writeLibrary(toolsPath(), array);
}

void loadMaterials(AppContext& app) {
  app.materials.clear();
  if (!readLibrary(materialsPath(), app.materials, materialFromLibraryJson))
    keepBrokenFile(app, materialsPath(), "The material library");
  if (app.materials.empty()) app.materials = defaultMaterials();
  assignMaterialUids(app.materials);
  for (const Material& m : app.materials) rememberItem("material", m->uid, materialItemText(*m));
}

void saveMaterials(AppContext& app) {
  saveMaterials(app, wallClockSeconds());
}

void saveMaterials(AppContext& app, double now) {
  recordMaterialItems(app.materials, now);
  Json array = Json::array();
  for (const Material& m : app.materials) array.push_back(materialToLibraryJson(*m));
  writeLibrary(materialsPath(), array);
}

// An index outside the list gives the first tool, and an empty library a new 6 mm end mill. A tool
// from the list is the library's own object, so changes made through the result reach the library.
Tool toolAt(const AppContext& app, int32_t index) {
  if (app.tools.empty()) return newTool("End Mill 6mm", ToolKind::endMill, 6);
  if (index < 0 || size_t(index) >= app.tools.size()) return app.tools.front();
  return app.tools[size_t(index)];
}

std::string jobMaterial(const AppContext& app) {
  return app.document ? sheetMaterial(*app.document, app.document->activeSheet) : std::string();
}

void refreshToolCutData(AppContext& app) {
  app.cutData = ratesForMaterial(*toolAt(app, app.toolIndex), jobMaterial(app));
  app.cutDataEdited = false;
}

Tool toolWithCutData(const AppContext& app, int32_t index, const ToolRates& rates, bool useGiven) {
  Tool copy = cloneTool(*toolAt(app, index));
  applyToolRates(*copy, useGiven ? rates : ratesForMaterial(*copy, jobMaterial(app)));
  // Cleared only now, because ratesForMaterial above works from the copy.
  copy->rates.clear();
  copy->price = 0;
  copy->lifeHours = 0;
  return copy;
}

// Keeps a thread mill already chosen, else picks the first in the library; with none there, the
// choice and the form stay as they are.
void pickThreadMillTool(AppContext& app) {
  if (toolAt(app, app.toolIndex)->kind != ToolKind::threadMill) {
    auto it = std::find_if(app.tools.begin(), app.tools.end(), [](const Tool& t) { return t->kind == ToolKind::threadMill; });
    if (it != app.tools.end()) app.toolIndex = int32_t(it - app.tools.begin());
  }
  syncThreadMillForm(app);
}

void syncThreadMillForm(AppContext& app) {
  Tool tool = toolAt(app, app.toolIndex);
  double p = tool->threadPitch;
  if (tool->kind != ToolKind::threadMill || !(p > 0)) return;
  app.threadMillForm.pitch = p;
  // Threads per inch are chosen when they come out whole and the pitch is no multiple of 0.05:
  // 1.27 gives 20 and 25.4, so true; 0.1 gives 254 and 2, so false.
  app.threadMillForm.tpi = nearWhole(25.4 / p) && !nearWhole(p / 0.05);
}

std::vector<std::string> toolFolderList(const AppContext& app) {
  return folderList(app.tools, app.settings.toolFolders);
}

Job newJobStock(const Settings& settings) {
  Job job = initJob();
  // Sizes stay in millimetres whatever the units: these are 12 by 8 by 0.75 inches.
  if (settings.inches) {
    job.units = Units::inches;
    job.width = 304.8;
    job.height = 203.2;
    job.thickness = 19.05;
  }
  return job;
}

int32_t jobSimCells(const Job& job) {
  switch (job.resolution) {
    case Resolution::low: return 768;
    case Resolution::standard: return 1536;
    case Resolution::high: return 2048;
    case Resolution::veryHigh: return 4096;
  }
  // Reached by a value outside the enumerators, which is treated as low.
  return 768;
}

}  // namespace mirsel
