/*
 * Answers small questions about the program's state and makes small changes to it: names and
 * icons, tabs, fonts, materials, tools, recent files and phase timings. Names and most icons come
 * from fixed tables, with a fallback for values outside them. The look of a material is sought
 * from the sheet, then the job, then the library, and ends at pine. Project tools are compared
 * with the app's list by cutter and copied in under new ids. Timings need beginProfilerFrame
 * first, then markPhase at the end of each phase, in a steady order.
 */
#include "state/viewhelpers.h"

#include <time.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/text.h"
#include "document/docjson.h"
#include "gpu/glyphatlas.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/libraries.h"
#include "state/placement.h"
#include "state/thememode.h"
#include "state/units.h"
#include "toolpaths/toolpath.h"
#include "ui/context.h"
#include "ui/widgets.h"

namespace mirsel {

double uiScaleOf(const AppContext& app) { return app.ui && app.ui->scale > 0 ? app.ui->scale : 1.0; }

namespace {

constexpr int kRecentFiles = 8;

// Indexed by formKindIndex, so the order must follow the enum. A kind added without a name here
// leaves a null entry, which cannot be made into a string.
const char* const kFormKindNames[kFormKindCount] = {
    "fkNone", "fkJobSetup", "fkRect", "fkCircle", "fkEllipse", "fkPolygon", "fkStar", "fkPolyline", "fkText",
    "fkMove", "fkScale", "fkRotate", "fkMirror", "fkAlign", "fkArray", "fkCircularArray", "fkOffset", "fkMeasure",
    "fkCreateShape", "fkImportMesh", "fkComponentEdit", "fkProfile", "fkPocket", "fkDrill", "fkVCarve", "fkEngrave",
    "fkRough3D", "fkFinish3D", "fkSaveToolpaths", "fkPreview", "fkFillet", "fkFluting", "fkPrism", "fkInlay",
    "fkTraceBitmap", "fkSweep", "fkExtrude", "fkTexture", "fkDimension", "fkNest", "fkBitmapComponent", "fkSculpt",
    "fkCompSize", "fkCompMove", "fkCompAlign", "fkCompRotate", "fkCompMirror", "fkCompCut", "fkLaserCut",
    "fkLaserFill", "fkLaserPicture", "fkEdgeForm", "fkMoulding", "fkRope", "fkThreadMill", "fkChamfer",
    "fkPhotoVCarve", "fkSmoothVectors", "fkSmoothComponents", "fkAvoidArea", "fkReduceHeight", "fkFreehand",
    "fkSmartCut", "fkModelTabs", "fkTiltFade"};

// toolModeName checks its index against kToolModeCount, not this table's size, so the two must
// agree.
const char* const kToolModes[17] = {"Select", "Node Edit", "Rectangle", "Circle", "Ellipse", "Polygon",
                                    "Star", "Polyline", "Text", "Measure", "Pan", "Arc",
                                    "Dimension", "Bezier", "Freehand", "Smart Cut", "Fillet"};

const char* const kPreferencesPages[9] = {"General", "Appearance", "Drawing and views", "Toolpaths", "Preview",
                                          "Machine", "Setup sheets", "Quote rates", "Quotes and invoices"};

struct KindIcon {
  std::string_view kind;
  Icon icon;
};
// Matched by exact text, including case; a kind that is not listed gets the profile icon.
constexpr KindIcon kOperationIcons[] = {
    {"Pocket", Icon::pocket},          {"Drill", Icon::drill},           {"V-Carve", Icon::vCarve},
    {"Engrave", Icon::engrave},        {"Fluting", Icon::fluting},       {"Inlay", Icon::inlay},
    {"3D Roughing", Icon::rough3D},    {"3D Finishing", Icon::finish3D}, {"Texture", Icon::texture},
    {"Prism Carve", Icon::prism},      {"Edge Form", Icon::edgeForm},    {"Moulding", Icon::moulding},
    {"Thread Mill", Icon::threadMill}, {"Chamfer", Icon::chamfer},       {"Photo V-Carve", Icon::photoVCarve},
    {"Laser Cut", Icon::laser},        {"Laser Fill", Icon::laserFill},  {"Laser Picture", Icon::laserPicture},
};

constexpr Icon kTabIcons[8] = {Icon::select, Icon::shape, Icon::layer, Icon::clipart, Icon::profile, Icon::machine, Icon::play, Icon::console};

// Indexed by style. The first two serve only when the UI has no font of its own to share for that
// style.
const char* const kFontFiles[5] = {"DejaVuSansMono.ttf", "DejaVuSansMono.ttf", "DejaVuSans-Oblique.ttf",
                                   "DejaVuSans-BoldOblique.ttf", "DejaVuSansMono.ttf"};

int64_t monotonicNanoseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// A clock set in the profiler must count nanoseconds, because markPhase divides by 1e6 to get
// milliseconds.
int64_t profilerNow(const Profiler& p) {
  return p.clock ? p.clock() : monotonicNanoseconds();
}

MaterialSkin skinOfLibrary(const AppContext& app, std::string_view name) {
  if (name.empty()) return MaterialSkin::pine;
  Material m = findMaterialByName(app.materials, name);
  return m ? m->skin : MaterialSkin::pine;
}

}  // namespace

std::string formKindName(FormKind kind) {
  const int i = formKindIndex(kind);
  return i < kFormKindCount ? kFormKindNames[i] : "";
}

Icon operationIconForKind(std::string_view kindText) {
  for (const KindIcon& k : kOperationIcons)
    if (k.kind == kindText) return k.icon;
  return Icon::profile;
}

Icon operationIcon(const ToolpathData& toolpath) {
  return operationIconForKind(toolpath.opKind);
}

std::string toolModeName(ToolMode mode) {
  const int i = toolModeIndex(mode);
  return i < kToolModeCount ? kToolModes[i] : "";
}

std::string preferencesPageTitle(int page) {
  return page >= 0 && page < 9 ? kPreferencesPages[page] : "";
}

Icon tabIcon(int32_t tabId) {
  if (tabId >= 0 && tabId < 8) return kTabIcons[tabId];
  return tabId == kHelpTab ? Icon::help : Icon::folder;
}

bool addToSelectionActive(const AppContext& app) {
  if (app.addToSelection) return true;
  return app.ui && shiftDown(*app.ui);
}

// Renames only a tab that already has an entry in tabNames. A name that is blank after trimming is
// refused and the old one stays.
bool renameTab(AppContext& app, int32_t tabId, std::string_view name) {
  auto it = app.tabNames.find(tabId);
  const std::string_view trimmed = trimSpace(name);
  if (it == app.tabNames.end() || trimmed.empty()) return false;
  it->second = std::string(trimmed);
  app.dockChanged = true;
  return true;
}

// def counts only the first time a section is asked for; afterwards the stored state is returned.
// The reference points into the map, so writing through it is remembered.
bool& sectionOpenFlag(AppContext& app, const std::string& section, bool def) {
  return app.sectionOpen.try_emplace(section, def).first->second;
}

bool tabVisible(const AppContext& app, int32_t tabId) {
  const PanelPlace place = locatePanel(app, tabId);
  // Must come before the next line, which uses side and pane as indexes.
  if (!place.docked()) return false;
  const bool shown = app.dockSides[size_t(place.side)][size_t(place.pane)].active == place.position;
  return shown && (place.side == 0 ? app.settings.leftPanelOpen : app.settings.rightPanelOpen);
}

void proportionsControls(AppContext& app, int32_t& anchor, std::vector<SizeField>& fields, bool& keep,
                         bool& leaveZOut, bool lengths) {
  if (!app.ui) return;
  UiContext& ui = *app.ui;
  // The fields are brought into proportion at the moment the box is ticked; this function does not
  // do it again while the box stays ticked.
  if (checkbox(ui, "Keep proportions (X/Y)", keep) && keep)
    proportionalSizes(app, anchor, fields, true, lengths);
  double inset = 22 * ui.scale;
  indent(ui, inset);
  bool includeZ = !leaveZOut;
  if (checkbox(ui, "Include Z", includeZ, !keep)) {
    leaveZOut = !includeZ;
    app.redrawRequested = true;
  }
  unindent(ui, inset);
}

// Looks in the cached slot, then at the UI's own fonts for styles 0 and 1, then for the font file,
// and last takes a UI font as a substitute. The result is null for a style outside 0..4, or when
// there is neither a usable file nor a UI font.
std::shared_ptr<GlyphAtlas> uiFont(AppContext& app, int style) {
  if (style < 0 || style > 4) return nullptr;
  auto& slot = app.uiFonts[size_t(style)];
  if (slot) return slot;
  if (style <= 1 && app.ui) {
    slot = style == 0 ? app.ui->font : app.ui->boldFont;
    if (slot) return slot;
  }
  std::filesystem::path file = std::filesystem::path(app.assetsDir) / "fonts" / kFontFiles[style];
  std::error_code ec;
  if (!app.assetsDir.empty() && std::filesystem::is_regular_file(file, ec)) {
    try {
      // The other faces join the UI fonts' page, so that text of mixed faces draws from one texture.
      const bool uiPage = app.ui && app.ui->font && app.ui->font->page->texture;
      slot = uiPage ? loadGlyphAtlas(file.string(), app.ui->font->page) : loadGlyphAtlas(file.string());
    } catch (const std::exception&) {
      slot = nullptr;
    }
  }
  // The substitute goes into the slot as well, so a missing or unreadable file is not tried again
  // on later calls. With no UI the slot stays empty and the next call starts over.
  if (!slot && app.ui) slot = style == 3 ? app.ui->boldFont : app.ui->font;
  return slot;
}

// A skin written in the job beats the skin of its library material.
MaterialSkin jobMaterialKind(const AppContext& app) {
  if (!app.document) return MaterialSkin::pine;
  const Job& job = app.document->job;
  if (!job.skin.empty()) return parseMaterialSkin(job.skin);
  return skinOfLibrary(app, job.material);
}

MaterialSkin sheetMaterialKind(const AppContext& app, int32_t sheet) {
  if (!app.document) return MaterialSkin::pine;
  SheetStock stock = sheetStockAt(*app.document, sheet);
  if (!stock.skin.empty()) return parseMaterialSkin(stock.skin);
  // A material name the library does not hold falls through to the job's look.
  if (!stock.material.empty())
    if (Material m = findMaterialByName(app.materials, stock.material)) return m->skin;
  return jobMaterialKind(app);
}

MaterialSkin materialKind(const AppContext& app) {
  return app.document ? sheetMaterialKind(app, app.document->activeSheet) : MaterialSkin::pine;
}

Material jobLibraryMaterial(const AppContext& app) {
  if (!app.document || app.document->job.material.empty()) return nullptr;
  return findMaterialByName(app.materials, app.document->job.material);
}

// Empty entries are skipped, so a position in this list can differ from the one in app.materials.
std::vector<std::string> materialNames(const AppContext& app) {
  std::vector<std::string> names;
  for (const Material& m : app.materials)
    if (m) names.push_back(m->name);
  return names;
}

namespace {

// Only kind and diameter decide; name, id and the other dimensions are not compared.
bool sameCutter(const ToolData& a, const ToolData& b) {
  return a.kind == b.kind && std::fabs(a.diameter - b.diameter) <= 1e-6;
}

}  // namespace

// Tries the id, then the name, and accepts either only if the cutter matches the given tool, since
// the same id may belong to another tool here. If id 3 was a 6 mm cutter in the project and is a 3
// mm one in the list, it is rejected and the name is tried. With no match a copy of the tool is
// added and saved; without a given tool, id or name alone suffices and fallback is the last
// resort.
int32_t resolveToolIndex(AppContext& app, int32_t fallback, int32_t toolId, const std::string& toolName,
                         const Tool& tool) {
  auto fits = [&](const Tool& t) { return t && (!tool || sameCutter(*t, *tool)); };
  if (toolId > 0)
    for (size_t i = 0; i < app.tools.size(); ++i)
      if (app.tools[i] && app.tools[i]->id == toolId && fits(app.tools[i])) return int32_t(i);
  if (!toolName.empty())
    for (size_t i = 0; i < app.tools.size(); ++i)
      if (app.tools[i] && app.tools[i]->name == toolName && fits(app.tools[i])) return int32_t(i);
  if (!tool) return fallback;
  Tool copy = cloneTool(*tool);
  // The id the tool came with may already be taken in this list.
  copy->id = nextToolId(app);
  // Copied in rather than moved, because the status text below still reads the name through copy.
  app.tools.push_back(copy);
  saveTools(app);
  setStatus(app, "Added " + copy->name + " from the project to the Tool Database");
  return int32_t(app.tools.size() - 1);
}

// A tool counts as present when cutter and name both match; ids are ignored. The second test,
// against the result so far, lists a tool once even when several toolpaths use it. The entries are
// the document's own tools, which is why addProjectTools clones them.
std::vector<Tool> projectToolsMissing(const AppContext& app) {
  std::vector<Tool> missing;
  if (!app.document) return missing;
  auto holds = [](const std::vector<Tool>& list, const ToolData& t) {
    return std::any_of(list.begin(), list.end(),
                       [&](const Tool& l) { return l && sameCutter(*l, t) && l->name == t.name; });
  };
  for (const auto& tp : app.document->toolpaths)
    if (tp && tp->tool && !holds(app.tools, *tp->tool) && !holds(missing, *tp->tool)) missing.push_back(tp->tool);
  return missing;
}

int addProjectTools(AppContext& app) {
  std::vector<Tool> missing = projectToolsMissing(app);
  for (const Tool& t : missing) {
    Tool copy = cloneTool(*t);
    // Taken inside the loop, after the previous copy has joined app.tools, so that each new id
    // takes the earlier ones into account.
    copy->id = nextToolId(app);
    app.tools.push_back(std::move(copy));
  }
  saveTools(app);
  return int(missing.size());
}

// Puts the path first and drops its older entry: adding B to A, B, C gives B, A, C. The new list
// is complete before it replaces the old one, so path may itself refer to an entry of recentFiles.
void addRecentFile(AppContext& app, const std::string& path) {
  std::vector<std::string> list{path};
  for (const std::string& old : app.settings.recentFiles) {
    if (int(list.size()) >= kRecentFiles) break;
    if (old != path) list.push_back(old);
  }
  app.settings.recentFiles = std::move(list);
  saveSettings(app);
}

// Files that are gone are passed over without using up the count n, and they stay in the settings,
// so they show again once they are back.
std::vector<std::string> recentExistingFiles(const AppContext& app, int n) {
  std::vector<std::string> out;
  for (const std::string& p : app.settings.recentFiles) {
    if (int(out.size()) >= n) break;
    std::error_code ec;
    if (!p.empty() && std::filesystem::is_regular_file(p, ec)) out.push_back(p);
  }
  return out;
}

void setThemeMode(AppContext& app, int mode) {
  chooseThemeMode(app, mode);
  // chooseThemeMode changes the settings only in memory.
  saveSettings(app);
}

void beginProfilerFrame(Profiler& p) {
  p.index = 0;
  p.last = profilerNow(p);
}

// Books the time since the last mark under this name. A phase is recognised by its position and
// name together, and its average moves a tenth of the way to the new time: 10 ms followed by 20 ms
// gives 11 ms.
void markPhase(Profiler& p, std::string_view name) {
  int64_t now = profilerNow(p);
  double elapsed = double(now - p.last) / 1e6;
  p.last = now;
  size_t i = size_t(std::max(p.index, 0));
  if (i < p.names.size() && p.names[i] == name) {
    p.averages[i] = 0.9 * p.averages[i] + 0.1 * elapsed;
    p.index = int32_t(i + 1);
    return;
  }
  {
    // The sequence differs from the last frame's, so everything from this position on is dropped
    // and measured afresh. After A, B, C, a frame that marks A and then C loses B and the old C,
    // and C starts again with its plain time.
    p.names.resize(std::min(i, p.names.size()));
    p.averages.resize(p.names.size());
    p.names.emplace_back(name);
    p.averages.push_back(elapsed);
  }
  p.index = int32_t(p.names.size());
}

// Leaves the time since the last mark out of the next phase.
void restartPhaseTimer(Profiler& p) {
  p.last = profilerNow(p);
}

// Phases with equal times keep their order in the frame; a negative n returns the whole list.
std::vector<std::pair<std::string, double>> slowestPhases(const Profiler& p, int n) {
  std::vector<std::pair<std::string, double>> all;
  for (size_t i = 0; i < p.names.size() && i < p.averages.size(); ++i) all.emplace_back(p.names[i], p.averages[i]);
  std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (n >= 0 && int(all.size()) > n) all.resize(size_t(n));
  return all;
}

}  // namespace mirsel
