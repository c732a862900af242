// The tool's side view as vector data: measures taken from the tool in millimetres, the texts of
// the two side columns, the scale that fits the box, then the shapes, lines and labels.
#include "dialogs/tooldbdiagram.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "base/floattext.h"
#include "geometry/polyline.h"
#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr int kTdgOutlineSteps = 16;
constexpr int kTdgFluteSamples = 32;
// Each halving cuts the sample interval in two, so a crossing is found to within 1/32 / 1024 =
// 1/32768 of the curve.
constexpr int kTdgCrossingHalvings = 10;
constexpr int kTdgMostFlutes = 6;

struct TdgSideLabel {
  std::string text;
  double y = 0;  // millimetres above the tip
  DiagramLineKind kind = DiagramLineKind::dimension;
};

// What the tool gives in millimetres.
struct TdgMeasures {
  // The right half of the profile from the tip upwards: x is the radius, y the height above the
  // tip. The left half comes from mirroring.
  std::vector<Vec2> outline;
  double maxR = 0, H = 0;
  double w = 0;  // the drawn cutting length
  double neck = 0, neckTop = 0, shankR = 0;
  double reach = 0;
  bool reachMarked = false;
  bool laser = false;
};

// The builder's mapping from tool millimetres to the box.
struct TdgMap {
  // Box y grows downwards, so heights are flipped about H. With scale 2, H 50 and top 20, the tip
  // (z 0) lands at y 120 and the tool's top (z 50) at y 20.
  double scale = 1, axisX = 0, top = 0, H = 0;
  double x(double r) const { return r * scale + axisX; }
  double y(double z) const { return (H - z) * scale + top; }
};

TdgMeasures tdgMeasure(const ToolData& tool, std::vector<Vec2> outline, const DiagramOptions& o) {
  TdgMeasures m;
  m.outline = std::move(outline);
  if (m.outline.size() <= 1) return m;
  // Both extents start above zero because the scale divides by them.
  m.maxR = 0.05;
  m.H = 0.1;
  for (Vec2 p : m.outline) {
    m.maxR = std::max(m.maxR, p.x);
    m.H = std::max(m.H, p.y);
  }
  // A cutting length greater than the outline's height would put its dimension line and flutes
  // outside the silhouette.
  m.w = std::min(diagramCutHeight(tool), m.H);
  m.neck = std::max(tool.neckLength, 0.0);
  m.neckTop = m.w + m.neck;
  m.shankR = shankRadius(tool);
  m.laser = tool.kind == ToolKind::laser;
  m.reach = toolReach(tool);
  // The reach is marked only where no other mark already shows it.
  m.reachMarked = o.showReach && shankLimitsReach(tool) && m.H > m.reach && std::abs(m.reach - m.w) > 1e-6 &&
                  std::abs(m.reach - m.neckTop) > 1e-6;
  return m;
}

void tdgLeftTexts(const ToolData& tool, const TdgMeasures& m, const DiagramOptions& o,
                  std::vector<TdgSideLabel>& left) {
  // The texts about the cutting part share this one height. The column builder recognises equal
  // heights and stacks them.
  const double y = 0.45 * m.w;
  const ToolKind k = tool.kind;
  if (k == ToolKind::vBit || k == ToolKind::engraving || k == ToolKind::drill || k == ToolKind::threadMill)
    left.push_back({angleText(tool.includedAngle), y});
  // The included angle spans both sides while a taper is given per side, so 10 degrees reads "5°
  // taper".
  if (k == ToolKind::taperedBallNose) left.push_back({angleText(tool.includedAngle / 2) + " taper", y});
  if ((k == ToolKind::vBit || k == ToolKind::taperedBallNose || k == ToolKind::engraving) && tool.tipDiameter > 0)
    left.push_back({"tip " + o.lengthText(tool.tipDiameter), y});
  if (k == ToolKind::radiusedEndMill && tool.cornerRadius > 0) left.push_back({"r " + o.lengthText(tool.cornerRadius), y});
  if (k == ToolKind::threadMill)
    left.push_back({tool.threadPitch > 0 ? "pitch " + o.lengthText(tool.threadPitch) : "any pitch", y});
  if (tool.overallLength > 0) left.push_back({o.lengthText(m.H), m.H / 2});
}

