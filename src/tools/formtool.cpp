/*
 * Turns a half-section with its neck and shank into a sampled solid and answers height queries
 * from it. analyseFormTool measures the outer radius at evenly spaced heights, then collects for
 * evenly spaced radii the height spans where the tool is solid, and joins equal neighbours into
 * bands. The result is stored in tool.analysis under a hash of the geometry, so even a query on a
 * const tool may write that member. Most queries first test hasCutterProfile and then read the
 * rows.
 */
#include "tools/formtool.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "tools/cutter.h"

namespace mirsel {

namespace {

constexpr double kInfFormtool = std::numeric_limits<double>::infinity();

// The sizes of the solid that the analysis reads besides the section itself.
struct SolidFrame {
  std::vector<Vec2> section;  // starts on the axis at the tip
  double height = 0;          // H
  double maxRadius = 0;       // Rm
  double topRadius = 0;       // where the neck begins
  double shankR = 0;
  double shankDiameter = 0;
  double neck = 0;
};

SolidFrame solidFrame(const ToolData& tool) {
  SolidFrame f;
  std::vector<Vec2> prof = cuttingProfile(tool);
  for (const Vec2& p : prof) {
    if (p.x > f.maxRadius) f.maxRadius = p.x;
    if (p.y > f.height) f.height = p.y;
  }
  f.topRadius = prof.empty() ? tool.diameter * 0.5 : prof.back().x;
  f.shankDiameter = tool.shankDiameter;
  f.shankR = tool.shankDiameter > 0 ? tool.shankDiameter * 0.5 : f.topRadius;
  f.neck = tool.neckLength;
  // A section that starts off the axis, as a thread mill's does, gets a closing point, so that its
  // flat end counts as an edge.
  if (!prof.empty() && (prof.front().x > 1e-9 || prof.front().y > 1e-9)) f.section.push_back({0, 0});
  f.section.insert(f.section.end(), prof.begin(), prof.end());
  return f;
}

double solidRadiusIn(const SolidFrame& f, double z) {
  if (z < -1e-9) return -1;
  if (z > f.height + 1e-9) {
    if (z <= f.height + f.neck + 1e-9) return f.topRadius;
    return f.shankDiameter > 0 ? f.shankDiameter * 0.5 : f.topRadius;
  }
  double best = -1;
  for (size_t i = 1; i < f.section.size(); ++i) {
    Vec2 p = f.section[i - 1], q = f.section[i];
    double lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
    if (!(lo - 1e-9 <= z && z <= hi + 1e-9)) continue;
    // A level edge yields its wider end, which also avoids dividing by zero. On a blade of radius
    // 10 stepping in to a neck of 4 at height 3, z = 3 gives 10.
    double cand = hi - lo < 1e-9 ? std::max(p.x, q.x) : p.x + (z - p.y) * (q.x - p.x) / (q.y - p.y);
    if (cand > best) best = cand;
  }
  return best;
}

void hashBytes(uint32_t& h, const void* data, size_t n) {
  const auto* b = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) {
    h ^= b[i];
    h *= 16777619u;
  }
}

void hashDouble(uint32_t& h, double v) {
  if (v == 0) v = 0;  // -0 and +0 alike
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  hashBytes(h, &bits, sizeof bits);
}

const std::vector<HeightSpan>& rowAt(const FormToolAnalysis& a, int j) {
  return a.rows[static_cast<size_t>(j)];
}

double firstLo(const std::vector<HeightSpan>& row) {
  return row.empty() ? kInfFormtool : row.front().lo;
}

// The row a column query reads: the nearest one, not interpolated; -1 beyond the section.
int roundedRow(const FormToolAnalysis& a, double r) {
  double x = std::fabs(r);
  double rm = a.maxRadius;
  if (!(rm > 0) || !(x <= rm + 1e-9)) return -1;
  // With a maximum radius of 10, r = 4 gives 4 / 10 * 255 = 102.
  double u = std::round(x / rm * (kFormRows - 1));
  return static_cast<int>(std::clamp(u, 0.0, static_cast<double>(kFormRows - 1)));
}

}  // namespace

uint32_t formProfileHash(const ToolData& tool) {
  std::vector<Vec2> prof = cuttingProfile(tool);
  uint32_t h = 2166136261u;
  uint64_t n = prof.size();
  hashBytes(h, &n, sizeof n);
  // Section, shank and neck determine the analysis of a section. Any further input must be hashed
  // here too, or a changed tool would keep its old result.
  hashDouble(h, tool.shankDiameter);
  hashDouble(h, tool.neckLength);
  for (const Vec2& p : prof) {
    hashDouble(h, p.x);
    hashDouble(h, p.y);
  }
  return h;
}

double solidRadiusAt(const ToolData& tool, double z) {
  return solidRadiusIn(solidFrame(tool), z);
}

