/*
 * Draws the section that lists the sheets and edits the picked one, and holds the commands behind
 * its rows. Two sheet numbers are in play: the document's activeSheet, changed through
 * switchSheet, and the panel's own sheetsPanelSheet, which decides whose properties are shown. The
 * rows display values in effect and pass a changed one to a set...Command, which checks its input,
 * pushes an undo step, edits a copy of the sheet's SheetStock and stores it. That order matters,
 * because sheetsTopStep hands the step just pushed to the code that moves toolpaths along.
 */
#include "panels/sheetspanel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/lifecycle.h"
#include "actions/nesting.h"
#include "actions/undosync.h"
#include "base/text.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "panels/jobsetup.h"
#include "panels/panelsstate.h"
#include "panels/uiscopes.h"
#include "state/appcontext.h"
#include "state/placement.h"
#include "state/settingsdialog.h"
#include "state/units.h"
#include "state/viewhelpers.h"
#include "tools/material.h"
#include "ui/widgets.h"
#include "views/sheetcommands.h"

namespace mirsel {

namespace {

constexpr double kSheetsLabelWidth = 60;

// The test for a negative number comes before the cast to size_t, which would turn it into a huge
// index.
bool sheetExists(const AppContext& app, int32_t sheet) {
  return app.document && sheet >= 0 && size_t(sheet) < app.document->sheets.size();
}

// The step just pushed, which the moves of the edit join.
UndoStep* sheetsTopStep(DocumentData& doc) {
  return doc.undoStack.empty() ? nullptr : &doc.undoStack.back();
}

// The library materials in the order the "Material" list offers them.
std::vector<Material> listedMaterials(const AppContext& app) {
  std::vector<Material> out;
  for (const Material& m : app.materials)
    if (m) out.push_back(m);
  return out;
}

// Stores the sheet's override; with followTops the toolpaths of every sheet whose material top
// moved in machine Z follow it, recorded in the step on top.
void storeSheetStock(AppContext& app, int32_t sheet, const SheetStock& stock, bool followTops) {
  DocumentData& doc = *app.document;
  // The tops have to be read before the override is stored, since followStockTops needs the old
  // heights to find out what moved. Without followTops the list stays empty and is not used.
  const std::vector<double> tops = followTops ? sheetStockTops(app) : std::vector<double>{};
  setSheetStock(doc, sheet, stock);
  if (followTops) followStockTops(app, tops, {}, sheetsTopStep(doc));
}

// Stores the override of a stock edit and has the model and the views redrawn; with syncModel the
// current side's model follows the active sheet's stock.
void applySheetStock(AppContext& app, int32_t sheet, const SheetStock& stock, bool followTops, bool syncModel) {
  storeSheetStock(app, sheet, stock, followTops);
  // Without an active relief there is no model to fit to the stock, so the sync is skipped.
  if (syncModel && actionsOf(app).activeRelief) syncReliefToStock(app);
  markModelChanged(app);
  markVectorsChanged(app);
}

// ---- the frame's parts ----

void sheetList(AppContext& app, int32_t& picked) {
  UiContext& ui = *app.ui;
  DocumentData& doc = *app.document;
  const double s = ui.scale;
  // Counted once for the whole list, so that the rows do not each walk through all objects and
  // toolpaths.
  const SheetCounts counts = countBySheet(doc);
  for (int32_t i = 0; i < int32_t(doc.sheets.size()); ++i) {
    // Takes back the normal row spacing and leaves a gap of 2 scaled pixels, which packs the rows
    // closely.
    if (i > 0) setLayoutCursorY(ui, layoutCursorY(ui) - spacing(ui) + 2 * s);
    // The rows repeat the same widget names, so the index is what tells their ids apart.
    IdScope scope(ui, i);
    RowScope row(ui, itemHeight(ui), {22 * s, -1});
    // A local copy for the radio button to work on; the real change goes through switchSheet, not
    // through a bare write to activeSheet.
    int32_t current = doc.activeSheet;
    const bool chosen = radioButton(ui, "", current, i);
    const std::string text = sheetRowText(doc.sheets[size_t(i)], counts.vectors[size_t(i)], counts.toolpaths[size_t(i)]);
    const ListItemResult item = listItem(ui, "sheet", text, i == picked, Icon::sheet, 0, {}, itemHeight(ui));
    noteWidget(ui, text, ui.lastRect);
    if (item.clicked) picked = i;
    // A single click on the name just picks the sheet for the properties below; the radio button
    // or a double click makes it the active one.
    if (chosen || item.doubleClicked) switchSheet(app, i);
  }
}

void sheetButtons(AppContext& app, int32_t& picked) {
  UiContext& ui = *app.ui;
  const DocumentData& doc = *app.document;
  addSpace(ui, 4 * ui.scale);
  RowScope row(ui, rowHeight(ui), {-1, -1});
  const bool add = button(ui, "Add sheet", ButtonKind::normal, Icon::plus);
  const bool canDelete = picked != 0 && doc.sheets.size() >= 2;
  const bool remove = button(ui, "Delete sheet", ButtonKind::danger, Icon::none, 0, !canDelete);
  // The commands run after both buttons have been drawn, so the row is complete before the list of
  // sheets changes.
  if (add) addSheetCommand(app);
  else if (remove && canDelete) deleteSheetCommand(app, picked);
}

void materialRows(AppContext& app, int32_t sheet) {
  UiContext& ui = *app.ui;
  const double labelWidth = kSheetsLabelWidth * ui.scale;
  const SheetStock stock = sheetStockAt(*app.document, sheet);
  const std::vector<Material> library = listedMaterials(app);
  const std::string& jobMaterial = app.document->job.material;
  // Item 0 stands for the job's material and shifts the library by one: the entry at index 2 is
  // item 3.
  std::vector<std::string> items{"Job's (" + (jobMaterial.empty() ? std::string("none") : jobMaterial) + ")"};
  int32_t shown = 0;
  for (size_t i = 0; i < library.size(); ++i) {
    items.push_back(library[i]->name);
    if (!stock.material.empty() && equalsIgnoringCase(library[i]->name, stock.material)) shown = int32_t(i) + 1;
  }
  if (comboRow(ui, "Material", shown, items, labelWidth)) setSheetMaterialCommand(app, sheet, shown);
  int32_t look = int32_t(sheetMaterialKind(app, sheet));
  if (comboRow(ui, "Looks like", look, materialSkinNames(), labelWidth)) setSheetLookCommand(app, sheet, look);
}

void sizeRows(AppContext& app, int32_t sheet) {
  UiContext& ui = *app.ui;
  const double labelWidth = kSheetsLabelWidth * ui.scale;
  double thickness = sheetThickness(*app.document, sheet);
  if (lengthField(app, "Thickness", thickness, 0.1, 10000, 3, labelWidth, 0, 0))
    setSheetThicknessCommand(app, sheet, thickness);
  const Vec2 size = sheetSize(*app.document, sheet);
  double width = size.x, height = size.y;
  const bool widthChanged = lengthField(app, "Width", width, 1, 100000, 3, labelWidth, 0, 0);
  const bool heightChanged = lengthField(app, "Height", height, 1, 100000, 3, labelWidth, 0, 0);
  // Both fields are drawn before their results are combined. Calling them inside the || would skip
  // the height field in the frame in which the width changes.
  if (widthChanged || heightChanged) setSheetSizeCommand(app, sheet, width, height);
}

void datumRows(AppContext& app, int32_t sheet) {
  UiContext& ui = *app.ui;
  const double labelWidth = kSheetsLabelWidth * ui.scale;
  const DocumentData& doc = *app.document;
  const SheetStock stock = sheetStockAt(doc, sheet);
  // Item 0 means that the sheet has no datum of its own, so the enum value is shifted by one: an
  // origin of value 2 is shown as item 3, "Top Right". The texts must keep the order of Origin,
  // because setSheetDatumCommand turns the item back with item - 1.
  int32_t origin = stock.hasOrigin ? int32_t(stock.origin) + 1 : 0;
  const std::vector<std::string> origins{"Job's (" + originText(doc.defaultStock.origin) + ")", "Bottom Left",
                                         "Bottom Right", "Top Right", "Top Left", "Center"};
  if (comboRow(ui, "XY datum", origin, origins, labelWidth)) setSheetDatumCommand(app, sheet, origin);
  // The same shift by one as for the datum; the texts after the first follow the order of ZZero.
  int32_t zZero = stock.hasZZero ? int32_t(stock.zZero) + 1 : 0;
  const std::vector<std::string> zZeros{"Job's (" + zZeroText(doc.defaultStock.zZero) + ")", "Material Surface",
                                        "Machine Bed"};
  if (comboRow(ui, "Z zero", zZero, zZeros, labelWidth)) setSheetZZeroCommand(app, sheet, zZero);
}

void selectionButtons(AppContext& app, int32_t sheet) {
  UiContext& ui = *app.ui;
  // The target must differ from the active sheet and something must be selected. The flag is also
  // tested after the drawing, so the commands do not depend on how a disabled button reports a
  // click.
  const bool disabled = sheet == app.document->activeSheet || !anySelected(*app.document);
  RowScope row(ui, rowHeight(ui), {-1, -1});
  bool move = false, copy = false;
  {
    DisabledScope scope(ui, disabled);
    move = button(ui, "Move selection here");
    copy = button(ui, "Copy selection here");
  }
  if (disabled) return;
  if (move) selectionToSheet(app, sheet, false);
  else if (copy) selectionToSheet(app, sheet, true);
}

// The sheet must exist: its name is indexed here without a test, which drawSheetsPanel makes
// beforehand.
void sheetProperties(AppContext& app, int32_t sheet) {
  UiContext& ui = *app.ui;
  {
    RowScope row(ui, rowHeight(ui), {kSheetsLabelWidth * ui.scale, -1});
    label(ui, "Rename");
    textInput(ui, widgetId(ui, "sheetname"), app.document->sheets[size_t(sheet)], nextRect(ui, rowHeight(ui), 0), "",
              false, false, "", false);
  }
  materialRows(app, sheet);
  sizeRows(app, sheet);
  datumRows(app, sheet);
  selectionButtons(app, sheet);
}

}  // namespace

// Both lists get one entry per sheet, zero included, so sheetList can index them with any valid
// sheet number.
SheetCounts countBySheet(const DocumentData& doc) {
  SheetCounts counts;
  const size_t n = doc.sheets.size();
  counts.vectors.assign(n, 0);
  counts.toolpaths.assign(n, 0);
  for (const DocObject& o : doc.objects)
    if (o->sheet >= 0 && size_t(o->sheet) < n) ++counts.vectors[size_t(o->sheet)];
  for (const Toolpath& tp : doc.toolpaths)
    if (tp->sheet >= 0 && size_t(tp->sheet) < n) ++counts.toolpaths[size_t(tp->sheet)];
  return counts;
}

// Once the sheet holds anything, the vectors are named even when there are none, while toolpaths
// appear just when there are some.
std::string sheetRowText(const std::string& name, int64_t vectors, int64_t toolpaths) {
  if (vectors == 0 && toolpaths == 0) return name;
  std::string text = name + "  (" + countText(vectors, "vector", "vectors");
  if (toolpaths > 0) text += ", " + countText(toolpaths, "toolpath", "toolpaths");
  return text + ")";
}

void drawSheetsPanel(AppContext& app) {
  if (!app.ui || !app.document) return;
  if (!sectionHeader(app, "Sheets", "sheets", Icon::sheet, true)) return;
  UiContext& ui = *app.ui;
  DocumentData& doc = *app.document;
  // The Layers sections have buttons of the same names.
  IdScope scope(ui, "sheets");
  // A reference into the panel state, so a pick in the list, or a command that sets the field, is
  // seen by the code further down in the same frame.
  int32_t& picked = panelsOf(app).sheetsPanelSheet;
  // The stored pick can be out of range, for instance after sheets have gone; the active sheet
  // then takes its place.
  if (picked < 0 || size_t(picked) >= doc.sheets.size()) picked = doc.activeSheet;
  sheetList(app, picked);
  sheetButtons(app, picked);
  // Tested again because the buttons above may have changed the list of sheets in this frame.
  if (sheetExists(app, picked)) sheetProperties(app, picked);
  paragraph(ui,
            "Every sheet has its own vectors and toolpaths. It is cut from the job's material, with the job's size, "
            "thickness, XY datum and Z zero, unless it has its own. Double-click a sheet to edit it.",
            TextTone::muted);
  addSpace(ui, 4 * ui.scale);
}

void addSheetCommand(AppContext& app) {
  if (!app.document) return;
  const int32_t added = addSheet(*app.document, "");
  switchSheet(app, added);
  // The new sheet becomes both the active and the picked one, so its properties show at once.
  panelsOf(app).sheetsPanelSheet = added;
}

void deleteSheetCommand(AppContext& app, int32_t sheet) {
  // Repeats the conditions of the button, so the command also holds to them when called from
  // elsewhere.
  if (!sheetExists(app, sheet) || sheet == 0 || app.document->sheets.size() < 2) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Delete sheet");
  // The step is pushed before anything is removed, and deleteSheet receives it. Renumbering comes
  // after the deletion, as the sheets behind the deleted one have moved down: with sheet 1 of 0 to
  // 3 gone, the former 2 and 3 are 1 and 2.
  deleteSheet(doc, sheet, sheetsTopStep(doc));
  renumberSheetsAfterDelete(app, sheet);
  // The old pick would now name the following sheet or lie past the end. The current toolpath is
  // reset as well, since it may have belonged to the deleted sheet.
  panelsOf(app).sheetsPanelSheet = doc.activeSheet;
  actionsOf(app).currentToolpathId = 0;
  markVectorsChanged(app);
}

void setSheetMaterialCommand(AppContext& app, int32_t sheet, int32_t item) {
  const std::vector<Material> library = listedMaterials(app);
  // An item equal to the library's size is valid, because item 0 is the job's: four materials give
  // items 0 to 4.
  if (!sheetExists(app, sheet) || item < 0 || size_t(item) > library.size()) return;
  pushDocUndo(*app.document, "Sheet material");
  SheetStock stock = sheetStockAt(*app.document, sheet);
  stock.material = item == 0 ? std::string() : library[size_t(item) - 1]->name;
  stock.skin.clear();
  storeSheetStock(app, sheet, stock, false);
  markVectorsChanged(app);
}

void setSheetLookCommand(AppContext& app, int32_t sheet, int32_t look) {
  const std::vector<std::string> looks = materialSkinNames();
  // The index is checked before it is cast to MaterialSkin, and before an undo step is pushed, so
  // a rejected call leaves no empty step.
  if (!sheetExists(app, sheet) || look < 0 || size_t(look) >= looks.size()) return;
  pushDocUndo(*app.document, "Sheet look");
  SheetStock stock = sheetStockAt(*app.document, sheet);
  stock.skin = materialSkinName(MaterialSkin(look));
  storeSheetStock(app, sheet, stock, false);
}

void setSheetThicknessCommand(AppContext& app, int32_t sheet, double thickness) {
  if (!sheetExists(app, sheet) || !std::isfinite(thickness)) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Sheet thickness");
  SheetStock stock = sheetStockAt(doc, sheet);
  // A value equal to the job's is stored as "the job's", so later changes of the job reach the sheet.
  stock.thickness = std::fabs(thickness - doc.defaultStock.thickness) <= 1e-9 ? 0 : thickness;
  // Kept from before the store, so that the model is marked as changed just when the store altered
  // the job's own thickness.
  const double jobThickness = doc.job.thickness;
  storeSheetStock(app, sheet, stock, true);
  if (!(doc.job.thickness == jobThickness)) markModelChanged(app);
  markVectorsChanged(app);
}

void setSheetSizeCommand(AppContext& app, int32_t sheet, double width, double height) {
  if (!sheetExists(app, sheet) || !std::isfinite(width) || !std::isfinite(height)) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Sheet size");
  SheetStock stock = sheetStockAt(doc, sheet);
  // A stored 0 means the job's value, and width and height switch together. With a job of 600 x
  // 400, entering 600 x 400 stores 0 and 0, while 600 x 300 stores both numbers, so the width no
  // longer follows the job either.
  const bool jobs = std::fabs(width - doc.defaultStock.width) <= 1e-9 && std::fabs(height - doc.defaultStock.height) <= 1e-9;
  stock.width = jobs ? 0 : width;
  stock.height = jobs ? 0 : height;
  applySheetStock(app, sheet, stock, false, true);
}

void setSheetDatumCommand(AppContext& app, int32_t sheet, int32_t item) {
  if (!sheetExists(app, sheet) || item < 0 || item > 5) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Sheet datum");
  // The shift is the difference between the sheet's job with the old and with the new origin, so
  // the old one has to be read before the override changes.
  const Job before = sheetJob(doc, sheet);
  Job after = before;
  after.origin = item == 0 ? doc.defaultStock.origin : Origin(item - 1);
  SheetStock stock = sheetStockAt(doc, sheet);
  // hasOrigin decides whether the sheet has its own datum; for item 0 the job's origin is still
  // filled in, but it does not count as an override.
  stock.hasOrigin = item != 0;
  stock.origin = after.origin;
  const Vec2 shift = originShift(before, after);
  // Runs after the undo step was pushed and before the new datum is stored.
  shiftSheetContents(app, {sheet}, shift.x, shift.y, false);
  applySheetStock(app, sheet, stock, false, true);
}

void setSheetZZeroCommand(AppContext& app, int32_t sheet, int32_t item) {
  if (!sheetExists(app, sheet) || item < 0 || item > 2) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, "Sheet Z zero");
  SheetStock stock = sheetStockAt(doc, sheet);
  stock.hasZZero = item != 0;
  stock.zZero = item == 0 ? doc.defaultStock.zZero : ZZero(item - 1);
  // A new Z zero can move the material top in machine Z, so the toolpaths have to follow; width
  // and height stay, so the relief needs no sync.
  applySheetStock(app, sheet, stock, true, false);
}

}  // namespace mirsel
