// The "Sheets" section of the Layers tab: the list of sheets with the current one, adding and
// deleting sheets, the name and stock overrides of the sheet picked in the list, and moving or
// copying the selection to it. Every edit of an override is one undo step, taken before the edit;
// the toolpaths and models that the edit moves join that step. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/document.h"

namespace mirsel {

struct AppContext;

// The number of top-level design objects and of toolpaths on each sheet (index from 0), one pass
// over each list; entries for sheet numbers out of range are not counted.
struct SheetCounts {
  std::vector<int64_t> vectors, toolpaths;
};
SheetCounts countBySheet(const DocumentData& doc);
// The list row's text: the name, and "  (3 vectors, 1 toolpath)" when the sheet holds anything.
std::string sheetRowText(const std::string& name, int64_t vectors, int64_t toolpaths);

// The section, drawn each frame before the layers' own sections.
void drawSheetsPanel(AppContext& app);

// The edits of the panel's buttons and rows, for sheet S (from 0); each does nothing for a sheet
// that does not exist.
void addSheetCommand(AppContext& app);
// "Delete sheet": the first sheet and the only sheet stay.
void deleteSheetCommand(AppContext& app, int32_t sheet);
// "Material": item 0 the job's material, else the library material at item - 1. The sheet's own
// look goes with the old material.
void setSheetMaterialCommand(AppContext& app, int32_t sheet, int32_t item);
// "Looks like": the look at the index of the material looks.
void setSheetLookCommand(AppContext& app, int32_t sheet, int32_t look);
void setSheetThicknessCommand(AppContext& app, int32_t sheet, double thickness);
void setSheetSizeCommand(AppContext& app, int32_t sheet, double width, double height);
// "XY datum": item 0 the job's origin, else origin item - 1; the sheet's contents keep their place
// on the material.
void setSheetDatumCommand(AppContext& app, int32_t sheet, int32_t item);
// "Z zero": item 0 the job's, else Z zero item - 1; the sheet's toolpaths follow its material top.
void setSheetZZeroCommand(AppContext& app, int32_t sheet, int32_t item);

}  // namespace mirsel
