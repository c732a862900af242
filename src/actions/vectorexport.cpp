/*
 * Turns the document's vectors into the text of an SVG, DXF or LightBurn file and writes it.
 * exportVectors gathers the paths, checks the extension and has exportText build the complete text
 * before the file is touched. For LightBurn, lightBurnLayers walks the document layers and
 * layerSettings looks up the laser toolpaths whose source objects lie on each one: the first gives
 * the main setting, later ones become sub-layers. The helpers read app.document without a check,
 * so they need a document to be open.
 */
#include "actions/vectorexport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <numeric>
#include <string_view>

#include "base/fileio.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "importexport/dxfwriter.h"
#include "importexport/svgwriter.h"
#include "operations/laserparams.h"
#include "state/appcontext.h"
#include "tools/tool.h"

namespace mirsel {

namespace {

// Coordinates measured from the stock's lower-left corner, as a drawing program places a page.
Vec2 exportOffset(const AppContext& app) {
  return originOffset(app.document->job);
}

Path movedPath(const Path& path, Vec2 offset) {
  return transformPath(path, translation(offset.x, offset.y));
}

// The file name's extension with its dot, in ASCII lower case; empty without one.
std::string exportFormat(const std::string& path) {
  // Only the last path part is searched, so a dot in a folder name is not taken for an extension:
  // "v1.2/part" has none, while "Plan.SVG" gives ".svg".
  const std::string name = lastPathPart(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : lowerText(std::string_view(name).substr(dot));
}

// A layer's setting before any toolpath speaks for it: one pass of output, every value zero, so
// that the writer gives the layer its own values for an unset laser.
LbCutSetting bareSetting(int32_t index, const std::string& name) {
  LbCutSetting s;
  s.index = index;
  s.name = name;
  s.kind = LbCutKind::cut;
  s.numPasses = 1;
  s.doOutput = true;
  s.bidir = false;
  s.perfLen = s.perfSkip = 0;
  s.tabSize = 0;
  s.tabCount = s.tabCountMax = 0;
  s.tabSpacing = 0;
  return s;
}

Json operationParams(const ToolpathData& tp) {
  // A toolpath's parameters hold the operation's name under "op" and its values under "p"; without
  // the latter the caller gets an empty object, not null.
  const Json* p = tp.params ? jsonGet(*tp.params, "p") : nullptr;
  return p ? *p : Json::object();
}

std::string operationKind(const ToolpathData& tp) {
  return tp.params ? jsonString(*tp.params, "op") : std::string();
}

bool machinesLayer(const DocumentData& doc, const ToolpathData& tp, int32_t layerId) {
  if (!isLaserToolpath(tp) || !tp.params) return false;
  // One source object on the layer is enough. Ids whose object is gone from the document are
  // passed over.
  for (int32_t id : tp.sourceIds)
    if (const DocObject o = findObject(doc, id); o && o->layer == layerId) return true;
  return false;
}

// The object's outline that manual tabs are measured on: its first closed path of at least three
// vertices, flattened as the tab tools flatten it; empty when it has none.
Polyline tabOutline(const DocObjectData& obj) {
  for (const Path& p : objectPaths(obj))
    if (p.closed && p.verts.size() >= 3) return flattenPath(p, 0.05);
  return {};
}

Vec2 pointAlongLoop(const Polyline& loop, double distance) {
  const double length = polylineLength(loop, true);
  // A loop without length has no position to find and would make fmod divide by zero. The loop
  // must hold at least one point.
  if (length <= 1e-12) return loop.front();
  // fmod keeps the sign of the distance, hence the correction: on a loop of 100, a distance of -20
  // becomes 80.
  double s = std::fmod(distance, length);
  if (s < 0) s += length;
  return pointAtLength(loop, s, true).point;
}

Polyline objectTabPoints(const DocObjectData& obj, const std::vector<TabPosition>& positions, Vec2 offset) {
  Polyline points;
  bool any = false;
  // Looks for a matching id first, to spare the flattening for objects without tabs.
  for (const TabPosition& t : positions) any = any || t.id == obj.id;
  if (!any) return points;
  const Polyline loop = tabOutline(obj);
  if (loop.size() < 3) return points;
  const double length = polylineLength(loop, true);
  for (const TabPosition& t : positions) {
    if (t.id != obj.id || !std::isfinite(t.t)) continue;
    // The stored position is a fraction of the loop: 0.25 on a 200 mm outline lies 50 mm from its
    // start. The offset must be the one applied to the paths, or the tabs would lie beside them.
    points.push_back(pointAlongLoop(loop, t.t * length) + offset);
  }
  return points;
}

struct LayerSettings {
  LbCutSetting cut;
  // The index of the toolpath that gave the main setting; the maximum means none did and sorts the
  // layer last.
  int64_t orderKey = std::numeric_limits<int64_t>::max();
  std::vector<TabPosition> tabs;
};

LayerSettings layerSettings(const DocumentData& doc, const LayerData& layer, int32_t index) {
  LayerSettings out;
  out.cut = bareSetting(index, layer.name);
  bool set = false;
  for (size_t i = 0; i < doc.toolpaths.size(); ++i) {
    const ToolpathData& tp = *doc.toolpaths[i];
    if (!machinesLayer(doc, tp, layer.id)) continue;
    // The first Laser Cut with manual positions supplies the tabs, whether it ends up as the main
    // setting or as a sub-layer.
    if (out.tabs.empty() && operationKind(tp) == "lasercut") {
      const LaserCutParams p = laserCutFromJson(operationParams(tp));
      if (p.tabs && p.manualTabs) out.tabs = p.tabPositions;
    }
    if (!set) {
      // A refused toolpath leaves the bare setting untouched for the next candidate. If toolpath 2
      // is a fill and toolpath 5 a cut on this layer, the fill becomes the main setting with key 2
      // and the cut its sub-layer.
      if (laserCutSetting(tp, out.cut)) {
        set = true;
        out.orderKey = int64_t(i);
      }
      continue;
    }
    LbCutSetting sub = bareSetting(index, layer.name);
    if (laserCutSetting(tp, sub)) out.cut.subLayers.push_back(std::move(sub));
  }
  return out;
}

void appendObjectShapes(LbExportLayer& record, const DocObjectData& obj, const std::vector<TabPosition>& tabs,
                        Vec2 offset) {
  const Polyline tabPoints = objectTabPoints(obj, tabs, offset);
  bool carried = false;
  for (const Path& p : objectPaths(obj)) {
    // Picks the same path as tabOutline, on which the positions were measured. The two tests have
    // to stay alike.
    const bool carrier = !carried && p.closed && p.verts.size() >= 3;
    carried = carried || carrier;
    record.paths.push_back(movedPath(p, offset));
    // One entry per path keeps the two lists in step. For an open path, a closed outline and a
    // hole, only the second entry receives the tab points.
    record.tabs.push_back(carrier ? tabPoints : Polyline{});
  }
}

// Cut order: the layers in the order of the toolpaths that set them up, those without a laser
// toolpath last, ties in layer order.
void rankPriorities(std::vector<LbExportLayer>& records, const std::vector<int64_t>& keys) {
  std::vector<size_t> order(records.size());
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  // The records stay where they are and only their priority changes: keys 5, maximum and 2 give
  // priorities 1, 2 and 0. Both vectors must have the same length.
  for (size_t rank = 0; rank < order.size(); ++rank) records[order[rank]].cut.priority = int32_t(rank);
}

std::vector<DocObject> exportedObjects(const DocumentData& doc, bool selectedOnly) {
  if (selectedOnly && anySelected(doc)) return selectedObjects(doc);
  return doc.objects;
}

std::string exportText(AppContext& app, const std::string& extension, const std::vector<DocObject>& objects,
                       const std::vector<Path>& paths) {
  // This format is built from the objects, because it needs their layers and ids; the others use
  // the flat path list.
  if (extension == ".lbrn2") return writeLbrn2(lightBurnLayers(app, objects), lightBurnOptimisation(app));
  if (extension == ".svg") {
    const Vec2 offset = exportOffset(app);
    std::vector<Path> moved;
    moved.reserve(paths.size());
    for (const Path& p : paths) moved.push_back(movedPath(p, offset));
    return svgDocument(moved, app.document->job.width, app.document->job.height);
  }
  // DXF keeps the document's own coordinates, without the stock-corner offset. Reaching this point
  // means ".dxf", as exportVectors lets no fourth extension through.
  return writeDxf(paths, "0");
}

}  // namespace

bool laserCutSetting(const ToolpathData& toolpath, LbCutSetting& s) {
  const std::string op = operationKind(toolpath);
  // Other operations are turned away before the setting is written to.
  if (op != "lasercut" && op != "laserfill") return false;
  const Json params = operationParams(toolpath);
  // Without a tool, power and speed are exported as 0.
  const double power = toolpath.tool ? toolpath.tool->power : 0;
  const double speed = toolpath.tool ? feedRateMmPerMin(*toolpath.tool) : 0;
  if (op == "lasercut") {
    // Parsed before the first assignment, so parameters that raise leave the setting as it was.
    const LaserCutParams p = laserCutFromJson(params);
    s.kind = LbCutKind::cut;
    s.numPasses = p.passes;
    s.maxPower = power;
    s.speed = speed;
    s.zOffset = p.zOffset;
    s.wobbleEnable = p.wobble;
    s.wobbleStep = p.wobbleStep;
    s.wobbleSize = p.wobbleSize;
    s.perforate = p.perforate;
    s.perfLen = p.perfCut;
    s.perfSkip = p.perfSkip;
    s.tabsEnabled = p.tabs;
    s.tabSize = p.tabSize;
    s.tabCount = p.tabCount;
    s.tabCountMax = p.tabCountMax;
    s.tabsUseSpacing = p.tabsBySpacing;
    s.tabSpacing = p.tabSpacing;
    s.tabCutPower = p.tabPower;
    s.skipInnerTabs = p.skipInnerTabs;
  } else {
    const LaserFillParams p = laserFillFromJson(params);
    // The rings pattern wins over the outline flag: rings with an outline still give offset, and
    // only other patterns choose between scanCut and scan.
    s.kind = p.pattern == LaserFillPattern::rings ? LbCutKind::offset : p.outline ? LbCutKind::scanCut : LbCutKind::scan;
    s.maxPower = power;
    s.speed = speed;
    s.zOffset = p.zOffset;
    s.interval = toolpath.tool ? toolpath.tool->stepover : 0;
    s.angle = p.angle;
    s.crossHatch = p.crosshatch;
    s.bidir = p.bidirectional;
    s.numPasses = p.passes;
    s.angleIncrement = p.angleStep;
    s.floodFill = p.floodFill;
    s.scanOpt = p.eachShape ? "individual" : "mergeAll";
    s.rampLength = p.rampLength;
    s.rampOuter = p.rampOuter;
    s.minPower = p.minPower;
  }
  // A disabled toolpath is still exported, with its output switched off.
  s.doOutput = toolpath.enabled;
  return true;
}

LbOptimize lightBurnOptimisation(AppContext& app) {
  LbOptimize o = defaultLbOptimize();
  for (const Toolpath& tp : app.document->toolpaths) {
    if (!isLaserToolpath(*tp) || !tp->params || operationKind(*tp) != "lasercut") continue;
    const LaserCutParams p = laserCutFromJson(operationParams(*tp));
    o.innerToOuter = p.innerFirst;
    o.reduceTravel = p.shortestTravel;
    o.allowReverse = p.allowReverse;
    o.chooseCorners = p.startAtCorner;
    o.optimalEntryPoint = p.bestStart;
    o.removeOverlaps = p.removeOverlaps;
    o.overlapDist = p.overlapDist;
    // The project holds one set of these options, so the first Laser Cut toolpath decides and
    // later ones are not consulted.
    break;
  }
  return o;
}

std::vector<LbExportLayer> lightBurnLayers(AppContext& app, const std::vector<DocObject>& objects) {
  const DocumentData& doc = *app.document;
  const Vec2 offset = exportOffset(app);
  std::vector<LbExportLayer> records;
  std::vector<int64_t> keys;
  for (const Layer& layer : doc.layers) {
    std::vector<DocObject> onLayer;
    bool hasPaths = false;
    for (const DocObject& o : objects)
      if (o->layer == layer->id) {
        onLayer.push_back(o);
        hasPaths = hasPaths || !objectPaths(*o).empty();
      }
    // A layer without paths takes up no record, so it does not count towards the limit.
    if (!hasPaths) continue;
    if (records.size() == kLightBurnMaxLayers) {
      // From the 31st used layer on, only the paths are carried over, and they run under the 30th
      // record's settings.
      LbExportLayer& last = records.back();
      for (const DocObject& o : onLayer)
        for (const Path& p : objectPaths(*o)) last.paths.push_back(movedPath(p, offset));
      continue;
    }
    // The index is the record's own place, so the numbers run on from 0 even where document layers
    // were skipped.
    LayerSettings settings = layerSettings(doc, *layer, int32_t(records.size()));
    LbExportLayer record;
    record.cut = std::move(settings.cut);
    for (const DocObject& o : onLayer) appendObjectShapes(record, *o, settings.tabs, offset);
    records.push_back(std::move(record));
    // Pushed together with the record, so that rankPriorities can match the two by index.
    keys.push_back(settings.orderKey);
  }
  rankPriorities(records, keys);
  return records;
}

bool exportVectors(AppContext& app, const std::string& path, bool selectedOnly) {
  if (!app.document) return false;
  const std::vector<DocObject> objects = exportedObjects(*app.document, selectedOnly);
  std::vector<Path> paths;
  for (const DocObject& o : objects)
    for (Path& p : objectPaths(*o)) paths.push_back(std::move(p));
  // Tested before the extension, so an empty design reports this whatever the file is called.
  if (paths.empty()) {
    setStatus(app, "Nothing to export");
    return false;
  }
  const std::string extension = exportFormat(path);
  if (extension != ".lbrn2" && extension != ".svg" && extension != ".dxf") {
    setStatus(app, "Unsupported export format: " + extension);
    return false;
  }
  try {
    // The whole text first: a writer that fails, or settings that do not read, leave no file.
    const std::string text = exportText(app, extension, objects, paths);
    writeFileReplacing(path, text);
  } catch (const std::exception& e) {
    setStatus(app, std::string("Export failed: ") + e.what());
    return false;
  }
  // Counts paths, not objects: a single text object with several outlines adds several.
  setStatus(app, "Exported " + std::to_string(paths.size()) + " vectors");
  return true;
}

}  // namespace mirsel
