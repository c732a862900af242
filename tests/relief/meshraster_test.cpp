// Rasterising meshes: highest surfaces against a brute-force numpy ray cast (data/gen_mesh_raster.py),
// exact planes and spheres, coverage, box weights and bands.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "base/errors.h"
#include "relief/mesh.h"

namespace mirsel {
namespace {

// Each line of the case file starts with a tag. A mesh line begins an empty mesh, v and t lines
// fill it, and a grid line sets the parameters that the following h line is checked with, so one
// mesh can serve several grids.
TEST(MeshRaster, HeightfieldsAgreeWithARayCast) {
  std::ifstream in(std::string(MIRSEL_TEST_DATA) + "/mesh_raster_cases.txt");
  std::string line, tag;
  MeshPtr mesh;
  int grids = 0;
  double ox = 0, oy = 0, cell = 0;
  int32_t cols = 0, rows = 0, axis = 0, flip = 0;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    s >> tag;
    if (tag == "mesh") {
      mesh = newMesh();
    } else if (tag == "v") {
      Vec3 p;
      s >> p.x >> p.y >> p.z;
      mesh->vertices.push_back(p);
    } else if (tag == "t") {
      std::array<int32_t, 3> t;
      s >> t[0] >> t[1] >> t[2];
      mesh->triangles.push_back(t);
    } else if (tag == "grid") {
      s >> ox >> oy >> cell >> cols >> rows >> axis >> flip;
    } else if (tag == "h") {
      std::vector<float> got = rasterizeHeightfield(*mesh, ox, oy, cell, cols, rows, axis, flip != 0);
      ASSERT_EQ(got.size(), static_cast<size_t>(cols * rows));
      std::string word;
      for (size_t k = 0; k < got.size(); ++k) {
        // Read as a word because stream extraction into a double does not accept "-inf". Uncovered
        // cells are then compared exactly, since the difference of two equal infinities is NaN.
        s >> word;
        if (word == "-inf") {
          EXPECT_EQ(got[k], -INFINITY) << "grid " << grids << " cell " << k;
        } else {
          EXPECT_NEAR(got[k], std::stod(word), 1e-5) << "grid " << grids << " cell " << k;
        }
      }
      ++grids;
    }
  }
  // Without this count a missing or shortened case file would pass, as the loop would compare
  // little or nothing.
  EXPECT_EQ(grids, 36);
}

TEST(MeshRaster, WrittenCases) {
  MeshPtr m = newMesh();
  // Covers the centre (0.5, 0.5) of a 2 x 2 grid's lower-left cell only.
  addTriangle(*m, {0, 0, 3}, {1.4, 0, 3}, {0, 1.4, 3});
  // Cells run along x first, from the lower left. The slanted edge is x + y = 1.4: the first
  // centre sums to 1, the next ones to 2 and more.
  std::vector<float> g = rasterizeHeightfield(*m, 0, 0, 1, 2, 2, 2, false);
  EXPECT_EQ(g, (std::vector<float>{3, -INFINITY, -INFINITY, -INFINITY}));
  // Two triangles sharing an edge through a centre both write it; the higher stays.
  MeshPtr two = newMesh();
  addTriangle(*two, {0, 0, 1}, {1, 1, 1}, {0, 1, 1});
  addTriangle(*two, {0, 0, 2}, {1, 0, 2}, {1, 1, 2});
  EXPECT_EQ(rasterizeHeightfield(*two, 0, 0, 1, 1, 1, 2, false)[0], 2);
  // Flipped, the heights become -1 and -2, so the surface that was lower is now the highest.
  EXPECT_EQ(rasterizeHeightfield(*two, 0, 0, 1, 1, 1, 2, true)[0], -1);
  // Edge-on, it writes nothing.
  MeshPtr edge = newMesh();
  addTriangle(*edge, {0, 0.5, 0}, {1, 0.5, 0}, {0.5, 0.5, 5});
  // Seen from above the triangle is a segment straight through the centre, with no area to
  // interpolate over.
  EXPECT_EQ(rasterizeHeightfield(*edge, 0, 0, 1, 1, 1, 2, false)[0], -INFINITY);
  EXPECT_TRUE(rasterizeHeightfield(*m, 0, 0, 1, -3, 2, 2, false).empty());
  // NaN is in the list because a test written as c <= 0 is false for it and would let it through.
  for (double c : {0.0, -1.0, std::nan("")}) {
    try {
      rasterizeHeightfield(*m, 0, 0, c, 2, 2, 2, false);
      ADD_FAILURE();
    } catch (const ValueError& e) {
      EXPECT_STREQ(e.what(), "cellSize must be positive");
    }
    EXPECT_THROW(rasterizeCoverage(*m, 0, 0, c, 2, 2, 0, 0, 0, 2, 5), ValueError);
  }
  // Far-off triangles neither overflow the cell ranges nor write.
  MeshPtr far = newMesh();
  // The corners lie far beyond any 32-bit cell index, so the ranges must be clamped before they
  // are converted. Products of two such lengths stay near 1e300, within a double.
  addTriangle(*far, {-1e150, -1e150, 1}, {1e150, -1e150, 1}, {0, 1e150, 1});
  EXPECT_EQ(rasterizeHeightfield(*far, 0, 0, 1, 2, 2, 2, false)[0], 1);
}

TEST(MeshRaster, PlanesExactlyAndSpheresWithinTheirChords) {
  // A tilted plane z = 0.3 x - 0.2 y + 4 over [0, 10]^2 in 50 triangles: every centre gets the plane.
  MeshPtr plane = newMesh();
  auto z = [](double x, double y) { return 0.3 * x - 0.2 * y + 4; };
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      double x0 = 2 * i, y0 = 2 * j, x1 = x0 + 2, y1 = y0 + 2;
      addTriangle(*plane, {x0, y0, z(x0, y0)}, {x1, y0, z(x1, y0)}, {x1, y1, z(x1, y1)});
      addTriangle(*plane, {x0, y0, z(x0, y0)}, {x1, y1, z(x1, y1)}, {x0, y1, z(x0, y1)});
    }
  std::vector<float> g = rasterizeHeightfield(*plane, 0, 0, 0.25, 40, 40, 2, false);
  // The tolerance is that of the 32-bit result: heights lie between 2 and 7, where neighbouring
  // floats are up to about 5e-7 apart.
  for (int j = 0; j < 40; ++j)
    for (int i = 0; i < 40; ++i) EXPECT_NEAR(g[j * 40 + i], z((i + 0.5) * 0.25, (j + 0.5) * 0.25), 2e-6);
  // A hemisphere of radius 5 in latitude-longitude triangles: below the sphere by at most the chord sag.
  MeshPtr dome = newMesh();
  const int nl = 48, nm = 96;
  // a runs from the pole at 0 down to the rim at nl, b once around. At a = 0 all points coincide,
  // so the second triangle of each pair there has no area.
  auto pt = [](int a, int b) {
    double th = M_PI / 2 * a / nl, ph = 2 * M_PI * b / nm;
    return Vec3{5 * std::sin(th) * std::cos(ph), 5 * std::sin(th) * std::sin(ph), 5 * std::cos(th)};
  };
  for (int a = 0; a < nl; ++a)
    for (int b = 0; b < nm; ++b) {
      addTriangle(*dome, pt(a, b), pt(a + 1, b), pt(a + 1, b + 1));
      addTriangle(*dome, pt(a, b), pt(a + 1, b + 1), pt(a, b + 1));
    }
  g = rasterizeHeightfield(*dome, -5, -5, 0.2, 50, 50, 2, false);
  // A chord across an angle d sags by r (1 - cos(d / 2)). The half steps are pi / 96 around and pi
  // / 192 down, which gives about 0.0033 together.
  double sag = 5 * (1 - std::cos(M_PI / nm)) + 5 * (1 - std::cos(M_PI / 4 / nl)) + 1e-6;
  int inside = 0;
  for (int j = 0; j < 50; ++j)
    for (int i = 0; i < 50; ++i) {
      double x = -5 + (i + 0.5) * 0.2, y = -5 + (j + 0.5) * 0.2, r2 = x * x + y * y;
      // Near the rim the dome is steep, and a small sag becomes a large drop in height, magnified
      // by 5 / z. At radius 4.8 z is 1.4 and the factor about 3.6, which the factor 5 below
      // covers.
      if (r2 > 4.8 * 4.8) continue;
      double exact = std::sqrt(25 - r2);
      EXPECT_LE(g[j * 50 + i], exact + 1e-6);
      EXPECT_GE(g[j * 50 + i], exact - sag * 5);
      ++inside;
    }
  // About 1800 centres lie within radius 4.8, so this shows that the bounds above were really
  // tested.
  EXPECT_GT(inside, 1500);
}