void tdgRightTexts(const ToolData& tool, const TdgMeasures& m, const DiagramOptions& o,
                   std::vector<TdgSideLabel>& right) {
  if (m.w > 0 && !m.laser) right.push_back({o.lengthText(m.w), m.w / 2});
  if (tool.neckLength > 0) right.push_back({"neck " + o.lengthText(tool.neckLength), m.w + tool.neckLength / 2});
  if (m.reachMarked) right.push_back({"reach " + o.lengthText(m.reach), m.reach, DiagramLineKind::reach});
}

double tdgWidest(const std::vector<TdgSideLabel>& column, const DiagramOptions& o) {
  double w = 0;
  for (const TdgSideLabel& l : column) w = std::max(w, o.textMeasure(l.text));
  return w;
}

// Goes up the right side and back down the left, which makes one closed ring that does not cross
// itself. Points on the axis appear twice.
std::vector<Vec2> tdgMirror(const std::vector<Vec2>& points, const TdgMap& map) {
  std::vector<Vec2> out;
  out.reserve(points.size() * 2);
  for (Vec2 p : points) out.push_back({map.axisX + p.x * map.scale, map.y(p.y)});
  for (size_t i = points.size(); i-- > 0;) out.push_back({map.axisX - points[i].x * map.scale, map.y(points[i].y)});
  return out;
}

// The quadratic curve from p0 over p1 to p2 cut down to the runs that lie inside the polygon.
void tdgClipCurve(Vec2 p0, Vec2 p1, Vec2 p2, const std::vector<Vec2>& polygon,
                  std::vector<std::vector<Vec2>>& curves) {
  const auto inside = [&](double t) {
    const Vec2 p = quadBezierAt(t, p0, p1, p2);
    return insidePolygon(polygon, p.x, p.y);
  };
  std::vector<Vec2> run;
  // A curve that starts inside opens its first run at p0. Otherwise the run stays empty until a
  // crossing is found.
  bool wasIn = inside(0);
  if (wasIn) run.push_back(p0);
  double prevT = 0;
  for (int k = 1; k <= kTdgFluteSamples; ++k) {
    const double t = double(k) / kTdgFluteSamples;
    const bool in = inside(t);
    if (in != wasIn) {
      double lo = prevT, hi = t;
      for (int i = 0; i < kTdgCrossingHalvings; ++i) {
        const double mid = (lo + hi) / 2;
        // lo stays on the side of the previous sample and hi on the side of the current one, so
        // the crossing remains between them.
        if (inside(mid) == wasIn) lo = mid;
        else hi = mid;
      }
      // The crossing point belongs to the run on its inner side: on the way out it ends the
      // current run, on the way in it starts a new one. A run of a single point is dropped because
      // it draws nothing.
      run.push_back(quadBezierAt((lo + hi) / 2, p0, p1, p2));
      if (!in) {
        if (run.size() > 1) curves.push_back(run);
        run.clear();
      }
    }
    if (in) run.push_back(quadBezierAt(t, p0, p1, p2));
    wasIn = in;
    prevT = t;
  }
  if (run.size() > 1) curves.push_back(std::move(run));
}

void tdgFluteCurves(const ToolData& tool, const TdgMeasures& m, const TdgMap& map, ToolDiagram& d) {
  if (m.laser || m.w <= 0 || tool.numFlutes <= 0) return;
  const int n = std::min<int>(tool.numFlutes, kTdgMostFlutes);
  const auto toBox = [&](Vec2 p) { return Vec2{map.x(p.x), map.y(p.y)}; };
  for (int i = 0; i < n; ++i) {
    // a and b are start and end across the width, from 0 at the left edge to 1 at the right. With
    // two flutes the first runs from 0.075 to 0.625; the second starts at 0.575 and its end,
    // 1.125, wraps to 0.125, so it leans the other way. At a radius of 10, 0.075 becomes -8.5.
    const double a = (i + 0.15) / n;
    const double b = std::fmod(a + 0.55, 1.0);
    const Vec2 p0{a * 2 * m.maxR - m.maxR, 0};
    const Vec2 p2{b * 2 * m.maxR - m.maxR, m.w};
    // The control point sits right of the chord's middle by 0.3 of the radius, which bows the
    // curve.
    const Vec2 p1{(p0.x + p2.x) / 2 + 0.3 * m.maxR, m.w / 2};
    tdgClipCurve(toBox(p0), toBox(p1), toBox(p2), d.cuttingPart, d.fluteCurves);
  }
}

