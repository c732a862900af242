// The LightBurn writer. The text is built as one string with the layout LightBurn itself writes:
// four spaces per level, one element per line.
#include "importexport/lbrn2writer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/base64.h"
#include "base/errors.h"
#include "codecs/png.h"
#include "geometry/path.h"
#include "geometry/polyline.h"

namespace mirsel {

namespace {

// Writes layers of paths as LightBurn project text. All coordinates are checked first, so a bad
// point throws before any text or picture is made; then come the thumbnail, the preferences, every
// cut setting and last the shapes that refer to them by index. Small line helpers append to one
// growing string, and numbers go through lbNumber. Curves are stored as handles on the vertices,
// with arcs turned into cubics on the way, in the form buildLbPaths reads back.
std::string escaped(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += ch;
    }
  }
  return out;
}

// The value is written as it stands, so free text such as a name must go through escaped first.
void valueLine(std::string& out, int indent, std::string_view name, std::string_view value) {
  out.append(static_cast<size_t>(indent), ' ');
  out += '<';
  out += name;
  out += " Value=\"";
  out += value;
  out += "\"/>\n";
}

void numberLine(std::string& out, int indent, std::string_view name, double v) {
  valueLine(out, indent, name, lbNumber(v));
}
void intLine(std::string& out, int indent, std::string_view name, int64_t v) {
  valueLine(out, indent, name, std::to_string(v));
}
void flagLine(std::string& out, int indent, std::string_view name, bool v) {
  valueLine(out, indent, name, v ? "1" : "0");
}

// Image and tool are neither scan kinds nor cut, so writeCutSettingLines gives them only the lines
// common to all kinds.
bool isScanKind(LbCutKind k) { return k == LbCutKind::scan || k == LbCutKind::scanCut || k == LbCutKind::offset; }

void requireFinite(Vec2 p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) throw ValueError("LightBurn: a point of the drawing is not a number");
}

void checkLayers(const std::vector<LbExportLayer>& layers) {
  for (const LbExportLayer& layer : layers) {
    for (const Path& path : layer.paths)
      for (const PathVertex& v : path.verts) {
        requireFinite(v.p);
        // Control points are tested only on Bézier segments, where they are written out.
        if (v.kind == SegmentKind::bezier) requireFinite(v.c1), requireFinite(v.c2);
        // The bulge is passed as a coordinate just to raise the same error.
        if (v.kind == SegmentKind::arc && !std::isfinite(v.bulge)) requireFinite({v.bulge, 0});
      }
    for (const Polyline& tabs : layer.tabs)
      for (Vec2 t : tabs) requireFinite(t);
  }
}

std::string thumbnailSource(const std::vector<LbExportLayer>& layers) {
  std::vector<Path> all;
  for (const LbExportLayer& layer : layers) all.insert(all.end(), layer.paths.begin(), layer.paths.end());
  // The picture is embedded in the attribute itself as a base64 PNG, 256 pixels square.
  return base64Encode(encodePng(renderThumbnail(all, 256), true));
}

void appendVertText(std::string& out, const LbVert& v) {
  out += 'V';
  out += lbNumber(v.p.x);
  out += ' ';
  out += lbNumber(v.p.y);
  // No separator is needed, since each letter ends the number before it: a vertex at 10, 20 with
  // its first handle at 1, 2 is V10 20c0x1c0y2.
  if (v.hasC0) out += "c0x" + lbNumber(v.c0.x) + "c0y" + lbNumber(v.c0.y);
  if (v.hasC1) out += "c1x" + lbNumber(v.c1.x) + "c1y" + lbNumber(v.c1.y);
}

// How far, in millimetres, the written cubics of an arc may stray from it.
constexpr double kLbArcTolerance = 0.01;

}  // namespace

