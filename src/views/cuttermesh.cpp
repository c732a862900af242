/*
 * Turns a tool's half-section into a mesh by spinning it about the z axis. cutterRings lists the
 * rings from the tip to the top of the shank, and buildCutterMesh joins neighbouring rings into
 * bands of quads. A band gets flute shades only when both its rings are fluted; the shade depends
 * on height and angle alone, so adjoining fluted bands meet in the same colour.
 */
#include "views/cuttermesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/cutter.h"

namespace mirsel {
namespace {

constexpr int32_t kCutterSides = 48;
constexpr Rgba8 kCutterPlainGrey{120, 124, 132, 255};

// The section to spin: the tool's own, or a plain cutter of its radius when it has none.
std::vector<Vec2> cutterSection(const ToolData& tool) {
  std::vector<Vec2> section = tool.profile;
  if (section.size() < 2) {
    double r = toolRadius(tool);
    // The negated test also catches a radius that is not a number. Radius 3 with a flute length of
    // 20 gives the section (0,0), (3,0), (3,20), since 4 * 3 = 12 is the smaller height.
    if (!(r >= 0.3)) r = 0.3;
    const double fourR = 4 * r;
    const double h = std::isnan(fourR) ? tool.fluteLength : std::max(fourR, tool.fluteLength);
    section = {{0, 0}, {r, 0}, {r, h}};
  }
  // Closed at the tip, so the solid has no hole there.
  if (section.front().x > 1e-9 || section.front().y > 1e-9) section.insert(section.begin(), Vec2{0, 0});
  return section;
}

double sectionHeight(const std::vector<Vec2>& section) {
  double h = 0;
  for (const Vec2& p : section)
    if (p.y > h) h = p.y;
  return h;
}

// Fluted rings along the section, each segment cut into pieces at most max(H, 1) / 24 long.
void addSectionRings(const std::vector<Vec2>& section, double h, std::vector<CutterRing>& rings) {
  rings.push_back({section.front().x, section.front().y, true});
  const double basis = std::max(h, 1.0);
  for (size_t k = 1; k < section.size(); ++k) {
    const Vec2 a = section[k - 1], b = section[k];
    // At a height of 20, a 3 mm floor gives ceil(3 / 20 * 24) = 4 pieces. Short pieces let the
    // vertex shades follow the winding. A huge count, or one that is not a number, falls back to 1
    // and never reaches the cast.
    const double steps = std::ceil(std::hypot(b.x - a.x, b.y - a.y) / basis * 24);
    const int32_t n = steps >= 2 && steps < 1e6 ? int32_t(steps) : 1;
    for (int32_t j = 1; j <= n; ++j) {
      const double t = double(j) / n;
      rings.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, true});
    }
  }
}

void addNeckAndShank(const ToolData& tool, const std::vector<Vec2>& section, double h,
                     std::vector<CutterRing>& rings) {
  const double rTop = section.back().x;
  const double shankR = tool.shankDiameter > 0 ? tool.shankDiameter / 2 : rTop;
  const double neck = std::max(tool.neckLength, 0.0);
  double shankLen = std::max(3 * shankR, 8.0);
  if (0.6 * h >= shankLen) shankLen = 0.6 * h;
  // This plain ring keeps flute shades from running into the neck. With rTop and shankR 3, h 20
  // and neck 10, shankLen is 9, raised to 0.6 * 20 = 12, so the solid ends at 42, closed by a ring
  // of radius 0.
  rings.push_back({rTop, h, false});
  rings.push_back({rTop, h + neck, false});
  rings.push_back({shankR, h + neck, false});
  rings.push_back({shankR, h + neck + shankLen, false});
  rings.push_back({0, h + neck + shankLen, false});
}

void addBand(MeshBatch& batch, const CutterRing& lo, const CutterRing& up, const FluteShading& shading) {
  const bool fluted = lo.fluted && up.fluted;
  for (int32_t s = 0; s < kCutterSides; ++s) {
    const Vec3 p0 = cutterRingPoint(lo.radius, lo.height, s);
    const Vec3 p1 = cutterRingPoint(lo.radius, lo.height, s + 1);
    const Vec3 p2 = cutterRingPoint(up.radius, up.height, s + 1);
    const Vec3 p3 = cutterRingPoint(up.radius, up.height, s);
    if (!fluted) {
      addQuad(batch, p0, p1, p2, p3, kCutterPlainGrey);
      continue;
    }
    addQuadColors(batch, p0, p1, p2, p3, fluteShade(lo.height, s, shading), fluteShade(lo.height, s + 1, shading),
                  fluteShade(up.height, s + 1, shading), fluteShade(up.height, s, shading));
  }
}

uint8_t steelChannel(double base, double c) {
  const double v = base * c;
  if (!(v < 255)) return 255;
  return uint8_t(v);
}

}  // namespace

std::vector<CutterRing> cutterRings(const ToolData& tool) {
  const std::vector<Vec2> section = cutterSection(tool);
  const double h = sectionHeight(section);
  std::vector<CutterRing> rings;
  addSectionRings(section, h, rings);
  addNeckAndShank(tool, section, h, rings);
  return rings;
}

FluteShading cutterFluteShading(const ToolData& tool) {
  FluteShading f;
  f.zScale = 0.5 / std::max(sectionHeight(cutterSection(tool)), 0.1);
  // A whole number of flutes puts the phase at point 48 a whole number away from that at point 0,
  // so the shading closes without a seam.
  f.flutes = std::clamp(tool.numFlutes, 1, 6);
  return f;
}

MeshBatchRef buildCutterMesh(const ToolData& tool, const MeshBatchRef& batch) {
  MeshBatchRef out = batch ? batch : newMeshBatch();
  clearMeshBatch(*out);
  const std::vector<CutterRing> rings = cutterRings(tool);
  const FluteShading shading = cutterFluteShading(tool);
  for (size_t k = 1; k < rings.size(); ++k) {
    if (rings[k - 1].radius < 1e-9 && rings[k].radius < 1e-9) continue;
    addBand(*out, rings[k - 1], rings[k], shading);
  }
  return out;
}

Rgba8 steelShade(double t) {
  const double theta = (t - std::floor(t)) * 2 * std::numbers::pi;
  const double a = std::pow((1 - std::cos(theta)) / 2, 3);
  // Negative sines are cut to 0, since the even power would otherwise raise a second highlight.
  // Phase 0.25 gives c = 1 - 0.075 + 0.15 = 1.075 and a red of 220; phase 0.5 gives 0.4 and 82.
  const double b = std::pow(std::max(std::sin(theta), 0.0), 12);
  double c = 1 - 0.6 * a + 0.15 * b;
  if (!(c < 1.15)) c = 1.15;
  return {steelChannel(205, c), steelChannel(208, c), steelChannel(214, c), 255};
}

Rgba8 fluteShade(double z, int32_t i, const FluteShading& shading) {
  return steelShade((z * shading.zScale + double(i) / kCutterSides) * shading.flutes);
}

Vec3 cutterRingPoint(double r, double z, int32_t i) {
  const double a = 2 * std::numbers::pi * i / kCutterSides;
  return {r * std::cos(a), r * std::sin(a), z};
}

}  // namespace mirsel
