// Triangle meshes: reading binary and ASCII STL and OBJ, writing binary STL and OBJ, turning an
// imported mesh so that a chosen side faces up, and rasterising meshes into height data.
//
// Mesh files come from anyone. The readers check every count against the bytes present, keep
// vertex indices within 32 bits, and refuse coordinates that are not finite, so nothing that reaches
// the rasterisers is NaN or infinite. Failures: ValueError for bad content ("invalid float: ",
// "OBJ: ...", "unsupported mesh format: "), std::runtime_error for files that cannot be read or are
// not STL at all ("not a valid STL file: ", "binary STL too short (", "cannot open: ").
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geometry/types.h"

namespace mirsel {

struct Mesh {
  std::vector<Vec3> vertices;
  std::vector<std::array<int32_t, 3>> triangles;
  std::vector<Vec3> normals;  // one unit normal per triangle, (0, 0, 0) when degenerate; may be stale
  Vec3 boundsMin{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                 std::numeric_limits<double>::infinity()};
  Vec3 boundsMax{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()};
  double sampleStep = 0;  // the step of the height field the mesh was made from; 0 for files
};
using MeshPtr = std::shared_ptr<Mesh>;

// The side of a model that faces up after import; its number is its row in the import form's list
// and what a mesh component's parameters keep.
enum class UpAxis : uint8_t { top = 0, bottom = 1, front = 2, back = 3, left = 4, right = 5 };
constexpr int32_t upAxisIndex(UpAxis a) { return static_cast<int32_t>(a); }
// "Top", "Bottom", "Front", "Back", "Left", "Right"; "" for a value outside them.
std::string upAxisName(UpAxis axis);

MeshPtr newMesh();
void meshBounds(Mesh& mesh);
void computeNormals(Mesh& mesh);
void addTriangle(Mesh& mesh, Vec3 a, Vec3 b, Vec3 c);

// By extension, ignoring case: ".stl" or ".obj".
MeshPtr loadMesh(const std::string& path);
MeshPtr loadStl(const std::string& path);
// loadStl's choice on bytes already read; path only names the file in messages.
MeshPtr parseStlBytes(std::string_view bytes, const std::string& path);
MeshPtr parseAsciiStl(std::string_view text);
MeshPtr parseBinaryStl(std::string_view bytes);
MeshPtr parseObj(const std::string& path);
MeshPtr parseObjText(std::string_view text);
int32_t parseObjIndex(std::string_view token, int64_t vertexCount);

// The whole file is built in memory, written beside the target and renamed over it.
void writeObj(const Mesh& mesh, const std::string& path, const std::string& name);
std::string objText(const Mesh& mesh, const std::string& name);
void writeBinaryStl(Mesh& mesh, const std::string& path);
std::string binaryStlBytes(Mesh& mesh);

MeshPtr orientMesh(const Mesh& mesh, UpAxis upAxis, int32_t quarterTurns);
MeshPtr flipMesh(const Mesh& mesh, bool aboutY);

// ---- Rasterising ----

// A triangle in the raster frame: (u, v) in the grid plane and depth d.
struct RasterTriangle {
  double u[3];
  double v[3];
  double d[3];
};

// Writes the triangle's depth into every cell of a cols x rows grid whose centre it covers,
// keeping the larger value.
void rasterTriangleMax(float* grid, int32_t cols, int32_t rows, double originX, double originY, double cell,
                       const RasterTriangle& t);
// The highest depth along the axis (0 x, 1 y, 2 z) at every cell centre, -infinity where none.
// A cell of 0 or below raises ValueError "cellSize must be positive".
std::vector<float> rasterizeHeightfield(const Mesh& mesh, double originX, double originY, double cell, int32_t cols,
                                        int32_t rows, int32_t axis, bool flip);
std::vector<double> boxWeights(double width, int32_t n);
// Samples per cell side for a requested count: odd, 1 to 15.
int32_t coverageSamples(int32_t samples);
// Rows per band of the coverage rasteriser.
int32_t coverageBandRows(int32_t cols, int32_t p, int32_t rows);
// (coverage, height above the cut level) per cell.
std::pair<std::vector<float>, std::vector<float>> rasterizeCoverage(const Mesh& mesh, double originX, double originY,
                                                                    double cell, int32_t cols, int32_t rows,
                                                                    double cutLevel, double countLevel,
                                                                    double filterWidth, int32_t axis, int32_t samples);

}  // namespace mirsel