std::vector<LbCubic> arcToCubics(Vec2 p0, Vec2 p1, double bulge) {
  const ArcGeom arc = arcFromBulge(p0, p1, bulge);
  // One cubic per quarter turn where that keeps within the tolerance of the circle, more where not.
  const int n = arcCubicPieces(arc.sweep, arc.radius, kLbArcTolerance);
  const double s = arc.sweep / n;
  // The handle length that makes a cubic follow a circular arc of angle s. A quarter turn at
  // radius 1 gives about 0.5523. The sign follows the sweep, so a clockwise arc turns its handles
  // round by itself.
  const double k = 4.0 / 3.0 * std::tan(s / 4) * arc.radius;
  const Vec2 c = arc.center;
  const double r = arc.radius;
  std::vector<LbCubic> out;
  for (int j = 0; j < n; ++j) {
    const double a0 = arc.startAngle + j * s;
    const double a1 = a0 + s;
    const Vec2 start{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    // The last piece ends on p1 itself, not on a computed point, so rounding cannot open a gap to
    // the next segment.
    const Vec2 end = j == n - 1 ? p1 : Vec2{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    // The tangent stands a quarter turn ahead of the radius; the first handle goes forward along
    // it, the second back from the end.
    const double t0 = a0 + std::numbers::pi / 2, t1 = a1 + std::numbers::pi / 2;
    out.push_back({{start.x + k * std::cos(t0), start.y + k * std::sin(t0)},
                   {end.x - k * std::cos(t1), end.y - k * std::sin(t1)},
                   end});
  }
  return out;
}

Image renderThumbnail(const std::vector<Path>& paths, int32_t size) {
  Image img = newImage(size, size, 4);
  // Sets all four channels, so the picture starts white and opaque.
  std::fill(img->data.begin(), img->data.end(), uint8_t{255});
  Bounds box;
  for (const Path& p : paths) {
    const Bounds b = pathBounds(p);
    if (isEmpty(b)) continue;
    extend(box, {b.minX, b.minY});
    extend(box, {b.maxX, b.maxY});
  }
  // With nothing to draw the blank picture is the result.
  if (isEmpty(box)) return img;
  const double sz = size;
  const double w = box.maxX - box.minX, h = box.maxY - box.minY;
  // Leaves 8 percent of the size free, 4 on each side. At 256 pixels, a drawing 100 by 50 gets a
  // scale of 2.3552 and offsets of 10.24 and 69.12. The 1e-6 keeps a drawing without extent from
  // dividing by zero.
  const double scale = (sz - 0.08 * sz) / std::max(std::max(w, h), 1e-6);
  const double ox = (sz - scale * w) / 2, oy = (sz - scale * h) / 2;
  // Image rows run downward while y runs up, so y is flipped: in that example the lowest point
  // lands at 186.88 and the highest at 69.12.
  auto map = [&](Vec2 p) { return Vec2{(p.x - box.minX) * scale + ox, (sz - oy) - (p.y - box.minY) * scale}; };

  std::vector<float> cover(static_cast<size_t>(size) * static_cast<size_t>(size), 0.0f);
  auto drawSegment = [&](Vec2 a, Vec2 b) {
    // Only pixels near the segment are visited. The margin of 2 exceeds the 1.1 pixels that the
    // line reaches, and the clamps keep the indices inside the image.
    const double x0 = std::max(0.0, std::floor(std::min(a.x, b.x) - 2));
    const double x1 = std::min(sz - 1, std::ceil(std::max(a.x, b.x) + 2));
    const double y0 = std::max(0.0, std::floor(std::min(a.y, b.y) - 2));
    const double y1 = std::min(sz - 1, std::ceil(std::max(a.y, b.y) + 2));
    for (double y = y0; y <= y1; ++y)
      for (double x = x0; x <= x1; ++x) {
        // Measured from the pixel's centre: full cover up to 0.1 pixel away, fading to none at
        // 1.1.
        const double c = std::clamp(1.1 - distToSegment(a, b, {x + 0.5, y + 0.5}), 0.0, 1.0);
        float& cell = cover[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
        // The larger cover wins instead of the sum, so joints and crossings do not come out darker
        // than the lines.
        cell = std::max(cell, static_cast<float>(c));
      }
  };
  for (const Path& p : paths) {
    // Half a pixel, expressed in drawing units.
    const Polyline line = flattenPath(p, 0.5 / scale);
    const size_t n = line.size();
    if (n < 2) continue;
    // A closed path has one more segment, from the last point back to the first, which the modulo
    // below supplies.
    const size_t segments = p.closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) drawSegment(map(line[i]), map(line[(i + 1) % n]));
  }
  for (size_t i = 0; i < cover.size(); ++i) {
    const auto v = static_cast<uint8_t>(std::lround((1.0 - cover[i]) * 255));
    // The fourth byte is left alone and stays opaque.
    img->data[i * 4] = img->data[i * 4 + 1] = img->data[i * 4 + 2] = v;
  }
  return img;
}

std::string writeUIPrefs(const LbOptimize& o) {
  std::string out = "    <UIPrefs>\n";
  flagLine(out, 8, "Optimize_ByLayer", o.byLayer);
  flagLine(out, 8, "Optimize_ByGroup", o.byGroup);
  flagLine(out, 8, "Optimize_ByPriority", o.byPriority);
  // A constant, as LbOptimize has no field for it here and readOptimize does not read it.
  valueLine(out, 8, "Optimize_WhichDirection", "0");
  flagLine(out, 8, "Optimize_InnerToOuter", o.innerToOuter);
  flagLine(out, 8, "Optimize_ByDirection", o.byDirection);
  flagLine(out, 8, "Optimize_ReduceTravel", o.reduceTravel);
  flagLine(out, 8, "Optimize_HideBacklash", o.hideBacklash);
  flagLine(out, 8, "Optimize_ReduceDirChanges", o.reduceDirChanges);
  flagLine(out, 8, "Optimize_ChooseCorners", o.chooseCorners);
  flagLine(out, 8, "Optimize_AllowReverse", o.allowReverse);
  flagLine(out, 8, "Optimize_RemoveOverlaps", o.removeOverlaps);
  flagLine(out, 8, "Optimize_OptimalEntryPoint", o.optimalEntryPoint);
  numberLine(out, 8, "Optimize_OverlapDist", o.overlapDist);
  out += "    </UIPrefs>\n";
  return out;
}

// Most lines are left out when the value equals what readCutSetting assumes for a missing one; a
// single pass, for instance, writes no numPasses. Changing a default on one side therefore means
// changing it on the other. The indent is 8 for a layer and 12 for a sub-layer.
std::string writeCutSettingLines(const LbCutSetting& s, int in) {
  std::string out;
  const bool scan = isScanKind(s.kind);
  const bool cut = s.kind == LbCutKind::cut;
  if (s.maxPower > 0) numberLine(out, in, "maxPower", s.maxPower), numberLine(out, in, "maxPower2", s.maxPower);
  if (s.minPower > 0) numberLine(out, in, "minPower", s.minPower);
  // Undoes the factor of 60 applied in reading: 600 is written as 10.
  if (s.speed > 0) numberLine(out, in, "speed", s.speed / 60);
  if (s.numPasses > 1) intLine(out, in, "numPasses", s.numPasses);
  if (scan && s.interval > 0) numberLine(out, in, "interval", s.interval);
  if (scan && s.angle != 0) numberLine(out, in, "angle", s.angle);
  if (scan && s.crossHatch) flagLine(out, in, "crossHatch", true);
  if (scan) flagLine(out, in, "bidir", s.bidir);
  if (s.zOffset != 0) numberLine(out, in, "zOffset", s.zOffset);
  if (s.wobbleEnable) {
    numberLine(out, in, "wobbleStep", s.wobbleStep);
    numberLine(out, in, "wobbleSize", s.wobbleSize);
    flagLine(out, in, "wobbleEnable", true);
  }
  if (!s.doOutput) flagLine(out, in, "doOutput", false);
  if (cut && s.perforate) {
    flagLine(out, in, "perforate", true);
    numberLine(out, in, "perfLen", s.perfLen);
    numberLine(out, in, "perfSkip", s.perfSkip);
  }
  if (cut && s.tabsEnabled) {
    flagLine(out, in, "tabsEnabled", true);
    numberLine(out, in, "tabSize", s.tabSize);
    // Raised to at least 1, the same floor the reader applies.
    intLine(out, in, "tabCount", std::max(1, s.tabCount));
    intLine(out, in, "tabCountMax", std::max(1, s.tabCountMax));
    flagLine(out, in, "tabsUseSpacing", s.tabsUseSpacing);
    numberLine(out, in, "tabSpacing", s.tabSpacing);
    numberLine(out, in, "tabCutPower", s.tabCutPower);
    if (s.skipInnerTabs) flagLine(out, in, "skipInnerTabs", true);
  }
  if (scan && s.floodFill) flagLine(out, in, "floodFill", true);
  if (scan && s.rampLength > 0) {
    numberLine(out, in, "rampLength", s.rampLength);
    flagLine(out, in, "rampOuter", s.rampOuter);
  }
  if (scan && s.angleIncrement != 0) numberLine(out, in, "angleIncrement", s.angleIncrement);
  if (scan && !s.scanOpt.empty()) valueLine(out, in, "scanOpt", escaped(s.scanOpt));
  return out;
}

std::string writeCutSettingBlock(const LbCutSetting& s) {
  std::string out = "    <CutSetting type=\"" + lbKindName(s.kind) + "\">\n";
  // The index ties shapes to this setting through their CutIndex.
  intLine(out, 8, "index", s.index);
  valueLine(out, 8, "name", escaped(s.name));
  out += writeCutSettingLines(s, 8);
  intLine(out, 8, "priority", s.priority);
  for (size_t i = 0; i < s.subLayers.size(); ++i) {
    const LbCutSetting& sub = s.subLayers[i];
    // Sub-layers are numbered from 1 by position. Their own index and name are not written, since
    // the reader gives them those of the layer.
    out += "        <SubLayer type=\"" + lbKindName(sub.kind) + "\" index=\"" + std::to_string(i + 1) + "\">\n";
    out += writeCutSettingLines(sub, 12);
    out += "        </SubLayer>\n";
  }
  out += "    </CutSetting>\n";
  return out;
}

std::string writeLbShape(const Path& path, int32_t cutIndex, const Polyline& tabs) {
  std::vector<LbVert> verts;
  std::string prims;
  // The path must have a vertex: at throws on an empty one. A closed triangle gives three vertices
  // and the primitives L0 1L1 2L2 0.
  verts.push_back(LbVert{path.verts.at(0).p, {}, {}, false, false});
  size_t current = 0;
  const int segments = segmentCount(path);
  for (int i = 0; i < segments; ++i) {
    const PathVertex& v = path.verts[static_cast<size_t>(i)];
    const Vec2 endPoint = nextPoint(path, i);
    const bool closing = path.closed && i == segments - 1;
    std::vector<LbCubic> pieces;  // empty for a line
    // An arc with a bulge below 1e-12 is as good as straight; it leaves the list empty and goes
    // out as a line.
    if (v.kind == SegmentKind::bezier) pieces.push_back({v.c1, v.c2, endPoint});
    else if (v.kind == SegmentKind::arc && std::fabs(v.bulge) >= 1e-12) pieces = arcToCubics(v.p, endPoint, v.bulge);
    const size_t count = pieces.empty() ? 1 : pieces.size();
    for (size_t j = 0; j < count; ++j) {
      const bool curve = !pieces.empty();
      // The leaving handle belongs to the start vertex and the arriving one to the end vertex.
      // Both are reached by index, because push_back may move the vector's contents.
      if (curve) verts[current].c0 = pieces[j].c1, verts[current].hasC0 = true;
      size_t end = 0;
      // The last piece of a closed path adds no vertex. Its end stays 0, which leads back to the
      // first vertex and makes the reader close the contour.
      if (!(closing && j == count - 1)) {
        verts.push_back(LbVert{curve ? pieces[j].end : endPoint, {}, {}, false, false});
        end = verts.size() - 1;
      }
      if (curve) verts[end].c1 = pieces[j].c2, verts[end].hasC1 = true;
      prims += curve ? 'B' : 'L';
      prims += std::to_string(current) + " " + std::to_string(end);
      current = end;
    }
  }
  std::string out = "    <Shape Type=\"Path\" CutIndex=\"" + std::to_string(cutIndex) + "\">\n";
  // The coordinates are already in place, so the transform is the identity.
  out += "        <XForm>1 0 0 1 0 0</XForm>\n        <VertList>";
  for (const LbVert& v : verts) appendVertText(out, v);
  out += "</VertList>\n        <PrimList>" + prims + "</PrimList>\n";
  if (!tabs.empty()) {
    out += "        <Tabs>";
    for (Vec2 t : tabs) out += lbNumber(t.x) + "," + lbNumber(t.y) + " ";
    out += "</Tabs>\n";
  }
  out += "    </Shape>\n";
  return out;
}

std::string writeLbrn2(const std::vector<LbExportLayer>& layers, const LbOptimize& optimize) {
  // Must come first: the thumbnail and the arc conversion below work on these numbers.
  checkLayers(layers);
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<LightBurnProject AppVersion=\"2.1.04\" FormatVersion=\"1\" MaterialHeight=\"0\" MirrorX=\"False\" "
         "MirrorY=\"False\">\n";
  out += "    <Thumbnail Source=\"" + thumbnailSource(layers) + "\"/>\n";
  out += writeUIPrefs(optimize);
  for (const LbExportLayer& layer : layers) out += writeCutSettingBlock(layer.cut);
  for (const LbExportLayer& layer : layers)
    for (size_t j = 0; j < layer.paths.size(); ++j) {
      // A path without segments is passed over, but j still advances, so tabs stay matched to
      // their path by position.
      if (segmentCount(layer.paths[j]) <= 0) continue;
      // The tab list may be shorter than the path list; paths beyond its end get no tabs.
      out += writeLbShape(layer.paths[j], layer.cut.index, j < layer.tabs.size() ? layer.tabs[j] : Polyline{});
    }
  out += "    <Notes ShowOnLoad=\"0\" Notes=\"\"/>\n</LightBurnProject>\n";
  return out;
}

}  // namespace mirsel
