// The plane each sheet's model stands on, as a model import sees it, and the two sides of a
// double-sided job kept on one piece of stock: the first model on an empty sheet sets its plane,
// later ones stand on it, and a sheet's plane on one side always sits at the stock's thickness minus
// the plane on the other side (the side being edited wins). Main thread.
#pragma once

#include <array>

namespace mirsel {

struct AppContext;
struct ModelImportInfo;

// No building-up model stands on the active sheet (the import preview does not count): on the
// current side, and in a double-sided job on the other side too.
bool sheetHasNoModel(AppContext& app);
// The level an empty sheet gives a model of this height and slice depth.
double defaultImportLevel(AppContext& app, const ModelImportInfo& info);
// The level a model is imported at: the sheet's plane when a model already stands there, else the
// typed plane depth ("Place the plane myself") or the default level.
double importBaseLevel(AppContext& app, const ModelImportInfo& info);
// The z offsets of this side's part and of the other side's part.
std::array<double, 2> importLevels(AppContext& app, const ModelImportInfo& info);
// The active sheet's plane on the current side; NaN without a model or for an older project's.
double currentPlaneHeight(AppContext& app);
// Every frame: both sides' models follow the active sheet, and in a double-sided job each side
// records the level the other leaves and the other side's planes follow the current side's.
void syncSidePlanes(AppContext& app);

}  // namespace mirsel
