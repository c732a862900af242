#include "importexport/svgimport.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "base/fileio.h"
#include "base/text.h"
#include "geometry/path.h"
#include "geometry/polyline.h"
#include "geometry/vec.h"
#include "importexport/svgpath.h"
#include "importexport/svgvalues.h"
#include "importexport/xml.h"

namespace mirsel {
namespace {

// How far, in millimetres, an imported curve may stray from the drawing's exact one.
constexpr double kSvgImportTolerance = 0.01;

// What an element hands down to its children; each child works on its own copy.
struct SvgWalkState {
  Affine2 transform;  // the element's user units to the root's
  std::string name;
  std::string fill;
  std::string stroke;
};

bool isSkippedTag(std::string_view tag) {
  static constexpr std::string_view kSkipped[] = {
      "namedview", "marker",   "use",   "text",   "desc",          "lineargradient", "clippath",
      "metadata",  "mask",     "script", "symbol", "filter",       "style",          "foreignobject",
      "image",     "defs",     "radialgradient", "pattern", "title"};
  return std::find(std::begin(kSkipped), std::end(kSkipped), tag) != std::end(kSkipped);
}

bool isShapeTag(std::string_view tag) {
  return tag == "path" || tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" ||
         tag == "polyline" || tag == "polygon";
}

// The walk over the element tree, collecting items in root user units (y down). The reader drops
// elements past its depth cap, so the recursion here is bounded by it.
class SvgWalker {
 public:
  // toMmStretch: how much the map from root user units to millimetres stretches a length, which
  // sets how finely curves are cut so that they keep within the import's tolerance on the page.
  SvgWalker(const XmlDocument& doc, double toMmStretch) : doc_(doc), rootTolerance_(kSvgImportTolerance / toMmStretch) {}

  void walk(int32_t id, const SvgWalkState& parent, int depth) {
    const XmlNode& el = doc_.nodes[static_cast<size_t>(id)];
    if (el.kind != xkElement) return;
    std::string tag = localTagName(el.name);
    if (isSkippedTag(tag)) {
      // References are not imported, but the user is told how many were left out.
      if (tag == "use" && lowerText(styleValue(el, "display")) != "none") ++skippedUse;
      return;
    }
    if (lowerText(styleValue(el, "display")) == "none") return;
    SvgWalkState state = parent;
    std::string_view transform = xmlAttr(el, "transform");
    if (!transform.empty()) state.transform = mulAffine(state.transform, parseTransform(transform));
    inheritPaint(el, "fill", state.fill);
    inheritPaint(el, "stroke", state.stroke);
    if (tag == "g" || tag == "a") {
      std::string_view name = xmlAttr(el, "inkscape:label");
      if (name.empty()) name = xmlAttr(el, "id");
      if (!name.empty()) state.name = std::string(name);
    } else if (tag == "svg" && depth > 0) {
      // A nested svg is placed at its x and y; its own size and viewBox are not applied.
      state.transform = mulAffine(state.transform, translation(lengthAttr(el, "x", 0), lengthAttr(el, "y", 0)));
    } else if (isShapeTag(tag)) {
      return addShape(el, tag, state);
    }
    for (int32_t c = el.firstChild; c >= 0; c = doc_.nodes[static_cast<size_t>(c)].nextSibling)
      walk(c, state, depth + 1);
  }

  std::vector<SvgItem> items;
  int32_t skippedUse = 0;

 private:
  static void inheritPaint(const XmlNode& el, std::string_view property, std::string& into) {
    std::string value = styleValue(el, property);
    if (!value.empty() && lowerText(value) != "inherit") into = std::move(value);
  }

  void addShape(const XmlNode& el, std::string_view tag, const SvgWalkState& state) {
    std::string visibility = lowerText(styleValue(el, "visibility"));
    if (visibility == "hidden" || visibility == "collapse") return;
    std::string fill = state.fill.empty() ? "black" : state.fill;
    std::string stroke = state.stroke.empty() ? "none" : state.stroke;
    bool filled = lowerText(fill) != "none";
    bool stroked = lowerText(stroke) != "none";
    int32_t color = stroked ? parseColor(stroke) : filled ? parseColor(fill) : 0;
    const double userTolerance = rootTolerance_ / affineStretch(state.transform);
    for (Path& p : shapePaths(el, tag, userTolerance)) {
      if (p.verts.size() < 2) continue;
      items.push_back({transformPath(p, state.transform, rootTolerance_), state.name, filled, stroked, color});
    }
  }

