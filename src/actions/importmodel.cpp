/*
 * Imports a mesh file as components of the relief, on one side of the stock or split by a slice
 * plane over both. requestImportModel gathers the stock, the relief's grid and the form's settings
 * into a request and posts it to the worker; the importing flag it raises refuses further requests
 * until it is lowered. When a result is committed, buildImportComponents makes the parts and
 * commitImportedModel adds them under one undo step. The name shown for the model is remembered in
 * the actions state between the two halves.
 */
#include "actions/importmodel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <system_error>
#include <utility>

#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/calcrequest.h"
#include "actions/calcworker.h"
#include "actions/failures.h"
#include "actions/importstate.h"
#include "actions/lifecycle.h"
#include "actions/modelimport.h"
#include "actions/modelplanes.h"
#include "actions/modelundo.h"
#include "base/floattext.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "document/mirselfile.h"
#include "document/objects.h"
#include "geometry/vec.h"
#include "relief/componentmesh.h"
#include "relief/mesh.h"
#include "state/appcontext.h"
#include "state/filekinds.h"

namespace mirsel {

namespace {

using actions_detail::clampSide;
using actions_detail::fileNamePart;

const char* boolWord(bool b) { return b ? "true" : "false"; }

// Where the middle of the footprint goes: the asked point, the place the user dragged the preview of
// this file to, or the middle of the stock.
Vec2 importCentre(AppContext& app, const std::string& path, bool preview, double x, double y, bool atPoint) {
  if (atPoint) return {x, y};
  const ModelImportState& st = modelImportOf(app);
  // The dragged place counts for previews of the same file only. A real import goes to the middle
  // of the stock unless its caller passes a point.
  if (preview && st.placed && path == st.placedPath) return st.placedPos;
  const Bounds stock = stockRect(app.document->job);
  // A stock from 0 to 600 and 0 to 400 gives (300, 200).
  return {(stock.minX + stock.maxX) * 0.5, (stock.minY + stock.maxY) * 0.5};
}

// Needs an open document and an active relief, both read without a test. The values are copied, so
// later changes in the form do not alter a request already posted.
ModelImportRequest fillImportRequest(AppContext& app, const std::string& path, bool preview, double x, double y,
                                     bool atPoint) {
  const ModelImportState& st = modelImportOf(app);
  const Job& job = app.document->job;
  const Relief& model = *actionsOf(app).activeRelief;
  ModelImportRequest r;
  r.path = path;
  r.fitWidth = st.importWidth;
  // Four fifths of the shorter job side: a 600 by 400 job gives 320.
  r.defaultWidth = 0.8 * std::min(job.width, job.height);
  r.centre = importCentre(app, path, preview, x, y, atPoint);
  r.reliefOrigin = {model.ox, model.oy};
  r.reliefCell = model.cell;
  r.up = st.importUp;
  r.turns = st.importTurns;
  // The form holds the slice as a percentage: 25 becomes 0.25, and 140 is held at 1.
  r.slice = std::clamp(st.importSlice / 100, 0.0, 1.0);
  r.otherSide = importOnBothSides(app);
  r.flipAxis = job.flipHorizontal ? 1 : 0;
  r.stockRect = stockRect(job);
  r.preview = preview;
  r.key = modelImportKey(app, path);
  return r;
}

// The rasterised part rises above its slice plane over at least one cell. (A model sliced at its
// very bottom still touches the plane from the other side, with nothing above it.)
bool coversACell(const MeshPlacement& p) {
  // An empty mask lets every cell count, while a mask shorter than the heights shuts out the cells
  // past its end. A height of exactly 0 only touches the plane and does not count.
  for (size_t i = 0; i < p.heights.size(); ++i)
    if ((p.mask.empty() || (i < p.mask.size() && p.mask[i] != 0)) && p.heights[i] > 0) return true;
  return false;
}

// A "mesh" component of the part, with the import's parameters and its z offset below the plane.
ComponentPtr meshPart(Relief& model, const MeshPlacement& grid, const std::string& name,
                      const ModelImportResult& result, Json params, UpAxis up, double level) {
  ComponentPtr c =
      addMeshComponent(model, grid, name, result.width, result.position.x, result.position.y, 0, up);
  // The component gets a Json object of its own, so the parts on the two sides do not share
  // parameters.
  c->params = std::make_shared<Json>(std::move(params));
  // The gap between the sheet's plane and the part's highest point: the model then stands on the
  // plane at the level asked.
  c->topGap = level;
  return c;
}

}  // namespace

bool importOnBothSides(AppContext& app) {
  return app.document && app.document->job.doubleSided && !modelImportOf(app).importThisSideOnly;
}

// Joins what decides the outcome of an import into one text: the file, the form's settings, the
// stock, the job's size and flip, and the active side and sheet. A change in one of them gives a
// different key. Without a document the key is empty.
std::string modelImportKey(AppContext& app, const std::string& path) {
  if (!app.document) return {};
  const ModelImportState& st = modelImportOf(app);
  const DocumentData& doc = *app.document;
  const Bounds stock = stockRect(doc.job);
  std::string k = path;
  k += '|' + upAxisName(st.importUp);
  k += '|' + std::to_string(st.importTurns);
  k += '|' + formatFloat(st.importSlice);
  // The word has to be a std::string here: adding a char to a plain character pointer would move
  // the pointer instead of joining text.
  k += '|' + std::string(boolWord(importOnBothSides(app)));
  k += '|' + std::string(boolWord(doc.job.flipHorizontal));
  k += '|' + formatFloat(st.importWidth);
  k += '|' + formatVec2({stock.minX, stock.minY}) + formatVec2({stock.maxX, stock.maxY});
  k += '|' + std::to_string(doc.activeSide);
  k += '|' + std::to_string(doc.activeSheet);
  k += '|' + formatFloat(doc.job.width) + 'x' + formatFloat(doc.job.height);
  // The dragged place is added only for the file it was set for, so a place left from another file
  // does not change this key.
  if (st.placed && path == st.placedPath) k += "|at:" + formatVec2(st.placedPos);
  return k;
}

bool requestImportModel(AppContext& app, const std::string& path, bool preview, double x, double y, bool atPoint) {
  ActionsState& a = actionsOf(app);
  if (!app.document) return false;
  // A refused preview stays silent; only an import the user asked for reports that the program is
  // busy.
  if (a.projectLoading || a.calculating || a.modelImporting) {
    if (!preview) setStatus(app, "Busy; please wait");
    return false;
  }
  // Comes before the request is filled, because the relief's origin and cell size are copied into
  // it.
  syncReliefToStock(app);
  ModelImportRequest request = fillImportRequest(app, path, preview, x, y, atPoint);
  try {
    postModelRequest(std::move(request));
  } catch (const std::system_error& e) {
    // The worker could not start: nothing was posted.
    setStatus(app, std::string("Mesh import failed: ") + e.what());
    return false;
  }
  // Raised only after posting succeeded. Set earlier, it would stay up after a failed start and
  // block later imports.
  a.modelImporting = true;
  a.modelName = fileNamePart(path);
  a.workPending = true;
  return true;
}

bool importModelFile(AppContext& app, const std::string& path, double x, double y, bool atPoint) {
  return requestImportModel(app, path, false, x, y, atPoint);
}

// Makes the part for the active side and, when the model reaches past the slice plane, its twin
// for the other side. The parts stay empty without a document or an active relief.
ImportedParts buildImportComponents(AppContext& app, const ModelImportResult& result, const std::string& name) {
  ImportedParts parts;
  ActionsState& a = actionsOf(app);
  if (!app.document || !a.activeRelief) return parts;
  const ModelImportState& st = modelImportOf(app);
  // In the two gaps below, e is the depth of the slice plane under this side's surface, h the
  // model's height, s the share of it under the plane and t the stock thickness. With e 25, h 30,
  // s 10 and t 40, the upper part is 20 high and starts 25 - 20 = 5 down; seen from the other side
  // the plane lies 15 deep, and the lower part of 10 also starts 5 down.
  const double e = importBaseLevel(app, result.info);
  const double h = result.info.height, s = result.info.sliceDepth, t = app.document->job.thickness;
  Json params = Json::object();
  params["fitWidth"] = result.width;
  params["x"] = result.position.x;
  params["y"] = result.position.y;
  params["up"] = upAxisName(st.importUp);
  params["turn"] = st.importTurns;
  params["slice"] = st.importSlice;
  // Copied before the original is moved into the first part; only this copy gets the mark for the
  // other side.
  Json otherParams = params;
  parts.top = meshPart(*a.activeRelief, result.thisSideGrid, name, result, std::move(params), st.importUp, e - (h - s));
  // Without this test, a slice at the very bottom would add an empty component to the other side.
  if (result.hasOtherSide && coversACell(result.otherSideGrid)) {
    const ReliefPtr otherModel = reliefOfSide(app, 1 - clampSide(app.document->activeSide));
    otherParams["otherSide"] = true;
    parts.other = meshPart(*otherModel, result.otherSideGrid, name, result, std::move(otherParams), st.importUp,
                           t - e - s);
    // One new part number makes the two parts twins across the sides.
    DocumentData& doc = *app.document;
    parts.top->part = parts.other->part = doc.nextPart;
    ++doc.nextPart;
  }
  return parts;
}

void commitImportedModel(AppContext& app, const ComponentPtr& top, const ComponentPtr& other, const std::string& name,
                         int32_t triangles) {
  ActionsState& a = actionsOf(app);
  if (!app.document) return;
  // Taken before the reliefs change. The last argument says whether the other side's relief
  // changes as well.
  pushUndo(app, "Import model", false, false, other != nullptr);
  if (top && a.activeRelief) addComponent(*a.activeRelief, top, true);
  if (other) {
    const ReliefPtr otherModel = reliefOfSide(app, 1 - clampSide(app.document->activeSide));
    addComponent(*otherModel, other, true);
    otherModel->dirty = true;
  }
  markModelChanged(app);
  clearSelection(*app.document);
  // The new part on the active side becomes the only selected component. If there is none, the
  // selection stays empty and the active id is 0.
  a.selectedComponentIds.clear();
  if (top) a.selectedComponentIds.push_back(top->id);
  a.activeComponentId = top ? top->id : 0;
  app.document->modified = true;
  std::string status = "Imported " + name + " (" + std::to_string(triangles) + " triangles)";
  if (other) status += ", the part under the slice plane on the other side";
  setStatus(app, std::move(status));
}

void commitImportResult(AppContext& app, ModelImportResult& result) {
  // The name was stored when the request was posted.
  const std::string name = actionsOf(app).modelName;
  const ImportedParts parts = buildImportComponents(app, result, name);
  commitImportedModel(app, parts.top, parts.other, name, result.info.triangleCount);
}

// Gives the file name, but for a clip the name stored inside it, or else the file name without its
// extension: bird.mirselclip becomes bird unless the clip has a name that is not blank.
std::string modelDisplayName(const std::string& path) {
  const std::string file = fileNamePart(path);
  if (fileKindOf(path) != FileKind::clip) return file;
  // Cuts by length alone and relies on the kind test above: a name shorter than the extension
  // would make the subtraction wrap round.
  std::string name = file.substr(0, file.size() - std::string_view(".mirselclip").size());
  try {
    const Json clip = readMirselJson(path, "clip");
    const Json* given = clip.is_object() ? jsonGet(clip, "name") : nullptr;
    if (given && given->is_string()) {
      // The trimmed text is a view into the parsed clip, so it is copied into the name before the
      // clip goes out of scope.
      const std::string_view stripped = trimSpace(given->get_ref<const std::string&>());
      if (!stripped.empty()) name = std::string(stripped);
    }
  } catch (...) {
    // An unreadable clip is still named after its file; the import reports what is wrong with it.
    if (!isOrdinaryFailure(std::current_exception())) throw;
  }
  return name;
}

}  // namespace mirsel