struct TdgBuilder {
  // These are references, so the builder must not outlive the call that was given the tool and the
  // options.
  const ToolData& tool;
  const DiagramOptions& o;
  TdgMeasures m;
  TdgMap map;
  ToolDiagram d;
  double u = 1, lh = 12;

  // The label is centred on the line, then pushed back inside the diagram. That reads d.width, so
  // build has to set the width before it calls this.
  void widthDimension(double x1, double x2, double y, const std::string& text, bool above) {
    d.lines.push_back({x1, y, x2, y, DiagramLineKind::dimension});
    d.lines.push_back({x1, y - 4 * u, x1, y + 4 * u, DiagramLineKind::dimension});
    d.lines.push_back({x2, y - 4 * u, x2, y + 4 * u, DiagramLineKind::dimension});
    const double tw = o.textMeasure(text);
    const double x = std::clamp((x1 + x2) / 2 - tw / 2, 0.0, std::max(d.width - tw, 0.0));
    d.labels.push_back({text, x, above ? y - 5 * u - lh : y + 5 * u, tw, lh, DiagramLineKind::dimension});
  }
  void heightDimension(double z0, double z1, double x) {
    d.lines.push_back({x, map.y(z0), x, map.y(z1), DiagramLineKind::dimension});
    for (double z : {z0, z1}) d.lines.push_back({x - 4 * u, map.y(z), x + 4 * u, map.y(z), DiagramLineKind::dimension});
  }
  // Left texts end at edge and right texts start there. A left text for the same height as the one
  // before it goes below that label's moved position, so three in a row stack as well: with a line
  // height of 12 and u 1 they stand 14 apart.
  std::vector<DiagramLabel> column(const std::vector<TdgSideLabel>& side, bool leftSide, double edge) {
    std::vector<DiagramLabel> out;
    for (size_t i = 0; i < side.size(); ++i) {
      const double tw = o.textMeasure(side[i].text);
      DiagramLabel l{side[i].text, leftSide ? edge - tw : edge, map.y(side[i].y) - lh / 2, tw, lh, side[i].kind};
      // Two texts for the same height stand one under the other.
      if (leftSide && i > 0 && std::abs(side[i].y - side[i - 1].y) <= 1e-9) l.y = out.back().y + lh + 2 * u;
      out.push_back(std::move(l));
    }
    return out;
  }
  void build();
};

