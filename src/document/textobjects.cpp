// Text objects.
#include "document/textobjects.h"

#include <algorithm>

#include "document/objects.h"
#include "document/textpaths.h"
#include "fonts/registry.h"
#include "geometry/boolean.h"
#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {

std::string textFontRef(const TextProps& props) {
  return textFontRef(props, fontRegistry());
}

// The result can still be empty, when the default font lookup finds nothing either; callers have
// to check for that.
std::string textFontRef(const TextProps& props, FontRegistry& reg) {
  if (!props.fontPath.empty() && fontFileExists(props.fontPath)) return props.fontPath;
  std::string ref = findFontFile(reg, props.fontFamily, props.bold, props.italic);
  return ref.empty() ? defaultFontFile(reg) : ref;
}

void buildTextPaths(DocObjectData& object) {
  buildTextPaths(object, fontRegistry());
}

void buildTextPaths(DocObjectData& object, FontRegistry& fonts) {
  if (object.kind != ObjKind::text) return;
  const std::string ref = textFontRef(object.text, fonts);
  // The resolved reference is stored even when it is empty. Once stored, a file that still exists
  // is taken first on the next build, ahead of the family.
  object.text.fontPath = ref;
  // With no font at all the object keeps the outlines it already had.
  if (ref.empty()) return;
  FontPtr font = fontForFile(fonts, ref);
  std::vector<Path> paths = layoutTextPaths(object.text, font.get());
  // Stored before welding, so the early returns below leave the plain glyph outlines in place.
  object.paths = paths;
  if (!object.text.weld || paths.size() <= 1) return;
  const Polygons rings = unionPaths(paths, 0.02);
  const Polygons united = unionPolygons(rings, FillRule::nonZero, 10000);
  if (united.empty()) return;
  std::vector<Path> welded;
  // The union works on point rings, so welded outlines consist of straight segments. A ring of one
  // or two points encloses nothing and is left out.
  for (const Polyline& ring : united)
    if (ring.size() > 2) welded.push_back(pathFromPoints(ring, true));
  object.paths = std::move(welded);
}

DocObject newTextObject(const std::string& text, double size, double anchorX, double anchorY,
                        const std::string& fontFamily, bool bold, bool italic, TextAlign align) {
  auto obj = std::make_shared<DocObjectData>();
  obj->kind = ObjKind::text;
  obj->name = "Text";
  TextProps& t = obj->text;
  t.text = text;
  t.fontFamily = fontFamily;
  t.bold = bold;
  t.italic = italic;
  t.size = size;
  t.align = align;
  t.anchor = {anchorX, anchorY};
  // Both spacings are percentages, so 100 keeps the font's own advance and line distance. They
  // must be set before buildTextPaths, which reads them.
  t.charSpacing = 100;
  t.lineSpacing = 100;
  buildTextPaths(*obj);
  return obj;
}

// An empty result means nothing is missing. The family is tried before the stored file, the
// reverse of textFontRef, and its name is preferred in the answer.
std::string missingFontName(const TextProps& props) {
  if (!props.fontFamily.empty()) {
    ensureFontsScanned(fontRegistry());
    if (hasFontFamily(fontRegistry(), props.fontFamily)) return "";
  }
  if (!props.fontPath.empty() && fontFileExists(props.fontPath)) return "";
  if (!props.fontFamily.empty()) return props.fontFamily;
  if (props.fontPath.empty()) return "";
  std::string path = props.fontPath;
  // Backslashes are turned into slashes so that a Windows path splits on other platforms too;
  // "fonts\Sign.Bold.ttf" gives "Sign.Bold", as only the last extension is cut.
  std::replace(path.begin(), path.end(), '\\', '/');
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

namespace {

// Walks into groups at any depth and keeps each name once, in the order first met.
void collectMissing(const std::vector<DocObject>& objects, std::vector<std::string>& out) {
  for (const DocObject& o : objects) {
    if (o->kind == ObjKind::group) {
      collectMissing(o->children, out);
    } else if (o->kind == ObjKind::text) {
      const std::string name = missingFontName(o->text);
      if (!name.empty() && std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
    }
  }
}

}  // namespace

std::vector<std::string> missingFonts(const std::vector<DocObject>& objects) {
  std::vector<std::string> out;
  collectMissing(objects, out);
  return out;
}

// Makes one object per stored path, so an "o" becomes two, its outer edge and its hole. The paths
// are copied as they stand, without a rebuild.
std::vector<DocObject> textOutlineObjects(const DocObjectData& object) {
  std::vector<DocObject> out;
  for (const Path& p : object.paths) {
    auto obj = std::make_shared<DocObjectData>();
    obj->kind = ObjKind::path;
    obj->name = "Text outline";
    obj->layer = object.layer;
    obj->path = p;
    out.push_back(std::move(obj));
  }
  return out;
}

TextCurveFrame textCurveFrame(const TextProps& props) {
  if (!props.onCurve || props.curve.verts.size() < 2) return {};
  const Polyline polyline = flattenPath(props.curve, 0.02);
  if (polyline.size() < 2) return {};
  const double length = polylineLength(polyline, props.curve.closed);
  const CurvePoint at = curvePointAt(polyline, length, props.curve.closed, textCurvePos(props));
  // The offset runs along the left normal (-y, x) of the direction: heading (1, 0) with an offset
  // of 5 moves the point 5 up. curvedTextPaths shifts its glyphs the same way, and the two must
  // agree.
  return {true,
          {at.point.x - at.dir.y * props.curveOffset, at.point.y + at.dir.x * props.curveOffset},
          at.dir};
}

}  // namespace mirsel
