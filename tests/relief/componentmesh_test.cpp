// Mesh components: source resolution from the triangle size, filter widths, coverage bytes, the
// placement through a source link, the direct fallback and the new component.
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "base/jsontree.h"
#include "helpers.h"
#include "relief/componentmesh.h"

namespace mirsel {
namespace {

// A flat plate of w x h units at height z in squares of the given side, two triangles each.
MeshPtr plate(double w, double h, double side, double z = 1) {
  MeshPtr m = newMesh();
  for (double y = 0; y < h - 1e-9; y += side)
    for (double x = 0; x < w - 1e-9; x += side) {
      double x1 = std::min(x + side, w), y1 = std::min(y + side, h);
      addTriangle(*m, {x, y, z}, {x1, y, z}, {x1, y1, z});
      addTriangle(*m, {x, y, z}, {x1, y1, z}, {x, y1, z});
    }
  meshBounds(*m);
  return m;
}

TEST(MeshComponents, FeatureSizeAndSourceCells) {
  MeshPtr coarse = plate(100, 40, 20);
  EXPECT_DOUBLE_EQ(featureSize(*coarse, 2), 20);
  MeshPtr m = plate(100, 50, 25);  // large triangles: size 25
  EXPECT_DOUBLE_EQ(meshSourceCell(*m, 1, 0.5), 100.0 / 1024);
  EXPECT_EQ(meshFilterWidth(*m, 100.0 / 1024, 2), 0);
  EXPECT_DOUBLE_EQ(meshSourceCell(*m, 1, 0.05), 0.05);
  // Small triangles: up to 2048 cells along the longer side.
  MeshPtr fine = newMesh();
  addTriangle(*fine, {0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0});
  addTriangle(*fine, {100, 50, 0}, {99.99, 50, 0}, {100, 49.99, 0});
  meshBounds(*fine);
  EXPECT_DOUBLE_EQ(meshSourceCell(*fine, 1, 1), 100.0 / 2048);
  EXPECT_NEAR(meshFilterWidth(*fine, 1, 2), 0.99, 1e-9);
  // Triangles half a cell across: half the cell averaged.
  EXPECT_NEAR(meshFilterWidth(*plate(10, 10, 0.5), 1, 2), 0.5, 1e-12);
  // A mesh made from a height field keeps its (scaled) step.
  MeshPtr stepped = plate(100, 30, 10);
  stepped->sampleStep = 0.2;
  EXPECT_DOUBLE_EQ(featureSize(*stepped, 2), 0.2);
  EXPECT_DOUBLE_EQ(meshSourceCell(*stepped, 2, 0.01), 0.4);
  EXPECT_DOUBLE_EQ(meshSourceCell(*stepped, 2, 5), 0.4);
  // Only degenerate triangles: size 0, g / 1024 capped by the model cell, filter 1.
  MeshPtr flat = newMesh();
  addTriangle(*flat, {0, 0, 0}, {50, 0, 1}, {100, 0, 2});
  meshBounds(*flat);
  EXPECT_EQ(featureSize(*flat, 2), 0);
  EXPECT_DOUBLE_EQ(meshSourceCell(*flat, 1, 1), 100.0 / 1024);
  EXPECT_DOUBLE_EQ(meshSourceCell(*flat, 1, 0.01), 0.01);
  EXPECT_EQ(meshFilterWidth(*flat, 1, 2), 1);
  // Facing away counts on its own side; the smaller side wins.
  MeshPtr two = newMesh();
  addTriangle(*two, {0, 0, 0}, {4, 0, 0}, {0, 4, 0});  // area 8, facing +z
  addTriangle(*two, {0, 0, 0}, {0, 1, 0}, {1, 0, 0});  // area 0.5, facing -z
  EXPECT_DOUBLE_EQ(featureSize(*two, 2), 1);
}

TEST(MeshComponents, PlacementSizesAndSamples) {
  MeshPtr m = plate(100, 50, 25, 2);
  MeshPlacement p = rasterizeMeshComponent(*m, 0, 0, 0.5, 1, 10, 20, 0);
  ASSERT_TRUE(p.ref);
  const GridSource& src = *p.ref->source;
  EXPECT_EQ(src.grid.w, 1024);
  EXPECT_EQ(src.grid.h, 512);
  EXPECT_DOUBLE_EQ(src.grid.cell, 100.0 / 1024);
  EXPECT_DOUBLE_EQ(src.cx, 512);
  EXPECT_DOUBLE_EQ(src.cy, 256);
  EXPECT_EQ(p.ref->m[0], 100.0 / 1024);
  // Lattice cells 20 .. 219 and 40 .. 139, fully covered at height 2.
  EXPECT_EQ(p.cellX, 20);
  EXPECT_EQ(p.cellY, 40);
  EXPECT_EQ(p.w, 200);
  EXPECT_EQ(p.h, 100);
  EXPECT_EQ(p.ox, 10);
  EXPECT_EQ(p.oy, 20);
  for (size_t k = 0; k < p.heights.size(); ++k) {
    ASSERT_EQ(p.mask[k], 255) << k;
    ASSERT_NEAR(p.heights[k], 2, 1e-5) << k;
  }
  EXPECT_NEAR(p.ref->ox, 0, 1e-9);
  HeightGrid f{p.w, p.h, p.ox, p.oy, 0.5, p.heights};
  EXPECT_EQ(p.ref->hash, fieldHash(f, p.mask));

  MeshPlacement q = rasterizeMeshComponent(*m, 0, 0, 0.05, 1, 0, 0, 0);
  EXPECT_EQ(q.ref->source->grid.w, 2000);
  EXPECT_EQ(q.ref->source->grid.h, 1000);
}

TEST(MeshComponents, CoverageBytesScaleHeights) {
  MeshPlacement p;
  p.w = 4;
  p.h = 1;
  coverageToField(p, {0.999f, 0.5f, 0.001f, 0}, {3, 3, 3, 3}, 2, 0);
  EXPECT_EQ(p.mask, (Mask{255, 128, 2, 0}));
  EXPECT_FLOAT_EQ(p.heights[0], 6);
  EXPECT_FLOAT_EQ(p.heights[1], static_cast<float>(128.0 / 255 * 6));
  EXPECT_FLOAT_EQ(p.heights[2], static_cast<float>(2.0 / 255 * 6));
  EXPECT_EQ(p.heights[3], 0);
}

TEST(MeshComponents, DirectRasterAndTheTooLargeFallback) {
  MeshPtr m = plate(10, 4, 2, 1.5);
  MeshPlacement d = rasterizeMeshDirect(*m, 0, 0, 0.5, 2, 3.2, 1.1, 0);
  EXPECT_FALSE(d.ref);
  EXPECT_EQ(d.cellX, 6);
  EXPECT_EQ(d.cellY, 2);
  EXPECT_EQ(d.w, 41);  // ceil(2 x 10 / 0.5) + 1
  EXPECT_EQ(d.h, 17);
  EXPECT_EQ(d.ox, 3);
  EXPECT_EQ(d.oy, 1);
  // Columns 7 .. 45 hold the plate whole (world x 3.5 .. 23), at 1.5 x 2 mm.
  EXPECT_EQ(d.mask[5 * 41 + 10], 255);
  EXPECT_FLOAT_EQ(d.heights[5 * 41 + 10], 3);
  // Column 0 spans world 3 .. 3.5 and the plate starts at 3.2: 3 of its 5 sample columns.
  EXPECT_EQ(d.mask[5 * 41 + 0], 153);
  EXPECT_FLOAT_EQ(d.heights[5 * 41 + 0], static_cast<float>(153.0 / 255 * 3));
  EXPECT_EQ(d.mask[16 * 41 + 10], 51);  // the top row reaches 0.1 of 0.5 mm past the plate: 1 of 5 sample rows
  // A source far coarser than a very fine lattice: the placed field would be too large, and so
  // would the direct raster that replaces it; it is refused before anything is allocated.
  MeshPtr stepped = plate(100, 100, 50, 1);
  stepped->sampleStep = 10;
  EXPECT_THROW(rasterizeMeshComponent(*stepped, 0, 0, 0.001, 1, 0, 0, 0), OverflowError);
  EXPECT_THROW(rasterizeMeshDirect(*stepped, 0, 0, 0.001, 1, 0, 0, 0), OverflowError);
  EXPECT_THROW(rasterizeMeshDirect(*stepped, 0, 0, 1e-300, 1, 0, 0, 0), OverflowError);
}

TEST(MeshComponents, AddMeshComponent) {
  auto r = relieftest::latticeRelief(100, 100, 0.5);
  r->nextId = 7;
  MeshPlacement p = rasterizeMeshComponent(*plate(10, 10, 5), 0, 0, 0.5, 1, 2, 3, 0);
  ComponentPtr c = addMeshComponent(*r, p, "Teapot", 10, 2, 3, 0.5, UpAxis::front);
  EXPECT_EQ(c->id, 7);
  EXPECT_EQ(r->nextId, 8);
  EXPECT_TRUE(r->components.empty());
  EXPECT_EQ(c->kind, "mesh");
  EXPECT_EQ(c->name, "Teapot");
  EXPECT_EQ(c->mode, CombineMode::mergeHigh);
  EXPECT_EQ(c->ref, p.ref);
  EXPECT_EQ(c->cellX, p.cellX);
  EXPECT_EQ(c->field->cell, 0.5);
  EXPECT_EQ(c->field->data, p.heights);
  EXPECT_TRUE(fieldMatchesRef(*c));
  EXPECT_EQ(jsonText(*c->params), R"({"fitWidth":10.0,"x":2.0,"y":3.0,"zBase":0.5,"upAxis":2})");
}

}  // namespace
}  // namespace mirsel
