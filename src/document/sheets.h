// Sheets of material: each sheet's stock resolved from its override and the default stock, the job
// kept equal to the active sheet's stock, stock edits where the active sheet takes them from, adding
// and deleting sheets with everything that refers to them by index, project and sheet notes, and
// moving a sheet's contents. Invalid indices never raise: lookups fall back, edits do nothing.
#pragma once

#include <cstdint>
#include <string>

#include "document/document.h"

namespace mirsel {

double sheetThickness(const DocumentData& doc, int32_t sheet);
Vec2 sheetSize(const DocumentData& doc, int32_t sheet);  // (width, height)
Origin sheetOrigin(const DocumentData& doc, int32_t sheet);
ZZero sheetZZero(const DocumentData& doc, int32_t sheet);
std::string sheetMaterial(const DocumentData& doc, int32_t sheet);
Job sheetJob(const DocumentData& doc, int32_t sheet);
std::string sheetName(const DocumentData& doc, int32_t sheet);

void applyActiveSheet(DocumentData& doc);
void setActiveSheet(DocumentData& doc, int32_t sheet);
void setJob(DocumentData& doc, const Job& job);
void setStockThickness(DocumentData& doc, double thickness);
void setStockSetup(DocumentData& doc, double width, double height, double thickness, Origin origin,
                   ZZero zZero);
void setSheetStock(DocumentData& doc, int32_t sheet, const SheetStock& stock);

int32_t addSheet(DocumentData& doc, const std::string& name);
// Moves the sheet's objects, toolpaths and notes to the first sheet and renumbers the later ones;
// nothing for sheet 0 or an invalid index. With a step (the caller's "Delete sheet", pushed just
// before) the toolpaths whose sheet changes are recorded in it, so its Undo gives them back.
void deleteSheet(DocumentData& doc, int32_t sheet, UndoStep* step = nullptr);
// The project notes for an index below 0.
std::string sheetNotesAt(const DocumentData& doc, int32_t sheet);
void setNotes(DocumentData& doc, int32_t sheet, const std::string& text);
bool hasNotes(const DocumentData& doc);
// Moves the sheet's objects and toolpaths by (dx, dy); nothing for a move shorter than 1e-12. With
// a step the toolpaths are recorded in it before they move.
void moveSheetContents(DocumentData& doc, int32_t sheet, double dx, double dy, UndoStep* step = nullptr);
void translateToolpath(ToolpathData& tp, double dx, double dy);

}  // namespace mirsel
