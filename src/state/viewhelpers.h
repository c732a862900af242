// Small services of the views, the side panel, the forms and the shell: names and icons of the
// program's vocabularies, the UI fonts, the material's look, the recent files, the theme mode and
// the frame profiler.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/editmode.h"
#include "state/formkind.h"
#include "tools/material.h"
#include "tools/tool.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;
struct GlyphAtlas;
struct Profiler;
struct ToolpathData;

// The UI's scale factor (1 without a UI or with a scale that is not positive).
double uiScaleOf(const AppContext& app);

std::string formKindName(FormKind kind);
Icon operationIcon(const ToolpathData& toolpath);
Icon operationIconForKind(std::string_view kindText);
std::string toolModeName(ToolMode mode);
std::string preferencesPageTitle(int page);
Icon tabIcon(int32_t tabId);

// The toolbar's add-to-selection mode, else Shift held; false without a UI.
bool addToSelectionActive(const AppContext& app);
// Stores the name, trimmed, for a tab the dock knows; false for a blank name or an unknown tab.
bool renameTab(AppContext& app, int32_t tabId, std::string_view name);
// The open flag of a section header, made with the default on first use.
bool& sectionOpenFlag(AppContext& app, const std::string& section, bool def);

// Whether the tab is the shown tab of its pane on a side panel that is open.
bool tabVisible(const AppContext& app, int32_t tabId);
// The two check boxes of the size forms: "Keep proportions (X/Y)" (switching it on brings the other
// fields into the anchor's proportions at once) and, indented, "Include Z".
struct SizeField;
void proportionsControls(AppContext& app, int32_t& anchor, std::vector<SizeField>& fields, bool& keep,
                         bool& leaveZOut, bool lengths);

// The UI font of a style (0 regular, 1 bold, 2 italic, 3 bold italic, 4 monospaced); null only when
// no font at all could be had.
std::shared_ptr<GlyphAtlas> uiFont(AppContext& app, int style);

MaterialSkin sheetMaterialKind(const AppContext& app, int32_t sheet);
MaterialSkin materialKind(const AppContext& app);
MaterialSkin jobMaterialKind(const AppContext& app);
Material jobLibraryMaterial(const AppContext& app);
std::vector<std::string> materialNames(const AppContext& app);

// The library index of a project's tool (by id, then by name; kind and diameter must agree when the
// tool is given), appending a copy with a new id when the library lacks it; the fallback when no
// tool is given and none matched.
int32_t resolveToolIndex(AppContext& app, int32_t fallback, int32_t toolId, const std::string& toolName,
                         const Tool& tool);
// The distinct tools of the document's toolpaths that the library lacks, in toolpath order.
std::vector<Tool> projectToolsMissing(const AppContext& app);
// Appends copies of those tools with new ids and saves the library once; how many were added.
int addProjectTools(AppContext& app);

// Puts the path first in the recent files (at most 8) and saves the preferences.
void addRecentFile(AppContext& app, const std::string& path);
std::vector<std::string> recentExistingFiles(const AppContext& app, int n);
// The user's pick of Light (0), Dark (1) or the desktop's look (2): applied and saved.
void setThemeMode(AppContext& app, int mode);

void beginProfilerFrame(Profiler& p);
void markPhase(Profiler& p, std::string_view name);
void restartPhaseTimer(Profiler& p);
std::vector<std::pair<std::string, double>> slowestPhases(const Profiler& p, int n);

}  // namespace mirsel
