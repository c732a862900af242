// Import of other CAM programs' tool libraries: the result record shared by every reader, the small
// operations they share, the four readers (a Vectric tool database, a Fusion 360 tool library, a
// Carveco tool database, a Carbide Create tool list) and the front end that recognises a file by
// its first bytes. Every reader takes the whole file as bytes, keeps no state and may run on any
// thread; a tool it cannot use becomes a warning line that begins with the tool's name.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "geometry/types.h"
#include "tools/tool.h"

namespace mirsel {

struct ImportedTool {
  Tool tool;
  std::string productId;
  std::string description;
  std::string productLink;  // text only: it is never opened by the import
  std::string folder;       // levels joined with "/"; empty = top level
  std::string sourceKind;
};

struct ToolImport {
  std::vector<ImportedTool> tools;
  std::vector<std::string> warnings;
};

// Shared operations.
std::vector<std::string> materialCategories(std::string_view name);
void mergeCutRates(ToolData& tool, const std::vector<std::string>& categories, const ToolRates& rates);
std::string cleanFolderName(std::string_view name);
void appendBulgeArc(std::vector<Vec2>& points, Vec2 start, Vec2 end, double bulge);
void coneFluteLength(ToolData& tool);
std::vector<Vec2> cornerRoundProfile(double tipDiameter, double radius, double tipLength, double height);
std::string trimmedDecimal(double x, int decimals);
// "End Mill 6.35mm", or "Ball Nose 0.25\"" for a library in inches; D in mm as the library gave it.
std::string defaultToolName(ToolKind kind, double diameter, bool inch);
// Runs of white space collapsed to one blank, ends trimmed.
std::string collapseSpace(std::string_view s);

// Vectric tool database (an SQLite file).
ToolImport vectricToolDatabase(std::string_view bytes);
std::vector<Vec2> vectricOutline(std::string_view blob, double scale);
std::string expandNameTemplate(std::string_view nameTemplate, const ToolData& tool, bool inch);

// Fusion 360 tool library (JSON, or a zip holding it).
ToolImport fusionToolLibrary(std::string_view bytes);
Json fusionJson(std::string_view bytes);
std::vector<Vec2> fusionSegments(const Json& profile, double scale);
std::vector<Vec2> clipProfileAtHeight(const std::vector<Vec2>& points, double height, double& diameter);

// Carveco tool database (an archive of serialised tool objects).
ToolImport carvecoToolDatabase(std::string_view bytes);

// Carbide Create tool list (CSV).
bool looksLikeToolCsv(std::string_view text);
ToolImport carbideCreateToolDatabase(std::string_view bytes);
std::vector<std::vector<std::string>> parseCsv(std::string_view text);
std::string latin1ToUtf8(std::string_view bytes);

// The front end: the reader chosen by the bytes, then shank diameters guessed from names.
ToolImport importToolLibrary(std::string_view bytes, std::string_view fileName);
void guessShankDiameters(ToolImport& result, std::string_view fileName);
double shankFromText(std::string_view text);

}  // namespace mirsel
