// The preview of what an undercutting cutter removes out of sight of the height-field simulation:
// the cutter's undercut profile sampled from its radius bands, the half cross-section of its
// undercut zone, and that section swept along the toolpath's cutting pieces as a closed mesh, with
// the bookkeeping that lets the view draw it only as far as the simulation has come.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

inline constexpr int kUndercutSamples = 512;

struct UndercutProfile {
  double height = 0;
  std::vector<double> outer;  // outline radius at height i * height / 511
  std::vector<double> inner;  // radius solid from that height up to the top
  double maxUndercut = 0;
};

struct SectionVertex {
  double r = 0, z = 0;
  double nr = 0, nz = 0;  // outward normal in the radius-height plane
};

struct UndercutSection {
  std::vector<SectionVertex> vertices;
  std::vector<std::pair<int32_t, int32_t>> lines;
  double maxRadius = 0;
  double zLow = 0, zHigh = 0;
};

UndercutProfile undercutProfile(const Tool& tool);
UndercutSection undercutSection(const UndercutProfile& profile);
// Douglas-Peucker simplification of an open polyline of (r, z) points.
std::vector<Vec2> simplifyProfile(const std::vector<Vec2>& points, double tolerance);

struct SweepSegment {
  Vec3 p0, p1;
  int32_t moveIndex = 0;
};

struct SweptVertex {
  float x, y, z;
  float nx, ny, nz;
  float lateral;
  float along;
  float profileZ;
  float tag;
};
static_assert(sizeof(SweptVertex) == 40, "the GPU reads ten packed floats per vertex");

struct SweptMesh {
  std::vector<SweptVertex> vertices;
  std::vector<int32_t> indices;
  std::vector<SweepSegment> segments;
  std::vector<int32_t> sideIndexCounts;
  std::vector<int32_t> endIndexCounts;
  std::vector<bool> runEnds;
  std::vector<int32_t> moveToSegment;
  int32_t toolFirstIndex = 0;
  int32_t toolIndexCount = 0;
  UndercutSection section;
  double maxRadius = 0, zLow = 0, zHigh = 0;
};

struct SweptProgress {
  int32_t indexCount = 0;
  double activeSegment = 1e12;
  Vec3 point;
  Vec3 leftNormal;
  Vec3 dir;
  bool partial = false;
};

std::vector<SweepSegment> feedSegments(const ToolpathData& tp);
std::vector<SweepSegment> undercutSegments(const ToolpathData& tp, double stockTop);
SweptMesh buildSweptMesh(const UndercutProfile& profile, const std::vector<SweepSegment>& segments,
                         int32_t moveCount);
SweptProgress sweptMeshProgress(const SweptMesh& mesh, int32_t movesDone, bool partial, Vec3 toolPosition);

// Building blocks of the mesh.
int32_t addSectionRing(SweptMesh& mesh, const UndercutSection& section, Vec3 centre, double a, double b,
                       double scale, double side, double tag);
void joinRings(SweptMesh& mesh, const UndercutSection& section, int32_t ringA, int32_t ringB);
void addOrientedTriangle(SweptMesh& mesh, int32_t i0, int32_t i1, int32_t i2, Vec3 reference);
void addCornerFan(SweptMesh& mesh, const UndercutSection& section, Vec3 centre, int32_t fromRing, int32_t toRing,
                  Vec2 startDir, double angle);
void addSectionCap(SweptMesh& mesh, const UndercutSection& section, Vec3 centre, int32_t ring, Vec3 reference);
Vec2 rotateXY(Vec2 v, double angle);

}  // namespace mirsel
