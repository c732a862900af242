// The JSON form of a project's document: the job, layers, paths, texts and design objects; the
// toolpath entries with their moves in binary columns; and the document object that holds them.
// Readers take each value by kind with a default and raise only where a value the document cannot
// do without is missing or unusable; the document under construction is then dropped whole.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "document/document.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// A key that a reader cannot do without is missing.
class KeyError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// Deepest nesting of groups a reader takes; deeper files are damaged, not a reason to exhaust the stack.
inline constexpr int kMaxGroupDepth = 200;

// Most records of each kind a project may hold, far above what a real one holds (a project of a
// million design objects already takes the program gigabytes to draw and cut); a file past them is
// damaged or crafted, and is refused before the records are built.
inline constexpr size_t kMaxProjectLayers = 100'000;
inline constexpr size_t kMaxProjectObjects = 1'000'000;  // design objects, those in groups included
inline constexpr size_t kMaxProjectToolpaths = 100'000;
inline constexpr size_t kMaxProjectSheets = 100'000;
inline constexpr size_t kMaxProjectQuotes = 10'000;

// The budget of a project's JSON text: the values a parse may build, and the record limits above on
// the lists of the root object, checked as the text is read.
JsonBudget projectJsonBudget();

// A colour component read from JSON as a 32-bit float; values beyond its range become infinite
// rather than undefined.
float colorComponent(double v);

std::string unitsText(Units v);
std::string originText(Origin v);
std::string zZeroText(ZZero v);
std::string resolutionText(Resolution v);
std::string textAlignText(TextAlign v);
std::string objKindText(ObjKind v);

Json jobToJson(const Job& job);
Job jobFromJson(const Json& node);
Json layerToJson(const LayerData& layer);
Layer layerFromJson(const Json& node);
Json pathToJson(const Path& path);
Path pathFromJson(const Json& node);
Json textToJson(const TextProps& text);
TextProps textFromJson(const Json& node);
Json objectToJson(const DocObjectData& obj);
DocObject objectFromJson(const Json& node);
Vec2 vec2FromJson(const Json& node);

// The make of the input fingerprints saved as "sourceHash" beside "sourceHashVersion"; a saved
// fingerprint of another make (or none) reads as 0, unknown.
inline constexpr int32_t kSourceHashVersion = 2;
Json toolpathToJson(const ToolpathData& tp);
Toolpath toolpathFromJson(const Json& node);
// toolpathFromJson of every entry of a list, the entries read side by side on the processor's cores
// (their move columns are most of a large project's reading). An entry that fails raises its error,
// the first in list order when several do, as reading them one by one would.
std::vector<Toolpath> toolpathsFromJson(const Json& list);
Json movesToJson(const ToolpathData& tp);
bool movesFromJson(ToolpathData& tp, const Json& node);
void ratesFromJson(ToolpathData& tp);
std::string floatsToBase64(const std::vector<double>& values);
std::vector<double> floatsFromBase64(std::string_view text);

Json documentToJson(const DocumentData& doc);
// Raises FileFormatError "the file is damaged" for more records than the limits above, and "the
// file is too large to open" when memory runs out while the document is built.
Document documentFromJson(const Json& node);
Job baseJob(const DocumentData& doc);
SheetStock sheetStockAt(const DocumentData& doc, int32_t sheet);

}  // namespace mirsel
