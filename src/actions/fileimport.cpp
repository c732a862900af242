/*
 * Brings outside content into the document along two paths. Vector text goes through the reader
 * for its extension, becomes path and group objects, is moved if need be and is added under one
 * undo step. A picture is only posted to the worker here; its name and target wait in the actions
 * state until placeImportedImage is called with the decoded bitmap. Operations that come with a
 * file are calculated on the spot and stored like finished calculations.
 */
#include "actions/fileimport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "actions/actionsstate.h"
#include "actions/calcbatch.h"
#include "actions/calcworker.h"
#include "actions/finishops.h"
#include "actions/lifecycle.h"
#include "actions/spoilboard.h"
#include "actions/stalecheck.h"
#include "actions/storecalc.h"
#include "base/fileio.h"
#include "base/text.h"
#include "codecs/bitmap.h"
#include "document/objects.h"
#include "document/undo.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "importexport/dxfreader.h"
#include "importexport/lbrn2.h"
#include "importexport/svgimport.h"
#include "importexport/svgpaths.h"
#include "state/appcontext.h"
#include "state/filekinds.h"

namespace mirsel {

namespace {

DocObject pathObject(const Path& path, std::string name) {
  auto obj = std::make_shared<DocObjectData>();
  obj->kind = ObjKind::path;
  obj->path = path;
  obj->name = std::move(name);
  return obj;
}

// Translates the objects so that the union of their bounds is centred on (cx, cy).
void centreOn(std::vector<DocObject>& objects, const Bounds& all, double cx, double cy) {
  // Moves centre to centre: bounds from 0 to 40 have their middle at 20, so a target of 100 shifts
  // them by 80. One shift serves all the objects, which keeps their places relative to each other.
  const Affine2 shift = translation(cx - 0.5 * (all.minX + all.maxX), cy - 0.5 * (all.minY + all.maxY));
  for (DocObject& o : objects) transformObject(*o, shift);
}

// Touching counts as meeting: only a drawing wholly beside the stock is brought onto it.
bool apart(const Bounds& a, const Bounds& b) {
  return a.maxX < b.minX || a.minX > b.maxX || a.maxY < b.minY || a.minY > b.maxY;
}

}  // namespace

std::vector<DocObject> vectorsFromFile(std::string_view extension, std::string_view text,
                                       const std::string& defaultName, std::string* note) {
  // SVG items and DXF shapes give one path object each, named after the item or the layer, or by
  // the default name when that is empty. LightBurn shapes keep their own names and their grouping.
  std::vector<DocObject> out;
  std::string left;
  if (extension == ".lbrn2") {
    const LbImport project = importLbrn2(text);
    out = lightBurnShapesToObjects(project.shapes);
    left = lbImportNote(project);
  } else if (extension == ".svg") {
    const SvgImport drawing = readSvgDrawing(text);
    for (const SvgItem& item : drawing.items)
      out.push_back(pathObject(item.path, item.name.empty() ? defaultName : item.name));
    left = svgImportNote(drawing);
  } else if (extension == ".dxf") {
    const DxfDrawing drawing = readDxfDrawing(text);
    for (const DxfShape& shape : drawing.shapes)
      out.push_back(pathObject(shape.path, shape.layer.empty() ? defaultName : shape.layer));
    left = dxfImportNote(drawing);
  }
  if (note) *note = std::move(left);
  return out;
}

// Calls itself for the children of a grouped shape, so nested groups stay nested; the group's own
// paths follow its children. An ungrouped shape with three paths becomes three objects of the same
// name.
std::vector<DocObject> lightBurnShapesToObjects(const std::vector<LbShape>& shapes) {
  std::vector<DocObject> out;
  for (const LbShape& shape : shapes) {
    if (shape.grouped) {
      auto group = std::make_shared<DocObjectData>();
      group->kind = ObjKind::group;
      group->name = shape.name;
      group->children = lightBurnShapesToObjects(shape.children);
      for (const Path& p : shape.paths) group->children.push_back(pathObject(p, shape.name));
      out.push_back(std::move(group));
    } else {
      for (const Path& p : shape.paths) out.push_back(pathObject(p, shape.name));
    }
  }
  return out;
}

// The document must be open once there are objects to add. An empty list returns before the undo
// step, so a file without vectors leaves no trace in the history.
bool addImportedVectors(AppContext& app, std::vector<DocObject> objects, const std::string& label, double x,
                        double y, bool atPoint, const std::string& note) {
  const std::string leftOut = note.empty() ? "" : "; " + note;
  if (objects.empty()) {
    setStatus(app, "No vectors found in " + label + leftOut);
    return false;
  }
  DocumentData& doc = *app.document;
  const Bounds all = objectsBounds(objects);
  // Objects without bounds have no centre to move and are added where they are. Otherwise a given
  // point wins, and without one a drawing that meets the stock keeps its own coordinates.
  if (!isEmpty(all)) {
    const Bounds stock = stockRect(doc.job);
    if (atPoint)
      centreOn(objects, all, x, y);
    else if (apart(all, stock))
      centreOn(objects, all, 0.5 * (stock.minX + stock.maxX), 0.5 * (stock.minY + stock.maxY));
  }
  pushDocUndo(doc, "Import " + label);
  clearSelection(doc);
  for (DocObject& o : objects) {
    addObject(doc, o);
    o->selected = true;
  }
  markVectorsChanged(app);
  setStatus(app, "Imported " + std::to_string(objects.size()) + " vectors from " + label + leftOut);
  return true;
}

bool importFile(AppContext& app, const std::string& path, double x, double y, bool atPoint) {
  const std::string ext = lowerExtension(path);
  const FileKind kind = fileKindOf(path);
  // Pictures leave here, so true then means that loading has started, not that anything was added.
  if (kind == FileKind::image) return importImageFile(app, path, x, y, atPoint);
  if (kind != FileKind::vectors && kind != FileKind::lightBurn) {
    setStatus(app, "Unsupported file: " + ext);
    return false;
  }
  std::vector<DocObject> objects;
  std::string note;
  try {
    // The default name matters for SVG and DXF only; the LightBurn branch does not use it. All
    // reading is done before the document is touched, so a failed import changes nothing.
    objects = vectorsFromFile(ext, readFileBytes(path), ext == ".svg" ? "SVG" : "DXF", &note);
  } catch (const std::runtime_error& e) {
    // Unreadable files and the readers' own failures; programming faults are not caught here.
    setStatus(app, std::string("Import failed: ") + e.what());
    return false;
  }
  return addImportedVectors(app, std::move(objects), lastPathPart(path), x, y, atPoint, note);
}

bool importImageFile(AppContext& app, const std::string& path, double x, double y, bool atPoint) {
  const std::string name = lastPathPart(path);
  // Tested before the request, so that a missing file is reported at once and does not occupy the
  // picture slot.
  if (!isRegularFile(path)) {
    setStatus(app, "Import failed: " + name + " not found");
    return false;
  }
  return requestImportImage(app, path, {}, name, x, y, atPoint);
}

bool requestImportImage(AppContext& app, const std::string& path, std::string bytes, const std::string& name,
                        double x, double y, bool atPoint) {
  ActionsState& a = actionsOf(app);
  // There is one set of image fields, so a second request would overwrite the name and target of
  // the picture still on its way.
  if (a.imagePending || a.projectLoading) {
    setStatus(app, "Busy; please wait");
    return false;
  }
  // The bytes are moved out here. The flags are set after posting, so that a request that throws
  // does not leave the program waiting for a picture.
  postImageRequest(path, std::move(bytes));
  a.imagePending = true;
  a.imageName = name;
  a.imageX = x;
  a.imageY = y;
  a.imageAtPoint = atPoint;
  a.workPending = true;
  return true;
}

void placeImportedImage(AppContext& app, std::shared_ptr<BitmapData> bitmap, const std::string& name, double x,
                        double y, bool atPoint) {
  // The size test also keeps the divisions below from dividing by zero.
  if (!app.document || !bitmap || bitmap->width <= 0 || bitmap->height <= 0) return;
  DocumentData& doc = *app.document;
  const Bounds stock = stockRect(doc.job);
  const double W = stock.maxX - stock.minX, H = stock.maxY - stock.minY;
  const double iw = bitmap->width, ih = bitmap->height;
  // Fits the width first, then the height if it is still too tall. On a 300 x 200 stock a square
  // picture starts at 240 x 240; 240 exceeds 160, so it becomes 160 x 160.
  double w = 0.8 * W, h = w * ih / iw;
  if (h > 0.8 * H) {
    h = 0.8 * H;
    w = iw * h / ih;
  }
  const Vec2 c = atPoint ? Vec2{x, y} : Vec2{0.5 * (stock.minX + stock.maxX), 0.5 * (stock.minY + stock.maxY)};
  auto obj = std::make_shared<DocObjectData>();
  obj->kind = ObjKind::bitmap;
  obj->name = name;
  obj->bitmap = bitmap;
  // The origin is the corner with the smallest coordinates, hence half the size is taken off the
  // centre.
  obj->bitmapOrigin = {c.x - 0.5 * w, c.y - 0.5 * h};
  obj->bitmapSize = {w, h};
  pushDocUndo(doc, "Import image");
  clearSelection(doc);
  addObject(doc, obj);
  obj->selected = true;
  markVectorsChanged(app);
  setStatus(app, "Imported " + name + " (" + std::to_string(bitmap->width) + " x " +
                     std::to_string(bitmap->height) + " px)");
}

std::vector<std::string> supportedImportFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths)
    if (isImportKind(fileKindOf(p))) out.push_back(p);
  return out;
}

