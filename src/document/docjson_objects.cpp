// JSON of the job, layers, paths, text settings and design objects.
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/jsontree.h"
#include "codecs/bitmap.h"
#include "document/docjson.h"

namespace mirsel {

namespace {

// Turns the job, layers, paths, text settings and design objects into JSON trees and back, with a
// writer and a reader for each type. The readers nest as the data does: an object reads its text
// or paths, a text reads its curve, and a path reads its points. Enum values travel as words
// through the tables here, and a word that is not in its table becomes a default. Damaged
// structure, such as a point with one number or a vertex without its position, throws instead and
// abandons the object being read.
constexpr std::string_view kUnits[] = {"mm", "inches"};
// A text's position in its table is the numeric value of its enumerator, in both directions: "Top
// Right" at index 2 stands for the Origin whose value is 2. Reordering a table or its enum alone
// would change the meaning of stored files, and rewording a text would make existing files fall
// back to the default.
constexpr std::string_view kOrigins[] = {"Bottom Left", "Bottom Right", "Top Right", "Top Left", "Center"};
constexpr std::string_view kZZeros[] = {"Material Surface", "Machine Bed"};
constexpr std::string_view kResolutions[] = {"Standard", "High", "Very High", "Low"};
constexpr std::string_view kAligns[] = {"Left", "Center", "Right"};
constexpr std::string_view kObjKinds[] = {"path", "text", "group", "bitmap"};

template <typename E, size_t N>
std::string enumText(const std::string_view (&texts)[N], E v) {
  const auto i = static_cast<size_t>(v);
  // A negative value becomes a huge size_t in the cast, so this one comparison covers both ends of
  // the range. The empty result matches no table entry, so reading it back gives the default.
  return i < N ? std::string(texts[i]) : std::string();
}

// The index of the text, or def when none matches exactly.
template <typename E, size_t N>
E enumFromText(const std::string_view (&texts)[N], const std::string& text, E def) {
  for (size_t i = 0; i < N; ++i)
    if (texts[i] == text) return static_cast<E>(i);
  return def;
}

// Returns a reference to the member rather than a copy, so the tree must outlive its use.
const Json& required(const Json& node, std::string_view key) {
  const Json* v = jsonGet(node, key);
  if (!v) throw KeyError("key not found: \"" + std::string(key) + "\"");
  return *v;
}

Json vec2Json(Vec2 p) {
  return Json::array({p.x, p.y});
}

Json colorJson(const std::array<float, 3>& c) {
  // Colours are held as 32-bit floats and written as their exact 64-bit values.
  return Json::array({static_cast<double>(c[0]), static_cast<double>(c[1]), static_cast<double>(c[2])});
}

std::array<float, 3> colorFromJson(const Json& v) {
  // Elements after the third are ignored.
  if (!v.is_array() || v.size() < 3) throw ValueError("a colour needs three numbers");
  return {colorComponent(jsonAsNumber(v[0])), colorComponent(jsonAsNumber(v[1])),
          colorComponent(jsonAsNumber(v[2]))};
}

DocObject objectFromJsonAt(const Json& node, int depth) {
  if (!node.is_object()) throw ValueError("a design object is not a JSON object");
  // The top object has depth 0 and each group level adds 1, so depth kMaxGroupDepth is still read
  // and one level deeper throws. This bounds the recursion, which a deeply nested file could
  // otherwise drive until the stack runs out.
  if (depth > kMaxGroupDepth) throw FileFormatError("the file is damaged");
  auto obj = std::make_shared<DocObjectData>();
  DocObjectData& o = *obj;
  o.id = jsonInt(node, "id");
  o.layer = jsonInt(node, "layer");
  o.side = jsonInt(node, "side");
  o.sheet = jsonInt(node, "sheet");
  o.name = jsonString(node, "name");
  // The presence of the "avoid" object is itself the flag; there is no separate boolean in the
  // file.
  if (const Json* avoid = jsonObject(node, "avoid")) {
    o.avoid = true;
    o.clearance = jsonNumber(*avoid, "clearance");
    o.passOver = jsonBool(*avoid, "passOver");
  }
  // An unknown kind is treated as a path, so it still needs a "path" member and throws KeyError
  // without one.
  o.kind = enumFromText(kObjKinds, jsonString(node, "kind"), ObjKind::path);
  switch (o.kind) {
    case ObjKind::path:
      o.path = pathFromJson(required(node, "path"));
      break;
    case ObjKind::text:
      o.text = textFromJson(required(node, "text"));
      // The text's paths are stored beside its settings and loaded as they are; nothing here
      // rebuilds them from the text.
      if (const Json* paths = jsonArray(node, "paths"))
        for (const Json& p : *paths) o.paths.push_back(pathFromJson(p));
      break;
    case ObjKind::group:
      if (const Json* children = jsonArray(node, "children"))
        for (const Json& c : *children) o.children.push_back(objectFromJsonAt(c, depth + 1));
      break;
    case ObjKind::bitmap:
      if (const Json* b = jsonGet(node, "bitmap")) o.bitmap = bitmapFromJson(*b);
      if (const Json* v = jsonGet(node, "origin")) o.bitmapOrigin = vec2FromJson(*v);
      if (const Json* v = jsonGet(node, "size")) o.bitmapSize = vec2FromJson(*v);
      break;
  }
  return obj;
}

}  // namespace

// Converting a double beyond float's range is undefined in C++, so such values become infinities
// first: 1e39 gives +infinity. NaN fails both comparisons and passes through the cast as NaN.
float colorComponent(double v) {
  constexpr double kMax = std::numeric_limits<float>::max();
  if (v > kMax) return std::numeric_limits<float>::infinity();
  if (v < -kMax) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

std::string unitsText(Units v) {
  return enumText(kUnits, v);
}
std::string originText(Origin v) {
  return enumText(kOrigins, v);
}
std::string zZeroText(ZZero v) {
  return enumText(kZZeros, v);
}
std::string resolutionText(Resolution v) {
  return enumText(kResolutions, v);
}
std::string textAlignText(TextAlign v) {
  return enumText(kAligns, v);
}
std::string objKindText(ObjKind v) {
  return enumText(kObjKinds, v);
}

Vec2 vec2FromJson(const Json& node) {
  if (!node.is_array() || node.size() < 2) throw ValueError("a point needs two numbers");
  return {jsonAsNumber(node[0]), jsonAsNumber(node[1])};
}

Json jobToJson(const Job& j) {
  Json o = Json::object();
  o["name"] = j.name;
  o["units"] = unitsText(j.units);
  o["width"] = j.width;
  o["height"] = j.height;
  o["thickness"] = j.thickness;
  o["origin"] = originText(j.origin);
  o["zZero"] = zZeroText(j.zZero);
  o["resolution"] = resolutionText(j.resolution);
  o["modelingPlane"] = j.modelingPlane;
  o["notes"] = j.notes;
  o["doubleSided"] = j.doubleSided;
  o["flipHorizontal"] = j.flipHorizontal;
  o["material"] = j.material;
  o["skin"] = j.skin;
  return o;
}

Job jobFromJson(const Json& node) {
  // Name, width, height and thickness keep the initJob values when their keys are absent; the
  // remaining fields are overwritten whether or not the file has them.
  Job j = initJob();
  j.name = jsonString(node, "name", j.name);
  j.units = enumFromText(kUnits, jsonString(node, "units", "mm"), Units::mm);
  j.width = jsonNumber(node, "width", j.width);
  j.height = jsonNumber(node, "height", j.height);
  j.thickness = jsonNumber(node, "thickness", j.thickness);
  j.origin = enumFromText(kOrigins, jsonString(node, "origin"), Origin::bottomLeft);
  j.zZero = enumFromText(kZZeros, jsonString(node, "zZero"), ZZero::materialSurface);
  j.resolution =
      enumFromText(kResolutions, jsonString(node, "resolution"), Resolution::standard);
  j.modelingPlane = jsonNumber(node, "modelingPlane");
  j.notes = jsonString(node, "notes");
  j.doubleSided = jsonBool(node, "doubleSided");
  j.flipHorizontal = jsonBool(node, "flipHorizontal");
  j.material = jsonString(node, "material");
  j.skin = jsonString(node, "skin");
  return j;
}

Json layerToJson(const LayerData& l) {
  Json o = Json::object();
  o["id"] = l.id;
  o["name"] = l.name;
  o["visible"] = l.visible;
  o["locked"] = l.locked;
  o["color"] = colorJson(l.color);
  return o;
}

Layer layerFromJson(const Json& node) {
  if (!node.is_object()) throw ValueError("a layer is not a JSON object");
  auto l = std::make_shared<LayerData>();
  l->id = jsonInt(node, "id");
  l->name = jsonString(node, "name");
  l->visible = jsonBool(node, "visible", true);
  l->locked = jsonBool(node, "locked");
  // Without a "color" member the layer keeps the colour LayerData starts with, while a malformed
  // one throws.
  if (const Json* c = jsonGet(node, "color")) l->color = colorFromJson(*c);
  return l;
}

Json pathToJson(const Path& path) {
  Json o = Json::object();
  o["closed"] = path.closed;
  Json verts = Json::array();
  for (const PathVertex& v : path.verts) {
    Json e = Json::object();
    e["p"] = vec2Json(v.p);
    // The segment kind is not written by name: "b" marks an arc, "c1" with "c2" a bezier, and
    // neither key any other kind. pathFromJson relies on exactly these keys.
    if (v.kind == SegmentKind::arc) {
      e["b"] = v.bulge;
    } else if (v.kind == SegmentKind::bezier) {
      e["c1"] = vec2Json(v.c1);
      e["c2"] = vec2Json(v.c2);
    }
    verts.push_back(std::move(e));
  }
  o["v"] = std::move(verts);
  return o;
}

Path pathFromJson(const Json& node) {
  Path path;
  path.closed = jsonBool(node, "closed");
  if (const Json* verts = jsonArray(node, "v")) {
    path.verts.reserve(verts->size());
    for (const Json& e : *verts) {
      PathVertex v;
      v.p = vec2FromJson(required(e, "p"));
      // "b" is tested first, so a vertex with both "b" and "c1" becomes an arc. A "c1" without
      // "c2" throws, and a lone "c2" is ignored.
      if (const Json* b = jsonGet(e, "b")) {
        v.kind = SegmentKind::arc;
        v.bulge = jsonAsNumber(*b);
      } else if (const Json* c1 = jsonGet(e, "c1")) {
        v.kind = SegmentKind::bezier;
        v.c1 = vec2FromJson(*c1);
        v.c2 = vec2FromJson(required(e, "c2"));
      }
      path.verts.push_back(v);
    }
  }
  return path;
}

Json textToJson(const TextProps& t) {
  Json o = Json::object();
  o["text"] = t.text;
  o["fontFamily"] = t.fontFamily;
  o["fontPath"] = t.fontPath;
  o["bold"] = t.bold;
  o["italic"] = t.italic;
  o["weld"] = t.weld;
  o["size"] = t.size;
  o["align"] = textAlignText(t.align);
  o["charSpacing"] = t.charSpacing;
  o["lineSpacing"] = t.lineSpacing;
  o["anchor"] = vec2Json(t.anchor);
  o["rotation"] = t.rotation;
  // Curve data is saved only while the text is on a curve; otherwise the curve and its offset are
  // left out of the file.
  if (t.onCurve) {
    o["onCurve"] = true;
    o["curve"] = pathToJson(t.curve);
    o["curveOffset"] = t.curveOffset;
    if (t.hasCurvePos) o["curvePos"] = t.curvePos;
  }
  return o;
}

TextProps textFromJson(const Json& node) {
  TextProps t;
  t.text = jsonString(node, "text");
  t.fontFamily = jsonString(node, "fontFamily");
  t.fontPath = jsonString(node, "fontPath");
  t.weld = jsonBool(node, "weld");
  t.bold = jsonBool(node, "bold");
  t.italic = jsonBool(node, "italic");
  t.size = jsonNumber(node, "size");
  t.align = enumFromText(kAligns, jsonString(node, "align"), TextAlign::left);
  t.charSpacing = jsonNumber(node, "charSpacing", 100);
  t.lineSpacing = jsonNumber(node, "lineSpacing", 100);
  if (const Json* a = jsonGet(node, "anchor")) t.anchor = vec2FromJson(*a);
  t.rotation = jsonNumber(node, "rotation");
  t.onCurve = jsonBool(node, "onCurve");
  if (t.onCurve)
    if (const Json* c = jsonGet(node, "curve")) t.curve = pathFromJson(*c);
  t.curveOffset = jsonNumber(node, "curveOffset");
  // Presence is checked separately because 0 is a possible position: a stored 0 sets hasCurvePos,
  // a missing key leaves it alone.
  if (t.onCurve && jsonHas(node, "curvePos")) {
    t.curvePos = jsonNumber(node, "curvePos");
    t.hasCurvePos = true;
  }
  return t;
}

Json objectToJson(const DocObjectData& obj) {
  Json o = Json::object();
  o["id"] = obj.id;
  o["kind"] = objKindText(obj.kind);
  o["name"] = obj.name;
  o["layer"] = obj.layer;
  // Side and sheet are written only when nonzero, so an object with both at 0 carries neither key.
  if (obj.side != 0) o["side"] = obj.side;
  if (obj.sheet != 0) o["sheet"] = obj.sheet;
  if (obj.avoid) {
    Json a = Json::object();
    a["clearance"] = obj.clearance;
    a["passOver"] = obj.passOver;
    o["avoid"] = std::move(a);
  }
  switch (obj.kind) {
    case ObjKind::text: {
      o["text"] = textToJson(obj.text);
      Json paths = Json::array();
      for (const Path& p : obj.paths) paths.push_back(pathToJson(p));
      o["paths"] = std::move(paths);
      break;
    }
    case ObjKind::group: {
      Json children = Json::array();
      for (const DocObject& c : obj.children)
        if (c) children.push_back(objectToJson(*c));
      o["children"] = std::move(children);
      break;
    }
    case ObjKind::bitmap:
      // The picture may be absent, in which case its origin and size are still written.
      if (obj.bitmap) o["bitmap"] = bitmapToJson(*obj.bitmap);
      o["origin"] = vec2Json(obj.bitmapOrigin);
      o["size"] = vec2Json(obj.bitmapSize);
      break;
    // Handles paths and also a kind outside the enum. Such a kind is written as an empty text,
    // which the reader takes as a path, so the "path" member it then requires is there.
    default:
      o["path"] = pathToJson(obj.path);
      break;
  }
  return o;
}

DocObject objectFromJson(const Json& node) {
  return objectFromJsonAt(node, 0);
}

}  // namespace mirsel
