/*
 * Decides which pairs of sheet and side get pages, and collects the toolpaths and components that
 * belong to each pair. For several sheets of a double-sided job, printedSheetSides uses
 * sheetToolpaths to see which sides have work; the label, toolpath and component functions then
 * answer for one pair at a time. An application without a document counts as having one
 * single-sided sheet with nothing on it.
 */
#include "print/sheetsides.h"

#include "actions/importstate.h"
#include "document/sheets.h"
#include "print/printstate.h"
#include "state/appcontext.h"

namespace mirsel {

namespace {

bool doubleSidedJob(const AppContext& app) { return app.document && app.document->job.doubleSided; }

int32_t printedSheetCount(const AppContext& app) {
  return app.document ? std::max<int32_t>(static_cast<int32_t>(app.document->sheets.size()), 1) : 1;
}

const char* sideWord(int32_t side) { return side == 1 ? "bottom" : "top"; }

}  // namespace

bool layerHidden(const DocumentData& doc, int32_t layerId) {
  for (const Layer& layer : doc.layers)
    if (layer && layer->id == layerId) return !layer->visible;
  return false;
}

std::vector<Toolpath> sheetToolpaths(AppContext& app, int32_t sheet, int32_t side) {
  std::vector<Toolpath> out;
  if (!app.document) return out;
  bool twoSides = doubleSidedJob(app);
  for (const Toolpath& tp : app.document->toolpaths) {
    if (!tp || tp->moves.empty() || tp->sheet != sheet) continue;
    if (twoSides && tp->side != side) continue;
    out.push_back(tp);
  }
  return out;
}

std::vector<SheetSide> printedSheetSides(AppContext& app) {
  std::vector<int32_t> sheets;
  int32_t count = printedSheetCount(app);
  int32_t active = app.document ? app.document->activeSheet : 0;
  if (printOf(app).sheetOptions.allSheets && count > 1) {
    for (int32_t s = 0; s < count; ++s) sheets.push_back(s);
  } else {
    sheets.push_back(active);
  }
  std::vector<SheetSide> out;
  for (int32_t sheet : sheets) {
    if (!doubleSidedJob(app)) {
      out.push_back({sheet, 0});
    } else if (sheets.size() == 1) {
      // A single sheet prints the side being worked on, whether or not the other side has
      // toolpaths.
      out.push_back({sheet, app.document->activeSide});
    } else {
      bool top = !sheetToolpaths(app, sheet, 0).empty();
      bool bottom = !sheetToolpaths(app, sheet, 1).empty();
      // A side without toolpaths gets no pages, but a sheet with none at all keeps its top side so
      // that it still appears. Work on the bottom alone gives just side 1.
      if (top || !bottom) out.push_back({sheet, 0});
      if (bottom) out.push_back({sheet, 1});
    }
  }
  return out;
}

std::string sheetSideLabel(AppContext& app, int32_t sheet, int32_t side) {
  bool twoSides = doubleSidedJob(app);
  if (printedSheetCount(app) > 1) {
    std::string name = sheetName(*app.document, sheet);
    if (!twoSides) return name;
    return name.empty() ? sideWord(side) : name + ", " + sideWord(side);
  }
  return twoSides ? sideWord(side) : "";
}

ReliefPtr reliefForSide(AppContext& app, int32_t side) {
  int32_t active = app.document ? app.document->activeSide : 0;
  if (doubleSidedJob(app) && side != active) {
    // When the other side has no model of its own, the active side's model is used instead.
    if (ReliefPtr stored = sideModel(app, side)) return stored;
  }
  return sideModel(app, active);
}

std::vector<ComponentPtr> sheetComponents(AppContext& app, int32_t sheet, int32_t side) {
  std::vector<ComponentPtr> out;
  ReliefPtr relief = reliefForSide(app, side);
  if (!relief || !app.document) return out;
  int32_t count = printedSheetCount(app);
  for (const ComponentPtr& c : relief->components) {
    if (!c || !c->visible || !c->field) continue;
    int32_t number = c->sheet;
    // Component sheet numbers count from 1. Zero, or a number past the last sheet, falls to the
    // active sheet: with 2 sheets and sheet 0 active, number 3 becomes 1.
    if (number == 0 || number > count) number = app.document->activeSheet + 1;
    if (number != sheet + 1) continue;
    if (layerHidden(*app.document, c->layerId)) continue;
    out.push_back(cloneComponent(*c));
  }
  return out;
}

Bounds componentBounds(const Relief& relief, const Component& component) {
  if (!component.field) return {};
  Bounds b;
  // The component's position counts in cells from the relief's origin: origin 10, cell 0.5, cellX
  // 4 and 20 cells of width span 12 to 22.
  b.minX = relief.ox + relief.cell * component.cellX;
  b.minY = relief.oy + relief.cell * component.cellY;
  b.maxX = b.minX + relief.cell * component.field->w;
  b.maxY = b.minY + relief.cell * component.field->h;
  return b;
}

}  // namespace mirsel
