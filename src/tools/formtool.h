// The sampled solid of tools with an arbitrary half-section (form tools and thread mills). Such a
// section may undercut (a T-slot blade on a narrow neck, a dovetail, a ball on a neck), so no
// height function of the radius describes it: the solid is sampled once, kept in the tool with the
// key of the geometry it was built for, and queries are answered from the samples.
//
// r is the distance from the axis and z the height above the tip, in mm. A height of 1e6 stands for
// open to the top (the solid runs on through the shank).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tools/tool.h"

namespace mirsel {

inline constexpr double kOpenTop = 1e6;
inline constexpr int kFormSamples = 512;
inline constexpr int kFormRows = 256;

// A height interval in which the tool is solid at one radius.
struct HeightSpan {
  double lo = 0;
  double hi = 0;
};

inline bool operator==(const HeightSpan& a, const HeightSpan& b) {
  return a.lo == b.lo && a.hi == b.hi;
}

// A range of radii over which the solid spans are the same.
struct ProfileBand {
  double rLo = 0;
  double rHi = 0;
  std::vector<HeightSpan> spans;
};

// Built once and never changed afterwards, so tools and their clones on any thread may share it.
struct FormToolAnalysis {
  uint32_t key = 0;  // formProfileHash of the tool it was built for
  double height = 0;
  double maxRadius = 0;
  std::array<double, kFormSamples> samples{};  // solid radius at i * height / 511
  std::vector<std::vector<HeightSpan>> rows;   // row j: the radius j * maxRadius / 255
  std::vector<ProfileBand> bands;
  bool undercut = false;
};

using FormAnalysis = FormToolAnalysis;

// Key of the tool's cutting geometry: the section, shank diameter and neck length.
uint32_t formProfileHash(const ToolData& tool);
// Outer radius of the solid at height z, or -1 where there is none.
double solidRadiusAt(const ToolData& tool, double z);
// The cached analysis, rebuilt (and stored in the tool) when its key no longer matches.
std::shared_ptr<const FormToolAnalysis> analyseFormTool(const ToolData& tool);

bool formToolUndercuts(const ToolData& tool);
std::vector<ProfileBand> formToolBands(const ToolData& tool);
// Height at which the undercut begins; 1e6 when there is none.
double undercutHeight(const ToolData& tool);
// Lowest solid height at radius r, interpolated between rows; +infinity beyond the section.
double formToolHeightAt(const ToolData& tool, double r);
// Height from which the tool is solid all the way up at radius r; +infinity where it never is.
double toolColumnBaseAt(const ToolData& tool, double r);
// Top of the lowest solid span at radius r; -infinity where there is none.
double toolFirstSolidTopAt(const ToolData& tool, double r);

}  // namespace mirsel
