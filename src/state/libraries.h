// The tool and material libraries of the whole program ("tools.json", "materials.json"), their item
// identities and change times, the current tool of the forms, and the job defaults that follow the
// preferences.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"
#include "document/document.h"
#include "tools/material.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct Settings;

inline constexpr int32_t kToolLibraryLevel = 5;

std::string toolsPath();
std::string materialsPath();

Tool toolFromLibraryJson(const Json& element);
Json toolToLibraryJson(const ToolData& tool);
Material materialFromLibraryJson(const Json& element);
Json materialToLibraryJson(const MaterialData& m);

// Reads the libraries (the built-in ones when there is nothing to read). An element that cannot be
// read is skipped and the rest kept; a file not read whole is kept aside before any save.
void loadTools(AppContext& app);
void saveTools(AppContext& app);
void saveTools(AppContext& app, double now);
void loadMaterials(AppContext& app);
void saveMaterials(AppContext& app);
void saveMaterials(AppContext& app, double now);

void normaliseToolIds(std::vector<Tool>& tools);
void normaliseToolIds(AppContext& app);
// 1 + the largest id; when the largest is the greatest 32-bit id, the smallest free positive id.
int32_t nextToolId(const std::vector<Tool>& tools);
int32_t nextToolId(const AppContext& app);

std::string toolItemKey(const ToolData& tool);
std::string toolItemJson(const ToolData& tool);
std::string materialItemKey(const MaterialData& m);
// The material's JSON as compact text: what its change time and a merge compare.
std::string materialItemText(const MaterialData& m);
// Gives every tool (material) a unique uid, derived from its item key where it has none.
void assignToolUids(std::vector<Tool>& tools);
void assignMaterialUids(std::vector<Material>& materials);
void rememberToolItems(std::vector<Tool>& tools);
void recordToolItems(std::vector<Tool>& tools, double now);
void recordMaterialItems(std::vector<Material>& materials, double now);

// The library's own tool (shared; callers that change it clone it first), the first one for an
// index out of range, a fresh 6 mm End Mill for an empty library.
Tool toolAt(const AppContext& app, int32_t index);
std::string jobMaterial(const AppContext& app);
void refreshToolCutData(AppContext& app);
Tool toolWithCutData(const AppContext& app, int32_t index, const ToolRates& rates, bool useGiven);
// Makes the first Thread Mill current unless the current tool is one, then syncs the form.
void pickThreadMillTool(AppContext& app);
// The current Thread Mill's pitch into the Thread Mill form, shown in threads per inch when it is a
// whole count per inch and not also a whole multiple of 0.05 mm.
void syncThreadMillForm(AppContext& app);
std::vector<std::string> toolFolderList(const AppContext& app);

Job newJobStock(const Settings& settings);
// The stock simulation's cells for the job's 3D resolution: Low 768, Standard 1536, High 2048, Very High
// 4096, anything else 768 (not the model's own lattice, resolutionCells).
int32_t jobSimCells(const Job& job);

}  // namespace mirsel