TEST(MeshRaster, BoxWeightsSamplesAndBands) {
  EXPECT_EQ(boxWeights(0, 5), (std::vector<double>{0, 0, 1, 0, 0}));
  std::vector<double> full = boxWeights(1, 5);
  for (double w : full) EXPECT_NEAR(w, 0.2, 1e-15);
  // A width of 0.2 spans [-0.1, 0.1], exactly the middle fifth, so the neighbours get nothing.
  EXPECT_EQ(boxWeights(0.2, 5), (std::vector<double>{0, 0, 1, 0, 0}));
  std::vector<double> mid = boxWeights(0.5, 5);  // [-0.25, 0.25] over fifths: 0, 0.15, 0.2, 0.15, 0 of 0.5
  EXPECT_NEAR(mid[0], 0, 1e-15);
  EXPECT_NEAR(mid[1], 0.3, 1e-12);
  EXPECT_NEAR(mid[2], 0.4, 1e-12);
  EXPECT_NEAR(mid[3], 0.3, 1e-12);
  // The counts returned here are odd, which puts one sample on the cell's centre: 0 is raised to
  // 1, 4 to 5, and 20 is held at 15.
  EXPECT_EQ(coverageSamples(0), 1);
  EXPECT_EQ(coverageSamples(4), 5);
  EXPECT_EQ(coverageSamples(20), 15);
  // A row of 3000 cells at 5 x 5 samples holds 75000, so 53 rows come to 3975000 samples. A band
  // has no more rows than the grid, as in the next case, and never fewer than one, however wide
  // the grid.
  EXPECT_EQ(coverageBandRows(3000, 5, 1000), 53);
  EXPECT_EQ(coverageBandRows(3000, 5, 20), 20);
  EXPECT_EQ(coverageBandRows(1000000, 15, 20), 1);
}

