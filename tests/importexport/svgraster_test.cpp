// The float raster of SVG pictures: ring fills by exact covered area (against python3-shapely's
// areas, data/svgraster_oracle.py), opacity blending, winding, clipping at the raster's edges,
// and dash patterns.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "geometry/polyline.h"
#include "geometry/stroke.h"
#include "importexport/svgraster.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

SvgRaster rastBlank(int32_t w, int32_t h) {
  SvgRaster r;
  r.width = w;
  r.height = h;
  r.pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0.0f);
  return r;
}

const float* rastPixel(const SvgRaster& r, int32_t i, int32_t j) {
  return r.pixels.data() + (static_cast<size_t>(j) * static_cast<size_t>(r.width) + static_cast<size_t>(i)) * 4;
}

Polyline rastBox(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

struct RastPaintStep {
  Polygons rings;
  int32_t color;
  double opacity;
};

struct RastFillCase {
  const char* name;
  std::vector<RastPaintStep> steps;
  // The pixels probed and what they hold afterwards (premultiplied).
  std::vector<std::pair<std::pair<int, int>, std::array<float, 4>>> probes;
  bool untouched = false;  // the whole raster stays zero
};

TEST(SvgFillRings, PaintsOpacityWindingAndNothingOutside) {
  const Polyline square = rastBox(1, 1, 4, 4);
  Polyline reversed = rastBox(2, 2, 3, 3);
  std::reverse(reversed.begin(), reversed.end());
  const std::vector<RastFillCase> cases = {
      {"opaque", {{{square}, 0xFF0000, 1}}, {{{2, 2}, {1, 0, 0, 1}}, {{0, 0}, {0, 0, 0, 0}}, {{4, 2}, {0, 0, 0, 0}}}},
      {"half", {{{square}, 0xFF0000, 0.5}}, {{{1, 3}, {0.5f, 0, 0, 0.5f}}, {{5, 5}, {0, 0, 0, 0}}}},
      {"half twice", {{{square}, 0xFF0000, 0.5}, {{square}, 0xFF0000, 0.5}}, {{{2, 2}, {0.75f, 0, 0, 0.75f}}}},
      {"opacity above one", {{{square}, 0x0000FF, 1}, {{square}, 0xFF0000, 3}}, {{{2, 2}, {1, 0, 0, 1}}}},
      {"over another colour", {{{square}, 0x0000FF, 1}, {{square}, 0xFF0000, 0.5}}, {{{2, 2}, {0.5f, 0, 0.5f, 1}}}},
      // Overlapping rings wound alike fill their union once.
      {"same winding", {{{square, rastBox(2, 2, 6, 6)}, 0x00FF00, 0.5}},
       {{{2, 2}, {0, 0.5f, 0, 0.5f}}, {{3, 3}, {0, 0.5f, 0, 0.5f}}, {{5, 5}, {0, 0.5f, 0, 0.5f}}}},
      {"hole", {{{square, reversed}, 0xFFFFFF, 1}}, {{{2, 2}, {0, 0, 0, 0}}, {{1, 1}, {1, 1, 1, 1}}}},
      {"outside", {{{rastBox(20, 1, 30, 4)}, 0xFF0000, 1}, {{rastBox(-9, -9, -1, -1)}, 0xFF0000, 1}}, {}, true},
      {"opacity zero", {{{square}, 0xFF0000, 0}, {{square}, 0xFF0000, -1}}, {}, true},
      {"no number", {{{square}, 0xFF0000, std::nan("")}, {{{{std::nan(""), 1}, {3, std::nan("")}, {std::nan(""), 3}}}, 0xFF0000, 1}}, {}, true},
  };
  for (const RastFillCase& c : cases) {
    SCOPED_TRACE(c.name);
    SvgRaster r = rastBlank(8, 8);
    for (const RastPaintStep& s : c.steps) fillRings(r, s.rings, s.color, s.opacity);
    for (const auto& [at, want] : c.probes) {
      const float* px = rastPixel(r, at.first, at.second);
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(px[k], want[k], 1e-6) << at.first << "," << at.second << " channel " << k;
    }
    if (c.untouched) {
      for (float v : r.pixels) ASSERT_EQ(v, 0.0f);
    }
  }
}

// Rings past the left or right edge: the part inside is covered exactly, and nothing spills into
// the next row or wraps round to the other side.
TEST(SvgFillRings, RingsPastTheEdgesStayInTheirRows) {
  SvgRaster r = rastBlank(6, 6);
  fillRings(r, {rastBox(3, 1, 1e6, 2)}, 0xFFFFFF, 1);
  fillRings(r, {rastBox(-1e6, 3, 2, 4)}, 0xFFFFFF, 1);
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 6; ++i) {
      const bool inside = (j == 1 && i >= 3) || (j == 3 && i < 2);
      EXPECT_NEAR(rastPixel(r, i, j)[3], inside ? 1.0f : 0.0f, 1e-6) << i << "," << j;
    }
  }
}

std::string rastRingLine(const char* kind, const Polyline& ring) {
  std::string s = kind;
  for (const Vec2& p : ring) s += " " + std::to_string(p.x) + " " + std::to_string(p.y);
  return s + "\n";
}

