/*
 * Gathers the document, the models of both sides, the machine heights and the preview pictures for
 * a project file, and reads such a file back into a ProjectLoad. Saving goes through a snapshot
 * that has its own objects and layers but refers to the live toolpaths for their moves. The active
 * model is copied into its side's slot before the models are written. Loading touches no
 * application state: it returns either a complete result or just the path and an error text.
 */
#include "actions/projectfile.h"

#include "base/jsontree.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "actions/actionhooks.h"
#include "actions/actions_internal.h"
#include "actions/actionsstate.h"
#include "actions/failures.h"
#include "actions/importpreview.h"
#include "actions/projectsave.h"
#include "actions/projectsave_internal.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "document/objects.h"
#include "document/previews.h"
#include "document/textobjects.h"
#include "document/toolpathentry.h"
#include "fonts/registry.h"
#include "relief/reliefjson.h"
#include "state/appcontext.h"
#include "state/viewhelpers.h"
#include "tools/material.h"

namespace mirsel {

namespace {

using actions_detail::clampSide;
using actions_detail::fileNamePart;

constexpr int32_t kPreviewSize = 256;
constexpr int32_t kMaxSheetSides = 64;

// The models of both sides as the file keeps them: the active model in its side's slot.
void storeActiveModel(AppContext& app) {
  // The slot may lag behind activeRelief, and the file is written from the slots, so skipping this
  // could save an outdated model. Without an active model the slot is emptied.
  ActionsState& a = actionsOf(app);
  a.sideReliefs[size_t(clampSide(app.document->activeSide))] = a.activeRelief;
}

// Safe and home Z are kept twice, as machine heights and as distances above the material top. With
// the top at 18 and a safe distance of 5, safeZ is 23 and safeAboveTop 5; heightAboveTop prefers
// the second when reading.
Json appHeights(const AppContext& app, const ActionsState& a) {
  const double top = jobStockTopZ(app.document->job);
  Json j = Json::object();
  j["safeZ"] = top + app.safeZ;
  j["homeX"] = app.homeX;
  j["homeY"] = app.homeY;
  j["homeZ"] = top + app.homeZ;
  j["safeAboveTop"] = app.safeZ;
  j["homeAboveTop"] = app.homeZ;
  j["reliefTopGap"] = a.reliefTopGap;
  return j;
}

// Side 1 is the bottom; sheetSections uses this to avoid drawing a bottom picture with no
// toolpaths to show.
bool sheetSideHasToolpaths(const DocumentData& doc, int32_t sheet) {
  return std::any_of(doc.toolpaths.begin(), doc.toolpaths.end(),
                     [&](const Toolpath& tp) { return tp && tp->sheet == sheet && tp->side == 1; });
}

// The previews and names handed to the container: at most 63 further top sides and 64 bottoms
// and names, as the container keeps.
struct SheetSections {
  std::vector<std::string> sheets, bottoms, names;
};

SheetSections sheetSections(AppContext& app) {
  const DocumentData& doc = *app.document;
  const int32_t count = int32_t(std::max<size_t>(doc.sheets.size(), 1));
  const int32_t kept = std::min(count, kMaxSheetSides);
  SheetSections s;
  if (count > 1)
    for (int32_t k = 1; k < kept; ++k) s.sheets.push_back(sheetPreviewPng(app, k, 0));
  bool anyBottom = false;
  for (int32_t k = 0; k < kept; ++k) {
    std::string png;
    if (doc.job.doubleSided && sheetSideHasToolpaths(doc, k)) png = sheetPreviewPng(app, k, 1);
    anyBottom = anyBottom || !png.empty();
    // An empty string is added too, so that a position in bottoms matches the sheet number.
    s.bottoms.push_back(std::move(png));
  }
  if (count > 1 || anyBottom) s.names = doc.sheets;
  return s;
}

double appNumber(const Json& app, const char* key, double def) {
  return jsonNumber(app, key, def);
}

// The keys after the document's, in the order the file keeps them.
Json projectTail(AppContext& app) {
  ActionsState& a = actionsOf(app);
  // Before the slots are read below.
  storeActiveModel(app);
  Json j = Json::object();
  // A model import being previewed is not part of the project until the user imports it.
  if (a.sideReliefs[0]) j["relief"] = reliefJsonWithoutPreview(app, *a.sideReliefs[0]);
  if (a.sideReliefs[1]) j["reliefBottom"] = reliefJsonWithoutPreview(app, *a.sideReliefs[1]);
  j["mirselVersion"] = kProjectVersion;
  j["app"] = appHeights(app, a);
  return j;
}

}  // namespace

// Puts the tail's keys into the document's object; a key present in both ends up with the tail's
// value.
Json projectToJson(AppContext& app) {
  Json j = documentToJson(*app.document);
  Json tail = projectTail(app);
  for (auto& [key, value] : tail.items()) j[key] = std::move(value);
  return j;
}

// An autosave leaves out all preview pictures and notes the path of the project it stands for.
ProjectSnapshot takeProjectSnapshot(AppContext& app, bool autosave) {
  ProjectSnapshot s;
  if (!autosave) s.firstPreview = sheetPreviewPng(app, 0, 0);
  s.tail = projectTail(app);
  if (autosave) s.tail["autosaveOf"] = app.document->path;
  if (!autosave) {
    SheetSections sections = sheetSections(app);
    s.sheets = std::move(sections.sheets);
    s.bottoms = std::move(sections.bottoms);
    s.names = std::move(sections.names);
  }
  DocumentData& live = *app.document;
  // The history and the toolpaths stand aside while the rest is copied: the one is not saved, the
  // others' moves are read where they are.
  std::vector<UndoStep> undoSteps = std::move(live.undoStack), redoSteps = std::move(live.redoStack);
  std::vector<Toolpath> toolpaths = std::move(live.toolpaths);
  s.doc = live;
  // Restored right after the copy, since the loop below reads the live toolpaths; s.doc is left
  // with no history and no toolpaths.
  live.undoStack = std::move(undoSteps);
  live.redoStack = std::move(redoSteps);
  live.toolpaths = std::move(toolpaths);
  // Objects and layers change in place as the user works: the snapshot has its own.
  for (DocObject& o : s.doc.objects)
    if (o) o = cloneObject(*o);
  for (Layer& l : s.doc.layers)
    if (l) l = cloneLayer(*l);
  // The three lists run in parallel, one entry per toolpath, and an empty toolpath is left out of
  // all of them so that the positions keep matching.
  for (const Toolpath& tp : live.toolpaths) {
    if (!tp) continue;
    s.toolpathEntries.push_back(toolpathToJsonWithoutMoves(*tp));
    s.moveSources.push_back(tp);
    s.moveSeconds.push_back(tp->time);
  }
  return s;
}

std::string sheetPreviewPng(AppContext& app, int32_t sheet, int32_t side) {
  try {
    ActionsState& a = actionsOf(app);
    side = clampSide(side);
    // The active side is drawn from activeRelief, as its slot may not be up to date yet.
    Relief* model = side == app.document->activeSide ? a.activeRelief.get() : a.sideReliefs[size_t(side)].get();
    const std::array<float, 3> c = skinBaseColor(sheetMaterialKind(app, sheet));
    const Image picture =
        projectPreview(*app.document, model, RasterColor{c[0], c[1], c[2]}, kPreviewSize, true, sheet, side);
    return picture ? encodePng(picture, true) : std::string();
  } catch (...) {
    // A preview is a nicety: the save goes on without it.
    if (!isOrdinaryFailure(std::current_exception())) throw;
    return {};
  }
}

bool saveProject(AppContext& app, const std::string& path) {
  // After the saves asked for before it, so that the file ends with this one's content.
  finishProjectSaves(app);
  bool saved = false;
  // The callback writes to a local variable by reference, so this function must not return before
  // the save has finished.
  if (!startProjectSave(app, path, [&saved](AppContext&, bool ok) { saved = ok; })) return false;
  // Waits for the save just started; only then does saved hold its outcome.
  finishProjectSaves(app);
  return saved;
}

// Uses the distance when the file has it. Otherwise value is taken as a machine height: with the
// top at 18, 23 becomes 5. A value that is not above the top, such as 5, is taken as a distance
// already and returned unchanged.
double heightAboveTop(const Json& app, const char* key, double value, const DocumentData& doc) {
  if (jsonHas(app, key)) return jsonNumber(app, key, value);
  const double top = jobStockTopZ(doc.job);
  return value - top > 0 ? value - top : value;
}

ProjectLoad readProjectFile(const std::string& path) {
  return readProjectFile(path, [](DocObjectData& obj) { buildTextPaths(obj); });
}

TextOutlineBuilder textOutlinesFromSnapshot() {
  FontRegistry& fonts = fontRegistry();
  // The scan comes before the copy, so that the copy includes its results.
  ensureFontsScanned(fonts);
  auto snapshot = std::make_shared<FontRegistry>(fonts);
  // The copy drops its font entries, so the builder shares none of them with the live registry.
  // The captured pointer keeps the copy alive as long as the builder.
  snapshot->fonts.clear();
  return [snapshot](DocObjectData& obj) { buildTextPaths(obj, *snapshot); };
}

ProjectLoad readProjectFile(const std::string& path, const TextOutlineBuilder& buildOutlines) {
  ProjectLoad load;
  load.path = path;
  try {
    Json json = readMirselJson(path, "project");
    load.document = documentFromJson(json);
    load.document->path = path;
    if (const Json* top = jsonGet(json, "relief")) load.topModel = reliefFromJson(*top);
    if (const Json* bottom = jsonGet(json, "reliefBottom")) load.bottomModel = reliefFromJson(*bottom);
    if (const Json* app = jsonObject(json, "app")) {
      load.hasApp = true;
      // First read from the machine height keys, then turned into distances above the top below,
      // which needs the document's job and so must follow documentFromJson.
      load.safeAboveTop = appNumber(*app, "safeZ", 5);
      load.homeX = appNumber(*app, "homeX", 0);
      load.homeY = appNumber(*app, "homeY", 0);
      load.homeAboveTop = appNumber(*app, "homeZ", 20);
      load.reliefTopGap = appNumber(*app, "reliefTopGap", 0);
      load.safeAboveTop = heightAboveTop(*app, "safeAboveTop", load.safeAboveTop, *load.document);
      load.homeAboveTop = heightAboveTop(*app, "homeAboveTop", load.homeAboveTop, *load.document);
    }
    // Texts stored with their outlines keep them; the others are built here, or stay without when
    // the caller passes an empty builder.
    for (const DocObject& obj : load.document->objects)
      if (obj && obj->kind == ObjKind::text && obj->paths.empty() && buildOutlines) buildOutlines(*obj);
    return load;
  } catch (...) {
    // A fresh record, so nothing read before the failure reaches the caller.
    ProjectLoad failed;
    failed.path = path;
    failed.error = loadErrorText(std::current_exception());
    return failed;
  }
}

std::string autosavePath(const AppContext& app) {
  // The process id gives programs running side by side separate files, such as
  // autosave-4120.mirsel, so that none overwrites another's.
  return app.configDir + "/autosave-" + std::to_string(::getpid()) + ".mirsel";
}

void removeAutosave(AppContext& app) {
  std::error_code ec;
  std::filesystem::remove(autosavePath(app), ec);  // gone already, or not ours to remove: no matter
}

}  // namespace mirsel