void TdgBuilder::build() {
  u = o.unit;
  lh = o.labelLineHeight;
  std::vector<TdgSideLabel> left, right;
  tdgLeftTexts(tool, m, o, left);
  tdgRightTexts(tool, m, o, right);
  const double leftW = tdgWidest(left, o), rightW = tdgWidest(right, o);
  const bool overall = tool.overallLength > 0;
  const bool topText = m.laser || m.shankR > 0;

  // Scaling into the box.
  const double ml = left.empty() ? 10 * u : overall ? leftW + 24 * u : leftW + 12 * u;
  // The 24 units are 14 to the dimension line, 6 more to the text and 4 of outer margin. Changing
  // the offsets used for xr and rightCol means changing this too.
  const double mr = right.empty() ? 10 * u : rightW + 24 * u;
  const double mt = topText ? 13 * u + lh : 8 * u;
  // Room for the diameter below the tip: 12 units to its line, 5 to its text, and the text's own
  // height. The top margin is made up the same way from 8 and 5.
  const double mb = 17 * u + lh;
  // The tighter direction decides. A 300 by 400 box with side margins of 60, top 25 and bottom 29,
  // for a tool of radius 10 and height 60, allows 180 / 20 = 9 across but 346 / 60 = 5.77 up, so
  // 5.77 is used.
  double scale = std::min((o.maxWidth - ml - mr) / (2 * m.maxR), (o.maxHeight - mt - mb) / m.H);
  if (o.maxToolWidth > 0) scale = std::min(scale, o.maxToolWidth / (2 * m.maxR));
  // Margins larger than the box make the scale zero or negative, which would collapse or flip the
  // drawing.
  scale = std::max(scale, 1e-6);
  const double dia = hasCutterProfile(tool) ? 2 * profileMaxRadius(tool) : tool.diameter;
  const std::string diaText = "Ø " + o.lengthText(dia);
  std::string top;
  if (m.laser) top = "laser" + (tool.focalLength > 0 ? ", focus " + o.lengthText(tool.focalLength) : "");
  else top = "shank " + o.lengthText(2 * m.shankR);
  const double natural = ml + 2 * m.maxR * scale + mr;
  const double texts = 4 * u + std::max(o.textMeasure(diaText), o.textMeasure(top));
  // A long diameter or shank text may need more width than the tool and its side columns. The axis
  // then moves right by half the excess: natural 100 and texts 140 shift it by 20.
  d.width = std::max(natural, texts);
  d.height = mt + m.H * scale + mb;
  map = {scale, ml + m.maxR * scale + (texts > natural ? (texts - natural) / 2 : 0), mt, m.H};

  // Shapes.
  d.silhouette = tdgMirror(m.outline, map);
  // Takes the outline up to and including its first point at the cutting height. The small
  // tolerance lets a point that misses the height by rounding still end the loop.
  std::vector<Vec2> cut;
  for (Vec2 p : m.outline) {
    cut.push_back(p);
    if (p.y >= m.w - 1e-9) break;
  }
  d.cuttingPart = tdgMirror(cut, map);
  if (tool.neckLength > 0) {
    // Without a cutter profile the neck is drawn at 85 % of the thinner of cutter and shank, so it
    // shows as a recess: radii of 3 and 4 give 2.55.
    const double nr =
        hasCutterProfile(tool) ? cutterTopRadius(tool) : 0.85 * std::min(std::max(toolRadius(tool), 0.05), m.shankR);
    d.neck = rectPolygon(map.x(-nr), map.y(m.neckTop), map.x(nr), map.y(m.w));
  }
  // When cutting part and neck already reach the top of the outline, no height is left for a shank
  // rectangle.
  if (m.shankR > 0 && m.H > m.neckTop)
    d.shank = rectPolygon(map.x(-m.shankR), map.y(m.H), map.x(m.shankR), map.y(m.neckTop));
  // The curves are clipped against d.cuttingPart, so this has to follow the step that fills it.
  tdgFluteCurves(tool, m, map, d);

  // Lines and labels.
  d.lines.push_back({map.axisX, map.y(m.H) - 6 * u, map.axisX, map.y(0) + 6 * u, DiagramLineKind::centre});
  if (dia > 0) widthDimension(map.x(-dia / 2), map.x(dia / 2), map.y(0) + 12 * u, diaText, false);
  if (m.laser) {
    const double tw = o.textMeasure(top);
    const double x = std::clamp(map.axisX - tw / 2, 0.0, std::max(d.width - tw, 0.0));
    d.labels.push_back({top, x, map.y(m.H) - 8 * u - lh, tw, lh, DiagramLineKind::dimension});
  } else if (m.shankR > 0) {
    widthDimension(map.x(-m.shankR), map.x(m.shankR), map.y(m.H) - 8 * u, top, true);
  }
  // One dimension line position per side: cutting length and neck share the right one, end to end,
  // and the overall length takes the left.
  const double xr = map.x(m.maxR) + 14 * u, xl = map.x(-m.maxR) - 14 * u;
  if (!m.laser && m.w > 0) heightDimension(0, m.w, xr);
  if (tool.neckLength > 0) heightDimension(m.w, m.neckTop, xr);
  if (overall) heightDimension(0, m.H, xl);
  if (m.reachMarked)
    d.lines.push_back({map.x(-m.maxR) - 4 * u, map.y(m.reach), map.x(m.maxR) + 4 * u, map.y(m.reach), DiagramLineKind::reach});

  // The side columns.
  std::vector<DiagramLabel> leftCol = column(left, true, overall ? xl - 6 * u : map.x(-m.maxR) - 8 * u);
  std::vector<DiagramLabel> rightCol = column(right, false, xr + 6 * u);
  // Side texts may reach 11 units below the tip, which stops them just above the diameter's line
  // at 12.
  const double limit = std::min(d.height, map.y(0) + 11 * u);
  // The shank's line is 8 units above the tool, so side texts start at 7, just under it. Without a
  // top text they may use the whole height.
  const double minimum = topText ? map.y(m.H) - 7 * u : 0;
  spreadLabelColumn(leftCol, 2 * u, limit, minimum);
  spreadLabelColumn(rightCol, 2 * u, limit, minimum);
  for (auto* col : {&leftCol, &rightCol})
    for (DiagramLabel& l : *col) d.labels.push_back(std::move(l));
}

}  // namespace

