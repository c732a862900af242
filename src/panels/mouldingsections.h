// The toolpath editor's sections for the two operations that shape an edge with a profile: Edge
// Form (a form tool run along the vectors at one height) and Moulding (a profile vector swept
// along drive rails). The Moulding section measures its selection each frame: the rails and the
// profile, the fit of the profile in the material and the corners of the rails.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "document/document.h"
#include "operations/moulding.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// tool: the form's main tool as the frame read it.
void edgeFormSection(AppContext& app, const Tool& tool);
void mouldingSection(AppContext& app, const Tool& tool);

// What the selection makes of a Moulding: the number of rails and, with a profile (the last
// selected vector of two or more), its outline measured at 0.01 mm, whether its first path is
// closed, and the corners of the rails.
struct MouldingSelectionMeasure {
  bool hasProfile = false;
  bool profileClosed = false;
  size_t rails = 0;
  MouldingProfile profile;
  std::vector<CornerHandle> corners;
};
MouldingSelectionMeasure measureMouldingSelection(AppContext& app);
// The measure of the selection as the section shows it: measured again only when the rails, the
// profile or any of their paths differ (exactly) from those of the last measure.
struct MouldingMeasureCache {
  std::vector<int32_t> ids;            // the rails, then the profile
  std::vector<std::vector<Path>> paths;  // their paths when measured
  bool valid = false;
  MouldingSelectionMeasure measure;
  // The corner line of that measure, with the corner settings it was counted for.
  bool lineValid = false;
  bool lineSharpDefault = false;
  std::vector<MouldingCorner> lineOverrides;
  std::string cornersLine;
};
const MouldingSelectionMeasure& cachedMouldingMeasure(AppContext& app);
// mouldingCornersLine of the cached measure, counted again only when it or the corner settings
// changed.
const std::string& cachedMouldingCornersLine(AppContext& app, const MouldingParams& p);
// The corners of every path of the selected rails: the ones the generator rounds or keeps sharp.
std::vector<CornerHandle> mouldingCornerHandles(AppContext& app);

// Where the profile sits in the material: the cut depth below the stock top and the profile's top.
struct MouldingFit {
  double cutDepth = 0;
  double profileTop = 0;
  bool fits = true;       // neither deeper than the material nor above its top
  bool aboveTop = false;  // the profile's top lies above the stock top
};
MouldingFit mouldingFit(const MouldingProfile& profile, const MouldingParams& p, const Job& job);
// "  Corners: 2 sharp, 2 round (1 inside, 3 outside)"; empty without corners.
std::string mouldingCornersLine(const MouldingParams& p, const std::vector<CornerHandle>& corners);

// Corner picking lasts only while the Moulding form is open, crossing picking while the Rope form is.
void turnOffClosedFormPicks(AppContext& app);

}  // namespace mirsel