  const XmlDocument& doc_;
  double rootTolerance_;
};

bool pathIsFinite(const Path& path) {
  for (const PathVertex& v : path.verts)
    if (!std::isfinite(v.p.x) || !std::isfinite(v.p.y) || !std::isfinite(v.bulge) || !std::isfinite(v.c1.x) ||
        !std::isfinite(v.c1.y) || !std::isfinite(v.c2.x) || !std::isfinite(v.c2.y))
      return false;
  return true;
}

// The drawing's size and the transform from root user units to millimetres (still y down).
struct Placement {
  double widthMm = 0;
  double heightMm = 0;
  Affine2 toMm;
};

Placement placeDrawing(const XmlNode& root, const std::vector<SvgItem>& items) {
  LengthMm w, h;
  std::vector<double> vb;
  std::string align;
  if (localTagName(root.name) == "svg") {
    w = parseLengthMm(xmlAttr(root, "width"));
    h = parseLengthMm(xmlAttr(root, "height"));
    // A length that overflows (1e308in) is no size at all.
    if (!std::isfinite(w.mm)) w = LengthMm{};
    if (!std::isfinite(h.mm)) h = LengthMm{};
    vb = parseNumberList(xmlAttr(root, "viewBox"));
    align = lowerText(trimSpace(xmlAttr(root, "preserveAspectRatio")));
  }
  Placement out;
  if (vb.size() >= 4 && vb[2] > 0 && vb[3] > 0) {
    double vbx = vb[0], vby = vb[1], vbw = vb[2], vbh = vb[3];
    if (w.known && h.known) {
      out.widthMm = w.mm, out.heightMm = h.mm;
    } else if (w.known) {
      out.widthMm = w.mm, out.heightMm = w.mm * vbh / vbw;
    } else if (h.known) {
      out.widthMm = h.mm * vbw / vbh, out.heightMm = h.mm;
    } else {
      out.widthMm = vbw * kSvgMmPerUnit, out.heightMm = vbh * kSvgMmPerUnit;
    }
    double sx = out.widthMm / vbw, sy = out.heightMm / vbh;
    Affine2 origin = translation(-vbx, -vby);
    if (align == "none") {
      out.toMm = mulAffine(scaling(sx, sy), origin);
    } else {
      double s = align.find("slice") != std::string::npos ? std::max(sx, sy) : std::min(sx, sy);
      double ax = align.find("xmin") != std::string::npos ? 0 : align.find("xmax") != std::string::npos ? 1 : 0.5;
      double ay = align.find("ymin") != std::string::npos ? 0 : align.find("ymax") != std::string::npos ? 1 : 0.5;
      out.toMm = mulAffine(translation((out.widthMm - vbw * s) * ax, (out.heightMm - vbh * s) * ay),
                           mulAffine(scaling(s, s), origin));
    }
    return out;
  }
  out.toMm = scaling(kSvgMmPerUnit, kSvgMmPerUnit);
  if (!w.known || !h.known) {
    // A side without a length is measured from the origin to the far edge of the shapes.
    Bounds all = emptyBounds();
    for (const SvgItem& it : items) {
      Bounds b = pathBounds(it.path);
      if (isEmpty(b)) continue;
      extend(all, {b.minX, b.minY});
      extend(all, {b.maxX, b.maxY});
    }
    bool any = !isEmpty(all);
    if (!w.known) out.widthMm = any ? std::max(all.maxX, 0.0) * kSvgMmPerUnit : 0;
    if (!h.known) out.heightMm = any ? std::max(all.maxY, 0.0) * kSvgMmPerUnit : 0;
  }
  if (w.known) out.widthMm = w.mm;
  if (h.known) out.heightMm = h.mm;
  return out;
}

// Fills read as it goes, so that what was learnt of the text stays when the walk runs out of memory.
void importDocument(std::string_view contents, SvgRead& read) {
  if (contents.substr(0, 3) == "\xEF\xBB\xBF") contents.remove_prefix(3);
  XmlDocument doc = parseXml(contents, "svg");
  if (!doc.errors.empty()) read.firstFault = doc.errors.front();
  if (doc.root < 0) return;
  const XmlNode& root = doc.nodes[static_cast<size_t>(doc.root)];
  read.svgRoot = localTagName(root.name) == "svg";
  SvgImport& result = read.drawing;
  // The map to millimetres does not depend on the shapes, only the size of a page without one does.
  SvgWalker walker(doc, affineStretch(placeDrawing(root, {}).toMm));
  walker.walk(doc.root, SvgWalkState{identityAffine(), {}, {}, {}}, 0);
  Placement place = placeDrawing(root, walker.items);
  if (!std::isfinite(place.widthMm)) place.widthMm = 0;
  if (!std::isfinite(place.heightMm)) place.heightMm = 0;
  // Millimetres with y up: the document's top edge at its height, its bottom edge at 0.
  Affine2 flip{1, 0, 0, -1, 0, place.heightMm};
  Affine2 toDesign = mulAffine(flip, place.toMm);
  for (SvgItem& it : walker.items) {
    it.path = transformPath(it.path, toDesign, kSvgImportTolerance);
    // A coordinate that overflowed to infinity, or became no number, cannot be drawn or written:
    // the contour is left out and counted.
    if (!pathIsFinite(it.path)) {
      ++result.nonFinite;
      continue;
    }
    result.items.push_back(std::move(it));
  }
  result.skippedUse = walker.skippedUse;
  result.widthMm = place.widthMm;
  result.heightMm = place.heightMm;
}

}  // namespace

SvgImport importSvg(std::string_view contents) { return std::move(readSvgText(contents).drawing); }

SvgRead readSvgText(std::string_view contents) {
  SvgRead read;
  try {
    importDocument(contents, read);
  } catch (const std::bad_alloc&) {
    // A drawing too large to hold imports as nothing rather than ending the program.
    read.drawing = {};
  }
  return read;
}

SvgImport importSvgFile(const std::string& path) { return importSvg(readFileBytes(path)); }

std::string svgImportNote(const SvgImport& im) {
  std::string note;
  auto add = [&](const std::string& part) { note += (note.empty() ? "" : "; ") + part; };
  if (im.nonFinite == 1) add("1 contour with coordinates too large to hold was not imported");
  if (im.nonFinite > 1)
    add(std::to_string(im.nonFinite) + " contours with coordinates too large to hold were not imported");
  if (im.skippedUse == 1) add("1 <use> reference to another element was not imported");
  if (im.skippedUse > 1) add(std::to_string(im.skippedUse) + " <use> references to other elements were not imported");
  return note;
}

}  // namespace mirsel