// Falls back from the profile's height to the flute length, then to three times the radius. A
// radius of 3 gives 9, and a tool without a radius still gets 0.15.
double diagramCutHeight(const ToolData& tool) {
  if (hasCutterProfile(tool)) return profileHeight(tool);
  if (tool.fluteLength > 0) return tool.fluteLength;
  return 3 * std::max(toolRadius(tool), 0.05);
}

// Rounds to tenths first and then drops a zero tenth: 59.97 reads "60°" and 22.5 reads "22.5°".
std::string angleText(double degrees) {
  const double tenth = std::round(degrees * 10) / 10;
  const bool whole = std::abs(tenth - std::round(tenth)) <= 1e-9;
  return formatFixedTrimmed(whole ? std::round(tenth) : tenth, whole ? 0 : 1) + "°";
}

std::vector<Vec2> rectPolygon(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

Vec2 quadBezierAt(double t, Vec2 p0, Vec2 p1, Vec2 p2) {
  const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), c = t * t;
  return {a * p0.x + b * p1.x + c * p2.x, a * p0.y + b * p1.y + c * p2.y};
}

// Pushes labels down until they stand gap apart, then, if the last passes limit, back up from the
// bottom. With height 12, gap 2 and limit 30, labels at 10 and 15 become 10 and 24, then 4 and 18.
// The vector's own order does not change, only the y values.
void spreadLabelColumn(std::vector<DiagramLabel>& column, double gap, double limit, double minimum) {
  if (column.empty()) return;
  std::vector<size_t> order(column.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // A stable sort keeps labels with equal y in the order they were added.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return column[a].y < column[b].y; });
  for (size_t k = 1; k < order.size(); ++k) {
    const DiagramLabel& prev = column[order[k - 1]];
    DiagramLabel& l = column[order[k]];
    l.y = std::max(l.y, prev.y + prev.h + gap);
  }
  DiagramLabel& last = column[order.back()];
  if (last.y + last.h > limit) {
    last.y = limit - last.h;
    for (size_t k = order.size() - 1; k-- > 0;) {
      DiagramLabel& l = column[order[k]];
      const DiagramLabel& next = column[order[k + 1]];
      if (l.y + l.h + gap > next.y) l.y = next.y - gap - l.h;
    }
  }
  // Applied last, so minimum wins over the gap when the column is too full for both.
  for (DiagramLabel& l : column) l.y = std::max(l.y, minimum);
}

ToolDiagram toolProfileDiagram(const ToolData& tool, const DiagramOptions& options) {
  return toolDiagramOfOutline(tool, toolOutline(tool, kTdgOutlineSteps), options);
}

ToolDiagram toolDiagramOfOutline(const ToolData& tool, std::vector<Vec2> outline, const DiagramOptions& options) {
  TdgBuilder b{tool, options, tdgMeasure(tool, std::move(outline), options), {}, {}};
  // An outline of fewer than two points has no measures to scale by, so the result is an empty
  // diagram and build is not run.
  if (b.m.outline.size() <= 1) return {};
  b.build();
  // d is a member and not a local variable, so without std::move the return would copy all its
  // vectors.
  return std::move(b.d);
}

}  // namespace mirsel