MeshPtr square(double x0, double y0, double x1, double y1, double z) {
  MeshPtr m = newMesh();
  addTriangle(*m, {x0, y0, z}, {x1, y0, z}, {x1, y1, z});
  addTriangle(*m, {x0, y0, z}, {x1, y1, z}, {x0, y1, z});
  return m;
}

TEST(MeshRaster, Coverage) {
  // A surface 2 above the cut over the left half of a cell.
  auto [c, h] = rasterizeCoverage(*square(0, 0, 0.5, 1, 2), 0, 0, 1, 1, 1, 0, -1e-6, 0, 2, 5);
  EXPECT_NEAR(c[0], 0.6, 1e-6);  // 3 of 5 sample columns lie at or left of 0.5
  // The height is taken over covered samples alone, so the empty part of the cell does not pull it
  // down.
  EXPECT_EQ(h[0], 2);
  // Sample centres lie at (i + 0.5) / 15, and i = 0 to 7 reach 0.5, so 8 of 15 are covered.
  auto [c5, h5] = rasterizeCoverage(*square(0, 0, 0.5, 1, 2), 0, 0, 1, 1, 1, 0, -1e-6, 0, 2, 15);
  EXPECT_NEAR(c5[0], 0.5333333, 1e-6);
  EXPECT_EQ(h5[0], 2);
  // Below the cut level nothing counts; exactly at it, covered with height 0.
  auto [cb, hb] = rasterizeCoverage(*square(0, 0, 2, 2, -1), 0, 0, 1, 2, 2, 0, -1e-6, 1, 2, 5);
  EXPECT_EQ(cb, std::vector<float>(4, 0));
  EXPECT_EQ(hb, std::vector<float>(4, 0));
  // The threshold passed is 1e-6 under the cut level, so a surface lying exactly on the cut is not
  // lost to rounding.
  auto [ca, ha] = rasterizeCoverage(*square(0, 0, 2, 2, 0), 0, 0, 1, 2, 2, 0, -1e-6, 1, 2, 5);
  EXPECT_EQ(ca, std::vector<float>(4, 1));
  EXPECT_EQ(ha, std::vector<float>(4, 0));
  // The filter: a narrow one takes the centre sample, a wide one the mean of the covered samples.
  MeshPtr ramp = newMesh();
  addTriangle(*ramp, {0, 0, 0}, {1, 0, 1}, {1, 1, 1});
  addTriangle(*ramp, {0, 0, 0}, {1, 1, 1}, {0, 1, 0});
  // The ramp is z = x. The centre sample gives 0.5, and the five columns at 0.1 to 0.9 average to
  // the same.
  auto [cn, hn] = rasterizeCoverage(*ramp, 0, 0, 1, 1, 1, 0, -1e-6, 0, 2, 5);
  auto [cw, hw] = rasterizeCoverage(*ramp, 0, 0, 1, 1, 1, 0, -1e-6, 1, 2, 5);
  EXPECT_EQ(cn[0], 1);
  EXPECT_NEAR(hn[0], 0.5, 1e-6);
  EXPECT_NEAR(hw[0], 0.5, 1e-6);
  auto [e1, e2] = rasterizeCoverage(*ramp, 0, 0, 1, 0, 5, 0, 0, 0, 2, 5);
  EXPECT_TRUE(e1.empty());
}

