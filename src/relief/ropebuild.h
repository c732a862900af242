// The rope surface along each drive (twisted strands, a braid, or a chain of copies of a link
// component, with rises and dips where passes cross) and the builder that lays it on the lattice.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "relief/relief.h"
#include "relief/rope.h"

namespace mirsel {

// The masked block of a link component, scaled so that its extent in y equals the rope's width.
struct LinkShape {
  bool found = false;
  HeightGridPtr field;
  Mask mask;
  int32_t minCol = 0;
  int32_t minRow = 0;
  int32_t cols = 0;
  int32_t rows = 0;
  double minH = 0;
  double scale = 1;
  double linkLength = 0;
};

struct CrossingBump {
  double s = 0;
  double dz = 0;
};

struct RopeContext {
  RopeParams params;
  std::vector<RopeDrive> drives;
  double halfWidth = 0;
  bool isComponent = false;
  bool isBraided = false;
  LinkShape link;
  std::vector<double> layLengths;
  std::vector<double> spacings;
  int32_t strands = 1;
  double twistSign = 1;
  double groove = 0;
  double strandHalfWidth = 0;
  double amplitude = 0;
  double crossHalfLength = 0;
  double depthScale = 0;
  std::vector<std::vector<CrossingBump>> bumps;
};

LinkShape linkFromComponent(const Component* c, double width);
// Height of one copy of the link at u mm along it and v mm across it; -1 outside it.
double linkHeightAt(const LinkShape& link, double u, double v);
// The derived sizes, link and crossing bumps for the drive paths; false when there is no rope to lay
// (no drive, no width, or a component rope without a link).
bool prepareRopeContext(RopeContext& ctx, const std::vector<Path>& drives, const RopeParams& params,
                        const Component* linkComponent);
// -1 where the rope has no surface, else a height of 0 or more.
double ropeHeightAt(const RopeContext& ctx, int32_t drive, double s, double offset);

// The mitre at a joint where d1 turns into d2, seen from an edge of direction dir.
std::pair<bool, double> joinMitre(Vec2 d1, Vec2 d2, Vec2 dir);
// A "rope" component along the drives; not added to the relief.
ComponentPtr buildRope(Relief& relief, const std::vector<Path>& drives, const RopeParams& params,
                       const Component* linkComponent, const std::string& name);

}  // namespace mirsel