// Returns nothing when no cuts were made, before anything is stored. Otherwise the entry is filled
// in as for a batch calculation, with the stock stamp of the first toolpath, and the spoilboard
// question is asked once the result is stored.
std::vector<Toolpath> calculateImportedOperation(AppContext& app, OpKindCode kind, const Operation& operation,
                                                 const std::vector<int32_t>& sourceIds) {
  std::vector<Toolpath> toolpaths = calculateOperationNow(app, kind, operation, sourceIds);
  if (!anyMadeCuts(toolpaths)) return {};
  CalcBatchEntry entry;
  entry.kind = kind;
  entry.operation = operation;
  entry.stockStamp = toolpaths.front() ? toolpaths.front()->stockStamp : 0;
  storeCalcResult(app, entry, toolpaths);
  askSpoilboardQuestion(app);
  return toolpaths;
}

void addObjects(AppContext& app, const std::vector<DocObject>& objects, const std::string& stepName, bool select) {
  if (objects.empty() || !app.document) return;
  DocumentData& doc = *app.document;
  pushDocUndo(doc, stepName);
  if (select) clearSelection(doc);
  for (const DocObject& o : objects) {
    addObject(doc, o);
    // Without select the existing selection stays, and the new objects are explicitly unselected,
    // whatever flag they came with.
    o->selected = select;
  }
  markVectorsChanged(app);
}

Polyline firstPathPoints(const DocObjectData& obj) {
  // Takes the first path that qualifies, in the order objectPaths gives them; further closed
  // paths, such as holes, are not returned.
  for (const Path& p : objectPaths(obj))
    if (p.closed && p.verts.size() >= 3) return flattenPath(p, 0.05);
  return {};
}

}  // namespace mirsel