TEST(MeshRaster, SeveralBandsEqualOneBandAtATime) {
  // 3000 columns at 5 samples: bands of 53 rows, so 120 rows take three bands.
  MeshPtr dome = newMesh();
  const int n = 40;
  // Heights swing between about -2 and 4, so the cut at 0.5 leaves both covered and uncovered
  // cells to compare.
  auto z = [](double x, double y) { return 3 * std::sin(x * 0.01) * std::cos(y * 0.07) + 1; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      double x0 = 3000.0 * i / n, x1 = 3000.0 * (i + 1) / n, y0 = 120.0 * j / n, y1 = 120.0 * (j + 1) / n;
      addTriangle(*dome, {x0, y0, z(x0, y0)}, {x1, y0, z(x1, y0)}, {x1, y1, z(x1, y1)});
      addTriangle(*dome, {x0, y0, z(x0, y0)}, {x1, y1, z(x1, y1)}, {x0, y1, z(x0, y1)});
    }
  auto [cov, hts] = rasterizeCoverage(*dome, 0, 0, 1, 3000, 120, 0.5, 0.5 - 1e-6, 0.5, 2, 5);
  // The bands hold rows 0 to 52, 53 to 105 and 106 to 119, so these rows include both sides of
  // each seam and the two ends.
  for (int32_t r : {0, 52, 53, 60, 105, 106, 119}) {
    // Starting a one-row grid at y = r puts its samples where the full grid has them. Both r and
    // the cell size are whole numbers, so the results can be compared exactly.
    auto [c1, h1] = rasterizeCoverage(*dome, 0, r, 1, 3000, 1, 0.5, 0.5 - 1e-6, 0.5, 2, 5);
    for (int32_t i = 0; i < 3000; ++i) {
      ASSERT_EQ(cov[static_cast<size_t>(r) * 3000 + static_cast<size_t>(i)], c1[static_cast<size_t>(i)]) << r << " " << i;
      ASSERT_EQ(hts[static_cast<size_t>(r) * 3000 + static_cast<size_t>(i)], h1[static_cast<size_t>(i)]) << r << " " << i;
    }
  }
}

}  // namespace
}  // namespace mirsel
