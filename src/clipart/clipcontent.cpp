/*
 * Loads a library item's content on first use and puts it into the job. loadClipContent reads the
 * file by its kind; vector objects are centred on the origin and turned into preview rings,
 * pictures get a thumbnail, and component clips keep their JSON. addClipToJob makes sure of that
 * content, settles the target point and then chooses by the item's kind: vectors are copied into
 * the document, pictures go to the image import, and components and models to the import form. The
 * loaded item serves as a master that adding does not change.
 */
#include "clipart/clipcontent.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "actions/fileimport.h"
#include "actions/importpreview.h"
#include "actions/opforms.h"
#include "base/fileio.h"
#include "base/jsontree.h"
#include "base/text.h"
#include "codecs/imageload.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "document/objects.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "panels/importmodelform.h"
#include "state/appcontext.h"
#include "state/filekinds.h"
#include "state/placement.h"
#include "state/viewhelpers.h"

namespace mirsel {

namespace {

// The content of a ".mirselclip": vector objects, or a component's JSON and stored preview.
void loadClipFileContent(ClipItem& item) {
  MirselFile file = readMirselFile(item.path, "clip");
  Json json = parseMirselJson(file.json);
  checkClip(json);
  // Every kind other than "component" is read as vectors, and without strict a missing object list
  // gives an empty clip instead of an error.
  if (jsonString(json, "kind") != "component") {
    item.objects = clipObjectsOf(json, false);
    return;
  }
  // Without this entry the item loads with a null component, which addClipToJob reports when the
  // clip is added.
  if (const Json* c = jsonGet(json, "component")) item.component = std::make_shared<const Json>(*c);
  item.png = std::move(file.firstBlob);
}

// Moves the objects so that the centre of their common box is the origin; the box afterwards.
Bounds centreObjects(std::vector<DocObject>& objects) {
  Bounds b = objectsBounds(objects);
  // An empty box has no centre to move, so the objects stay where they are.
  if (isEmpty(b)) return b;
  // A box from 10 to 30 across has its centre at 20, so it moves by -20 and then runs from -10 to
  // 10.
  const Affine2 m = translation(-(b.minX + b.maxX) / 2, -(b.minY + b.maxY) / 2);
  for (DocObject& o : objects) transformObject(*o, m);
  return objectsBounds(objects);
}

void loadContentByExtension(ClipItem& item) {
  const FileKind kind = fileKindOf(item.path);
  if (kind == FileKind::image) {
    Image image = loadImage(item.path);
    if (Image thumb = squareThumbnail(image, kClipThumbSize)) item.png = encodePng(thumb, true);
    // For pictures the size is in pixels; for vectors it is set further down from the box, in the
    // drawing's own units.
    item.size[0] = image->width;
    item.size[1] = image->height;
  } else if (kind == FileKind::vectors || kind == FileKind::lightBurn) {
    item.objects = readVectorClipFile(item.path, item.name);
  } else if (kind == FileKind::clip) {
    loadClipFileContent(item);
  }
  // Pictures and component clips end here, with no box and no rings.
  if (item.objects.empty()) return;
  item.bounds = centreObjects(item.objects);
  if (isEmpty(item.bounds)) return;
  item.size[0] = item.bounds.maxX - item.bounds.minX;
  item.size[1] = item.bounds.maxY - item.bounds.minY;
  item.rings = previewRings(clipObjectPaths(item.objects), item.bounds);
}

// The component clip or mesh goes to the 3D import form, which lets the user size and place it.
bool openClipInImportForm(AppContext& app, const ClipItem& item, Vec2 point, bool atPoint) {
  closeForm(app);
  removeImportPreview(app);
  // The stored width is handed on as a starting size, or 0 when the item has none.
  chooseImportModelFile(app, item.path, point, atPoint, item.size[0] > 0 ? item.size[0] : 0);
  app.formKind = FormKind::importMesh;
  showPanel(app, 1);
  setStatus(app, "Choose the size and machining sides, then Import " + item.name);
  return true;
}

bool addClipVectors(AppContext& app, const ClipItem& item, Vec2 point) {
  if (item.objects.empty()) {
    setStatus(app, "The clip has no vectors");
    return false;
  }
  // The objects are centred on the origin, so moving them by the point puts the clip's centre on
  // it.
  const Affine2 move = translation(point.x, point.y);
  std::vector<DocObject> copies;
  for (const DocObject& o : item.objects) {
    // Works on copies so that the library item can be added again. The ids of the copy and of its
    // direct children are cleared, so that they do not carry the library's ids into the document.
    DocObject c = cloneObject(*o);
    c->id = 0;
    for (DocObject& child : c->children) child->id = 0;
    transformObject(*c, move);
    copies.push_back(std::move(c));
  }
  DocObject added;
  // A single object goes in as it is, while several become one group, so the document always
  // receives one object, named after the clip.
  if (copies.size() == 1) {
    added = copies.front();
  } else {
    added = std::make_shared<DocObjectData>();
    added->kind = ObjKind::group;
    added->children = std::move(copies);
  }
  added->name = item.name;
  addObjects(app, {added}, "Add clipart", true);
  showPanel(app, 0);
  const Job& job = app.document->job;
  setStatus(app, "Added " + item.name + " (" + formatJobLength(job, item.size[0], 1) + " x " +
                     formatJobLength(job, item.size[1], 1) + ")");
  return true;
}

}  // namespace

std::vector<DocObject> readVectorClipFile(const std::string& path, const std::string& defaultName) {
  const FileKind kind = fileKindOf(path);
  if (kind != FileKind::vectors && kind != FileKind::lightBurn) return {};
  return vectorsFromFile(lowerExtension(path), readFileBytes(path), defaultName);
}

std::vector<DocObject> clipObjectsOf(const Json& clip, bool strict) {
  std::vector<DocObject> out;
  const Json* objects = jsonGet(clip, "objects");
  // With strict unset, a clip without a usable list counts as holding nothing.
  if (!objects || !objects->is_array()) {
    if (strict) throw FileFormatError("the clip's \"objects\" is not a list");
    return out;
  }
  for (const Json& node : *objects) out.push_back(objectFromJson(node));
  return out;
}

std::vector<Path> clipObjectPaths(const std::vector<DocObject>& objects) {
  std::vector<Path> paths;
  for (const DocObject& o : objects) {
    if (!o) continue;
    std::vector<Path> p = objectPaths(*o);
    paths.insert(paths.end(), std::make_move_iterator(p.begin()), std::make_move_iterator(p.end()));
  }
  return paths;
}

void loadClipContent(ClipItem& item) {
  if (item.loaded || item.broken) return;
  // Set before the attempt, so a file that fails is not read again for this item.
  item.loaded = true;
  try {
    loadContentByExtension(item);
  } catch (...) {
    // Content filled in before the failure stays in the item, so callers must test broken before
    // using it.
    item.broken = true;
    item.error = loadErrorText(std::current_exception());
  }
}

Image squareThumbnail(const Image& image, int n) {
  if (!image || image->width <= 0 || image->height <= 0 || n <= 0) return nullptr;
  Image out = newImage(n, n, 4);
  const int ch = image->channels;
  // Source pixels per thumbnail pixel, taken from the longer side so that the whole picture fits.
  // A 320 x 160 image with n = 160 gives e = 2, rowOff = (160 - 80) / 2 = 40 and colOff = 0, so it
  // fills rows 40 to 119.
  const double e = static_cast<double>(std::max(image->width, image->height)) / n;
  const double rowOff = (n - image->height / e) / 2;
  const double colOff = (n - image->width / e) / 2;
  for (int i = 0; i < n; ++i) {
    const double sy = std::trunc((i - rowOff) * e);
    // Rows and columns outside the picture are skipped and keep what newImage put there.
    if (sy < 0 || sy >= image->height) continue;
    for (int j = 0; j < n; ++j) {
      const double sx = std::trunc((j - colOff) * e);
      if (sx < 0 || sx >= image->width) continue;
      const uint8_t* s =
          &image->data[(static_cast<size_t>(sy) * static_cast<size_t>(image->width) + static_cast<size_t>(sx)) * ch];
      uint8_t* d = &out->data[(static_cast<size_t>(i) * n + j) * 4];
      // One and two channels are grey, without and with alpha, and spread over red, green and
      // blue. Images without alpha become opaque.
      switch (ch) {
        case 1: d[0] = d[1] = d[2] = s[0]; d[3] = 255; break;
        case 2: d[0] = d[1] = d[2] = s[0]; d[3] = s[1]; break;
        case 3: d[0] = s[0]; d[1] = s[1]; d[2] = s[2]; d[3] = 255; break;
        default: std::copy(s, s + 4, d); break;
      }
    }
  }
  return out;
}

std::vector<Polyline> previewRings(const std::vector<Path>& paths, const Bounds& bounds) {
  std::vector<Polyline> rings;
  if (isEmpty(bounds) || paths.empty()) return rings;
  // The small minimum keeps the divisions below from dividing by zero when the drawing is a single
  // point.
  const double w = std::max(bounds.maxX - bounds.minX, 1e-9), h = std::max(bounds.maxY - bounds.minY, 1e-9);
  // One scale serves both axes to keep the aspect, and the shorter side is padded equally. A 40 x
  // 20 box gives s = 40 and oy = 10, so y runs from 10 / 40 = 0.25 to 30 / 40 = 0.75.
  const double s = std::max(w, h), ox = (s - w) / 2, oy = (s - h) / 2;
  size_t total = 0;
  for (const Path& path : paths) {
    // The step is a share of the longer side and not a fixed length, so it follows the size of the
    // drawing.
    Polyline ring = flattenPath(path, s / 200);
    if (ring.size() < 2) continue;
    for (Vec2& p : ring) p = {(p.x - bounds.minX + ox) / s, (p.y - bounds.minY + oy) / s};
    // The first point is repeated so that drawing the ring as an open line still closes it.
    if (path.closed) ring.push_back(ring.front());
    total += ring.size();
    rings.push_back(std::move(ring));
    // Tested after the ring is kept, so no ring is cut in the middle and the total may pass the
    // cap by the last one.
    if (total > kClipRingPointCap) break;
  }
  return rings;
}

bool addClipToJob(AppContext& app, ClipItem& item, double x, double y, bool atPoint) {
  // Must run before the tests below, as broken, component and objects are only filled in by
  // loading.
  loadClipContent(item);
  if (item.broken) {
    reportFileError(app, "Can't add clip", item.path, item.error.empty() ? "it could not be read" : item.error);
    return false;
  }
  if (!app.document) return false;
  Vec2 point{x, y};
  if (!atPoint) {
    // Without a given point the clip goes to the middle of the stock.
    const Bounds stock = stockRect(app.document->job);
    point = {(stock.minX + stock.maxX) / 2, (stock.minY + stock.maxY) / 2};
  }
  switch (item.kind) {
    case ClipKind::component:
      if (!item.component) {
        setStatus(app, "The clip has no component");
        return false;
      }
      return openClipInImportForm(app, item, point, atPoint);
    case ClipKind::model:
      return openClipInImportForm(app, item, point, atPoint);
    case ClipKind::bitmap:
      return importImageFile(app, item.path, point.x, point.y, atPoint);
    case ClipKind::vectors:
      return addClipVectors(app, item, point);
  }
  return false;
}

}  // namespace mirsel
