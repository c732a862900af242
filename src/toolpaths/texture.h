// The Texture operation: an area covered with random, overlapping short scoops of a ball nose along
// parallel rows, so that the surface looks tooled by hand. A seed makes the pattern repeatable: the
// generator and the order of its draws are part of the result.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// The original xoroshiro128+ (rotations 55 and 36, shift 14).
struct Xoroshiro128Plus {
  uint64_t s0 = 0, s1 = 0;

  uint64_t next();
  // Advances by 2^64 steps (the generator's published jump polynomial).
  void jump();
  // A number in [0, x) from the top 52 bits of the next output.
  double uniform(double x);
  double between(double a, double b);
};

// The texture's generator for a seed: seeds below 1 count as 1, then the jump and one discarded
// output.
Xoroshiro128Plus textureRandom(int32_t seed);

// The stock rectangle textures everything when no closed vector is chosen (or the selection is not used).
Toolpath textureOp(const std::vector<Path>& paths, const Tool& tool, const TextureParams& params, const Bounds& stock,
                   const OpSetup& setup, const std::string& name);

}  // namespace mirsel
