/*
 * Brings the text of a LightBurn project into the open document as vectors, layers and laser
 * toolpaths. The project is parsed first; its shapes then become objects, while the import state
 * collects which object belongs to which cut index and where its tabs lie. After the vectors have
 * been added, the cut settings and sub-layers that have objects are turned into operations, sorted
 * into running order and calculated with the first laser in the tool list. That order matters
 * because the operations name their objects by id, which is read from the shared objects only
 * after they were added.
 */
#include "panels/lbjobimport.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/fileimport.h"
#include "base/errors.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "panels/importlayers.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "tools/tool.h"

namespace mirsel {

namespace {

DocObject lbPathObject(const Path& path, const std::string& name, int32_t layer) {
  auto obj = std::make_shared<DocObjectData>();
  // The id is not set here; code that needs it reads it from the shared object after the import
  // has added it.
  obj->kind = ObjKind::path;
  obj->path = path;
  obj->name = name;
  obj->layer = layer;
  return obj;
}

std::string lbModeName(LbCutKind kind) {
  switch (kind) {
    case LbCutKind::cut: return "Line";
    case LbCutKind::scan: return "Fill";
    case LbCutKind::scanCut: return "Fill+Line";
    case LbCutKind::offset: return "Offset Fill";
    // Kinds without a name here are the ones lbMakesOperation refuses, so the empty text never
    // reaches an operation's name.
    default: return "";
  }
}

// Shapes of other kinds are still imported as vectors; they just get no toolpath.
bool lbMakesOperation(LbCutKind kind) {
  return kind == LbCutKind::cut || kind == LbCutKind::scan || kind == LbCutKind::scanCut || kind == LbCutKind::offset;
}

std::string lbSettingName(const LbCutSetting& s) { return s.name.empty() ? lbLayerName(s.index) : s.name; }

// The positions of the shape's tab points on the closed polyline, as fractions of its length.
std::vector<double> lbTabFractions(const Polyline& ring, const std::vector<Vec2>& tabs) {
  // The lower bound keeps the division below defined for a ring whose points all coincide.
  const double length = std::max(polylineLength(ring, true), 1e-9);
  std::vector<double> out;
  out.reserve(tabs.size());
  // Each tab goes to the nearest place on the closed ring: on a square with sides of 10, a tab 15
  // along the outline becomes 15 / 40 = 0.375.
  for (Vec2 t : tabs) out.push_back(projectOntoPolyline(ring, t.x, t.y, true).along / length);
  return out;
}

// The layers and sub-layers that cut or fill, with the objects of their index, in the
// order the laser should run them.
std::vector<LbLayerOp> lbOperationsToMake(const LbImport& project, const LbJobImport& state) {
  std::vector<LbLayerOp> ops;
  for (const LbCutSetting& layer : project.cutSettings) {
    // Gathers the objects by cut index, in the order the shapes were read. A setting without
    // objects is skipped together with its sub-layers.
    std::vector<int32_t> ids;
    for (const auto& [index, obj] : state.objectsByIndex)
      if (index == layer.index) ids.push_back(obj->id);
    if (ids.empty()) continue;
    const std::string layerName = lbSettingName(layer);
    // Sub-layers take the priority, index and objects of their parent, not their own, so sorting
    // keeps them behind it. The kind is tested for each setting by itself: a parent that makes no
    // operation can still have sub-layers that do.
    auto add = [&](const LbCutSetting& setting, int32_t subNumber, std::string name) {
      if (!lbMakesOperation(setting.kind)) return;
      LbLayerOp op;
      op.priority = layer.priority;
      op.cutIndex = layer.index;
      op.subNumber = subNumber;
      op.setting = setting;
      op.setting.name = std::move(name);
      op.objectIds = ids;
      ops.push_back(std::move(op));
    };
    add(layer, 0, layerName);
    for (size_t i = 0; i < layer.subLayers.size(); ++i) {
      // The parent is number 0 and sub-layers count from 1, so the first sub-layer of "Frame", if
      // it fills, is named "Frame Fill" with number 1.
      const LbCutSetting& sub = layer.subLayers[i];
      add(sub, int32_t(i + 1), layerName + " " + lbModeName(sub.kind));
    }
  }
  std::stable_sort(ops.begin(), ops.end(), [](const LbLayerOp& a, const LbLayerOp& b) {
    // Lower priority runs first, whatever the index: priority 0 with index 5 comes before priority
    // 1 with index 0. Within a layer the parent runs before its sub-layers.
    if (a.priority != b.priority) return a.priority < b.priority;
    if (a.cutIndex != b.cutIndex) return a.cutIndex < b.cutIndex;
    return a.subNumber < b.subNumber;
  });
  return ops;
}

// The cutting data: the laser's for the job's material, with what the layer sets in its place.
void lbApplyRates(AppContext& app, Operation& record, const ToolData& laser, const LbCutSetting& s) {
  record.rates = ratesForMaterial(laser, jobMaterial(app));
  bool own = false;
  // For power, speed and interval alike, a value that is not above 0 counts as not set and leaves
  // the laser's own rate in place.
  if (s.maxPower > 0) {
    record.rates.power = s.maxPower;
    own = true;
  }
  if (s.speed > 0) {
    // The file's speed is in mm per minute and has to be converted to the unit in which this tool
    // keeps its feeds.
    record.rates.feedRate = feedFromMmPerMin(s.speed, laser.feedUnits);
    own = true;
  }
  // The line interval matters only where an area is filled, so a plain cut keeps the laser's
  // stepover.
  if (s.kind != LbCutKind::cut && s.interval > 0) {
    record.rates.stepover = s.interval;
    own = true;
  }
  // Marks the rates as the operation's own as soon as one value came from the file.
  record.ratesCustom = own;
}

LaserCutParams lbCutParams(const LbCutSetting& s, const LbOptimize& opt) {
  // Starts from the defaults, and lengths replace them only when they are above 0. Passes, focus
  // offset, tab power and the switches are taken as read, since 0 is a usable value for the offset
  // and the power.
  LaserCutParams p = initLaserCutParams();
  p.passes = s.numPasses;
  p.zOffset = s.zOffset;
  p.wobble = s.wobbleEnable;
  if (s.wobbleStep > 0) p.wobbleStep = s.wobbleStep;
  if (s.wobbleSize > 0) p.wobbleSize = s.wobbleSize;
  p.perforate = s.perforate;
  if (s.perfLen > 0) p.perfCut = s.perfLen;
  if (s.perfSkip > 0) p.perfSkip = s.perfSkip;
  p.tabs = s.tabsEnabled;
  if (s.tabSize > 0) p.tabSize = s.tabSize;
  p.tabCount = std::max(s.tabCount, 1);
  p.tabsBySpacing = s.tabsUseSpacing;
  if (s.tabSpacing > 0) p.tabSpacing = s.tabSpacing;
  // Never below the smallest count: with 4 tabs and no maximum in the file, the maximum is 4 as
  // well.
  p.tabCountMax = std::max(s.tabCountMax, p.tabCount);
  // Not guarded like the lengths, because a tab power of 0 means that the beam is off.
  p.tabPower = s.tabCutPower;
  p.skipInnerTabs = s.skipInnerTabs;
  p.innerFirst = opt.innerToOuter;
  p.shortestTravel = opt.reduceTravel;
  p.allowReverse = opt.allowReverse;
  p.bestStart = opt.optimalEntryPoint;
  p.startAtCorner = opt.chooseCorners;
  p.removeOverlaps = opt.removeOverlaps;
  if (opt.overlapDist > 0) p.overlapDist = opt.overlapDist;
  return p;
}

// Tab points read from the file, and evenly spread tabs on the operation's other closed objects.
void lbManualTabs(AppContext& app, LaserCutParams& p, const LbLayerOp& op, const LbJobImport& state) {
  if (!op.setting.tabsEnabled) return;
  // Finds the fractions recorded for an object by its id; null when the file gave no tab points
  // for it.
  auto recorded = [&](int32_t id) -> const std::vector<double>* {
    for (const auto& [obj, fractions] : state.tabFractions)
      if (obj->id == id) return &fractions;
    return nullptr;
  };
  // When none of the objects has points of its own, the operation keeps the automatic tabs that
  // lbCutParams set up.
  if (std::none_of(op.objectIds.begin(), op.objectIds.end(), [&](int32_t id) { return recorded(id) != nullptr; }))
    return;
  // This switch holds for the whole operation, so from here on the objects without points in the
  // file need positions too, or they would be left without tabs.
  p.manualTabs = true;
  p.tabPositions.clear();
  for (int32_t id : op.objectIds) {
    if (const std::vector<double>* fractions = recorded(id)) {
      for (double t : *fractions) p.tabPositions.push_back({id, t});
      continue;
    }
    const DocObject obj = findObject(*app.document, id);
    // Two points or fewer enclose nothing, so such an object gets no tabs.
    if (!obj || firstPathPoints(*obj).size() <= 2) continue;
    // The half step centres each tab in its share of the outline: 4 tabs lie at 0.125, 0.375,
    // 0.625 and 0.875, none of them on the start point.
    for (int32_t j = 0; j < p.tabCount; ++j) p.tabPositions.push_back({id, (j + 0.5) / p.tabCount});
  }
}

LaserFillParams lbFillParams(const LbCutSetting& s) {
  LaserFillParams p = initLaserFillParams();
  p.angle = normDegrees(s.angle);
  p.bidirectional = s.bidir;
  p.crosshatch = s.crossHatch;
  // A fill with a line around it stays a single operation, with the outline switched on.
  p.outline = s.kind == LbCutKind::scanCut;
  // The other kinds keep the pattern of the defaults.
  if (s.kind == LbCutKind::offset) p.pattern = LaserFillPattern::rings;
  p.passes = s.numPasses;
  p.angleStep = s.angleIncrement;
  p.eachShape = s.scanOpt == "individual";
  p.floodFill = s.floodFill;
  p.rampLength = s.rampLength;
  p.rampOuter = s.rampOuter;
  p.minPower = s.minPower;
  p.zOffset = s.zOffset;
  return p;
}

// What became of the operations, for the status line. Only the first failure's text is kept; the
// others are just counted.
struct LbOperationsMade {
  int32_t toolpaths = 0;
  int32_t failed = 0;
  std::string firstFailure;
};

LbOperationsMade lbMakeOperations(AppContext& app, const std::vector<LbLayerOp>& ops, int32_t laserIndex,
                                  const LbOptimize& opt, const LbJobImport& state, const LbCalculate& calculate) {
  LbOperationsMade made;
  // The index must name an existing tool; the caller makes sure by calling this only when a laser
  // was found.
  const ToolData& laser = *app.tools[size_t(laserIndex)];
  for (const LbLayerOp& op : ops) {
    // Starts as a copy of the form's operation, so whatever is not set below comes from the form,
    // while the form's own operation stays unchanged.
    Operation record = actionsOf(app).operation;
    record.name = op.setting.name;
    record.toolIdx = laserIndex;
    record.clearanceToolIdx = 0;
    lbApplyRates(app, record, laser, op.setting);
    // A beam leaves no stock for a later pass to rest on and follows no model surface: the form's
    // rest and projection switches would only run a stock simulation per layer for nothing.
    record.rest = false;
    record.project = false;
    // New operations: the form may be open on a toolpath, which they must not replace.
    record.editGroup = 0;
    OpKindCode kind = OpKindCode::laserFill;
    if (op.setting.kind == LbCutKind::cut) {
      // Only a plain cut follows the vectors with passes and tabs; the remaining three kinds were
      // let through by lbMakesOperation and are all fills.
      kind = OpKindCode::laserCut;
      record.laserCut = lbCutParams(op.setting, opt);
      lbManualTabs(app, record.laserCut, op, state);
    } else {
      record.laserFill = lbFillParams(op.setting);
    }
    try {
      for (const Toolpath& tp : calculate(app, kind, record, op.objectIds)) {
        // A layer whose output is switched off in the file still gets its toolpaths, but disabled.
        // One operation may return several toolpaths, and each is counted.
        tp->enabled = op.setting.doOutput;
        ++made.toolpaths;
      }
    } catch (const ValueError& e) {
      // The other layers still get their operations; the status line tells what was left out.
      if (made.failed++ == 0) made.firstFailure = e.what();
    }
  }
  return made;
}

// Returns the lowest position of a laser in the tool list, passing over empty entries, or -1 when
// there is none.
int32_t lbFirstLaser(const AppContext& app) {
  for (size_t i = 0; i < app.tools.size(); ++i)
    if (app.tools[i] && app.tools[i]->kind == ToolKind::laser) return int32_t(i);
  return -1;
}

}  // namespace

int32_t layerForCutIndex(int32_t index, LbJobImport& state) {
  // The cache keeps one layer per cut index for the whole import, and its size later gives the
  // number of layers in the status line.
  if (const auto cached = state.layerOfIndex.find(index); cached != state.layerOfIndex.end()) return cached->second;
  DocumentData& doc = *state.app->document;
  const auto setting = state.settingOfIndex.find(index);
  const std::string name = setting == state.settingOfIndex.end() || setting->second.name.empty()
                               ? lbLayerName(index)
                               : setting->second.name;
  Layer layer;
  // A layer that already has the name is used again and keeps its colour; of several with that
  // name the last one is taken.
  for (const Layer& l : doc.layers)
    if (l && l->name == name) layer = l;
  if (!layer) {
    layer = addLayer(doc, name);
    // Indices outside the palette take the colour at its nearest end: index 40 gets the same as
    // 31.
    const uint32_t rgb = lbPalette[size_t(std::clamp(index, 0, 31))];
    // Splits a 0xRRGGBB number into parts from 0 to 1: 0xFF8000 becomes 1, about 0.5 and 0.
    layer->color = {float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f};
  }
  state.layerOfIndex[index] = layer->id;
  return layer->id;
}

std::vector<DocObject> lbShapesToObjects(const std::vector<LbShape>& shapes, LbJobImport& state) {
  std::vector<DocObject> out;
  for (const LbShape& shape : shapes) {
    if (shape.grouped) {
      auto group = std::make_shared<DocObjectData>();
      group->kind = ObjKind::group;
      group->name = shape.name;
      // The nested call also records the children in the import state under their own cut indices.
      group->children = lbShapesToObjects(shape.children, state);
      if (shape.paths.empty()) {
        // A plain group sits on the layer of its first child and is not recorded itself; otherwise
        // its children would be worked on twice. An empty one keeps its default layer.
        if (!group->children.empty()) group->layer = group->children.front()->layer;
      } else {
        group->layer = layerForCutIndex(shape.cutIndex, state);
        for (const Path& p : shape.paths) group->children.push_back(lbPathObject(p, shape.name, group->layer));
        // A grouped shape with paths of its own is recorded as one object, so its operation is
        // given the group's id and not those of the single paths.
        state.objectsByIndex.emplace_back(shape.cutIndex, group);
      }
      out.push_back(std::move(group));
      continue;
    }
    // Tabs belong to the shape, not to a single path: they go to the first path that yields
    // points, and the rest of its paths get none recorded.
    bool tabsPlaced = shape.tabs.empty();
    for (const Path& p : shape.paths) {
      DocObject obj = lbPathObject(p, shape.name, layerForCutIndex(shape.cutIndex, state));
      // The state and the result share the same object, which is how its id can be read later
      // through the state.
      state.objectsByIndex.emplace_back(shape.cutIndex, obj);
      if (!tabsPlaced) {
        const Polyline ring = firstPathPoints(*obj);
        if (!ring.empty()) {
          state.tabFractions.emplace_back(obj, lbTabFractions(ring, shape.tabs));
          tabsPlaced = true;
        }
      }
      out.push_back(std::move(obj));
    }
  }
  return out;
}

bool importLightBurnIntoJob(AppContext& app, const std::string& text, const std::string& name, Vec2 point,
                            bool atPoint) {
  return importLightBurnIntoJob(app, text, name, point, atPoint, calculateImportedOperation);
}

bool importLightBurnIntoJob(AppContext& app, const std::string& text, const std::string& name, Vec2 point,
                            bool atPoint, const LbCalculate& calculate) {
  if (!app.document) return false;
  LbImport project;
  try {
    // Parsing comes before any change to the document, so text that cannot be read leaves it
    // untouched and only sets the status.
    project = importLbrn2(text);
  } catch (const ValueError& e) {
    setStatus(app, std::string("Import failed: ") + e.what());
    return false;
  }
  LbJobImport state;
  state.app = &app;
  for (const LbCutSetting& s : project.cutSettings) state.settingOfIndex[s.index] = s;
  // Taken before the shapes are turned into objects, because that step already adds layers to the
  // document.
  const ImportLayersBefore before = layersBeforeImport(*app.document);
  std::vector<DocObject> objects = lbShapesToObjects(project.shapes, state);
  // Counted before the list is moved away. These are top-level objects, so a group counts as one.
  const size_t count = objects.size();
  // Layers are made only for shapes that yield objects: with none, nothing was made.
  if (!addImportedVectors(app, std::move(objects), name, point.x, point.y, atPoint)) return false;
  // Has to follow the adding of the vectors, so that the new layers join the step recorded for
  // them.
  keepLayersInLastStep(*app.document, before);

  const int32_t laserIndex = lbFirstLaser(app);
  const std::vector<LbLayerOp> ops = lbOperationsToMake(project, state);
  // Stays at zero without a laser; the vectors are imported all the same and the result is still
  // true.
  LbOperationsMade made;
  if (laserIndex >= 0)
    made = lbMakeOperations(app, ops, laserIndex, project.hasUIPrefs ? project.optimize : defaultLbOptimize(), state,
                            calculate);

  std::string status = "Imported " + std::to_string(count) + " vectors on " +
                       std::to_string(state.layerOfIndex.size()) + " layers";
  if (made.toolpaths > 0) status += " and " + std::to_string(made.toolpaths) + " laser toolpaths";
  status += " from " + name;
  // Said only when there were operations to make; a project with nothing to cut or fill needs no
  // laser.
  if (laserIndex < 0 && !ops.empty()) status += " (no laser tool in the Tool Database, so no toolpaths)";
  if (made.failed > 0)
    status += "; " + std::to_string(made.failed) + " laser operation(s) could not be calculated: " + made.firstFailure;
  setStatus(app, std::move(status));
  // Operations that failed do not make the import fail, as the vectors are in the document by
  // then.
  return true;
}

}  // namespace mirsel