std::shared_ptr<const FormToolAnalysis> analyseFormTool(const ToolData& tool) {
  uint32_t key = formProfileHash(tool);
  if (tool.analysis && tool.analysis->key == key) return tool.analysis;

  SolidFrame f = solidFrame(tool);
  auto a = std::make_shared<FormToolAnalysis>();
  a->key = key;
  a->height = f.height;
  a->maxRadius = f.maxRadius;
  const double H = f.height;
  const double dz = H / (kFormSamples - 1);
  for (int i = 0; i < kFormSamples; ++i)
    a->samples[static_cast<size_t>(i)] = solidRadiusIn(f, i * H / (kFormSamples - 1));

  a->rows.resize(kFormRows);
  for (int j = 0; j < kFormRows; ++j) {
    // Slightly reduced so that rounding in the samples does not empty the row at the greatest
    // radius.
    double q = j * f.maxRadius / (kFormRows - 1) - 1e-9;
    std::vector<HeightSpan> spans;
    int i = 0;
    while (i < kFormSamples) {
      if (!(a->samples[static_cast<size_t>(i)] >= q)) {
        ++i;
        continue;
      }
      // A run of solid samples becomes one span, from the height of its first sample to that of
      // its last, so span ends are exact to about one step dz.
      int s = i;
      while (i < kFormSamples && a->samples[static_cast<size_t>(i)] >= q) ++i;
      spans.push_back({s * dz, (i - 1) * dz});
    }
    // True if the last span includes one of the top two samples. The branches below then carry the
    // solid on through neck and shank: a radius inside both is open to the top, while one outside
    // the neck but inside the shank starts again at H + neck.
    bool reachesTop = !spans.empty() && spans.back().hi >= H - 1.5 * dz;
    if (reachesTop && f.topRadius >= q) {
      spans.back().hi = f.shankR >= q ? kOpenTop : H + f.neck;
    } else if (f.topRadius >= q) {
      spans.push_back(q > f.shankR ? HeightSpan{H, H + f.neck} : HeightSpan{H, kOpenTop});
    } else if (f.shankR >= q) {
      if (reachesTop && f.neck <= 1e-9)
        spans.back().hi = kOpenTop;
      else
        spans.push_back({H + f.neck, kOpenTop});
    }
    // Row 0, the axis, is left out; elsewhere a lowest span that ends below the open top means
    // free space above solid.
    if (j >= 1 && !spans.empty() && spans.front().hi < kOpenTop) a->undercut = true;
    a->rows[static_cast<size_t>(j)] = std::move(spans);
  }

  // Each row stands for half a step to either side. With a maximum radius of 25.5 the step is 0.1,
  // and equal rows 3 to 7 merge into a band from 0.25 to 0.75.
  double half = f.maxRadius / (kFormRows - 1) * 0.5;
  for (int j = 0; j < kFormRows; ++j) {
    double rj = j * f.maxRadius / (kFormRows - 1);
    const auto& row = rowAt(*a, j);
    if (!a->bands.empty() && a->bands.back().spans == row)
      a->bands.back().rHi = rj + half;
    else
      a->bands.push_back({std::max(rj - half, 0.0), rj + half, row});
  }

  // The old analysis is replaced, not edited, so callers still holding it keep a valid object.
  tool.analysis = a;
  return a;
}

bool formToolUndercuts(const ToolData& tool) {
  if (!hasCutterProfile(tool)) return false;
  return analyseFormTool(tool)->undercut;
}

std::vector<ProfileBand> formToolBands(const ToolData& tool) {
  if (!hasCutterProfile(tool)) return {};
  return analyseFormTool(tool)->bands;
}

double undercutHeight(const ToolData& tool) {
  if (!hasCutterProfile(tool)) return kOpenTop;
  auto a = analyseFormTool(tool);
  if (!a->undercut) return kOpenTop;
  double h = kOpenTop;
  for (int j = 1; j < kFormRows; ++j) {
    const auto& row = rowAt(*a, j);
    if (!row.empty() && row.front().hi < h) h = row.front().hi;
  }
  return h;
}

double formToolHeightAt(const ToolData& tool, double r) {
  double x = std::fabs(r);
  auto a = analyseFormTool(tool);
  double rm = a->maxRadius;
  if (!(rm > 0) || !(x <= rm + 1e-9)) return kInfFormtool;
  double u = x / rm * (kFormRows - 1);
  int j = static_cast<int>(std::clamp(std::floor(u), 0.0, static_cast<double>(kFormRows - 1)));
  int j2 = std::min(j + 1, kFormRows - 1);
  double c = firstLo(rowAt(*a, j));
  double f = firstLo(rowAt(*a, j2));
  // Interpolating with an infinite height would give infinity or NaN, so the finite neighbour is
  // used if there is one.
  if (std::isinf(c) || std::isinf(f)) return std::isnan(f) ? c : std::min(c, f);
  return c + (f - c) * (u - j);
}

double toolColumnBaseAt(const ToolData& tool, double r) {
  if (!hasCutterProfile(tool)) {
    double h = toolHeightAt(tool, std::fabs(r));
    return std::isfinite(h) ? h : kInfFormtool;
  }
  auto a = analyseFormTool(tool);
  int j = roundedRow(*a, r);
  if (j < 0) return kInfFormtool;
  double best = kInfFormtool;
  for (const HeightSpan& s : rowAt(*a, j))
    if (s.hi >= 500000 && s.lo < best) best = s.lo;
  return best;
}

double toolFirstSolidTopAt(const ToolData& tool, double r) {
  if (!hasCutterProfile(tool)) return std::isfinite(toolHeightAt(tool, std::fabs(r))) ? kOpenTop : -kInfFormtool;
  auto a = analyseFormTool(tool);
  int j = roundedRow(*a, r);
  if (j < 0) return -kInfFormtool;
  const auto& row = rowAt(*a, j);
  return row.empty() ? -kInfFormtool : row.front().hi;
}

}  // namespace mirsel