// Covered fractions of every pixel against shapely's exact areas of the region, within one step of
// the 8-bit coverage; where rings overlap inside one pixel (two boxes, a stroke's joins over its
// segments) their union counts once there, not the sum of their areas, within the 1/32 of the
// sample rows.
TEST(SvgFillRings, AlphaIsTheExactCoveredArea) {
  struct AreaCase {
    std::string name;
    Polygons fills;
    Polygons holes;
    bool overlapping = false;
  };
  Polyline hole = rastBox(4.3, 4.6, 8.2, 7.9);
  const Polygons stroke = strokeOutline({{2.2, 3.1}, {9.7, 4.4}, {5.5, 10.6}}, false, 2.6, "round", "round");
  const std::vector<AreaCase> cases = {
      {"square", {rastBox(2.3, 1.6, 7.6, 9.2)}, {}},
      {"triangle", {{{1.2, 10.9}, {6.4, 0.3}, {11.1, 8.8}}}, {}},
      {"overlap", {rastBox(1.5, 1.5, 7.5, 7.5), rastBox(4.25, 3.75, 10.5, 11.25)}, {}, true},
      {"twice", {rastBox(2.3, 1.6, 7.6, 9.2), rastBox(2.3, 1.6, 7.6, 9.2)}, {}, true},
      {"hole", {rastBox(1.7, 2.2, 10.4, 10.1)}, {hole}},
      {"stroke", stroke, {}, true},
      {"past the edges", {{{-30, 5.5}, {40, 2.5}, {6.5, 9.5}}}, {}},
      {"circle", {circlePolygon(6.1, 5.8, 4.7)}, {}},
  };
  std::string question;
  std::vector<SvgRaster> ours;
  for (const AreaCase& c : cases) {
    question += "case " + c.name.substr(0, c.name.find(' ')) + " 12 12\n";
    SvgRaster r = rastBlank(12, 12);
    Polygons rings = c.fills;
    for (const Polyline& f : c.fills) question += rastRingLine("fill", f);
    for (Polyline h : c.holes) {
      // A hole is a ring wound against the one around it.
      if ((polygonArea(h) > 0) == (polygonArea(c.fills[0]) > 0)) std::reverse(h.begin(), h.end());
      question += rastRingLine("hole", h);
      rings.push_back(h);
    }
    fillRings(r, rings, 0xFFFFFF, 1);
    ours.push_back(std::move(r));
  }
  const auto areas = testsupport::askOracle(MIRSEL_SOURCE_DIR "/tests/importexport/data/svgraster_oracle.py",
                                            "areas", question, "svgraster");
  for (size_t n = 0; n < cases.size(); ++n) {
    SCOPED_TRACE(cases[n].name);
    const std::string key = cases[n].name.substr(0, cases[n].name.find(' '));
    for (int j = 0; j < 12; ++j) {
      for (int i = 0; i < 12; ++i) {
        const std::string at = std::to_string(i) + "." + std::to_string(j);
        const auto area = areas.find(key + "." + at);
        ASSERT_NE(area, areas.end());
        const double within = cases[n].overlapping ? 1.0 / 32 + 1.0 / 255 : 1.0 / 255 + 1e-5;
        EXPECT_NEAR(rastPixel(ours[n], i, j)[3], area->second, within) << i << "," << j;
      }
    }
  }
}

double rastPieceLength(const Polyline& p) {
  double len = 0;
  for (size_t k = 0; k + 1 < p.size(); ++k) len += dist(p[k], p[k + 1]);
  return len;
}

TEST(SvgDashes, PiecesFollowThePattern) {
  const Polyline ten{{0, 0}, {10, 0}};
  // Along a bend the pieces run round the corner.
  const Polyline bent{{0, 0}, {4, 0}, {4, 6}};
  const struct {
    const char* name;
    Polyline line;
    std::vector<double> dashes;
    std::vector<std::pair<double, double>> pieces;  // start and end x (or length along for the bend)
  } cases[] = {
      {"three two", ten, {3, 2}, {{0, 3}, {5, 8}}},
      {"odd pattern", ten, {4}, {{0, 4}, {8, 10}}},
      {"zero pattern", ten, {0, 0}, {{0, 10}}},
      {"no pattern", ten, {}, {{0, 10}}},
      {"tiny pattern", ten, {4e-7, 4e-7}, {{0, 10}}},
      // Dashes of no length are pieces of two equal points: dots where the caps are round.
      {"zero dash", ten, {0, 3}, {{0, 0}, {3, 3}, {6, 6}, {9, 9}}},
      {"bend", bent, {5, 1}, {{0, 5}, {6, 10}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Polyline> pieces = dashPolyline(c.line, c.dashes);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    double along = 0;
    size_t k = 0;
    for (const Polyline& p : pieces) {
      if (std::string(c.name) == "bend") {
        // Distance along the bend of the piece's start: its x, or 4 plus its y on the second leg.
        along = p[0].y > 0 ? 4 + p[0].y : p[0].x;
        EXPECT_NEAR(along, c.pieces[k].first, 1e-9);
        EXPECT_NEAR(along + rastPieceLength(p), c.pieces[k].second, 1e-9);
      } else {
        EXPECT_NEAR(p.front().x, c.pieces[k].first, 1e-9);
        EXPECT_NEAR(p.back().x, c.pieces[k].second, 1e-9);
      }
      ++k;
    }
  }
}

}  // namespace
}  // namespace mirsel
