// The Profile operation: cuts along the selected vectors, outside or inside closed ones (right or
// left of open ones) with the tool's edge on the line, or with its centre on the line; down to the
// cut depth in passes, optionally over holding tabs, entering by a ramp or by leads, and optionally
// finishing the walls with a last full-depth pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "toolpaths/opparams.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

// One contour ready to cut, made and used within one calculation.
struct ProfileContour {
  Path path;      // the contour with arcs fitted to its points
  Polyline ring;  // the points the arcs were fitted to
  bool closed = false;
  bool leadRight = false;    // the free side, where leads go, is right of the direction of travel
  int32_t sourceId = 0;      // design id of the closed vector it came from; 0 for open vectors
  bool reversed = false;     // runs opposite to its source vector
  double overlap = 0;        // how far past its start a closed contour runs before leaving
  double startFrac = 0;      // where along its source vector it starts, as a fraction of the length
  LeadSettings lead;         // the lead it gets, possibly shortened or switched off
  bool tabsDropped = false;  // too short for the tabs asked for: cut without them
};

// How the Profile travels its closed contours. The region's contours come with outlines
// counter-clockwise and holes clockwise; ccwOutlines keeps that order, otherwise every contour is
// walked the other way, so a hole always turns against its outline.
struct ProfileTravel {
  bool ccwOutlines = false;
};
ProfileTravel profileTravel(const ProfileParams& params);
// Whether the leads of a closed contour walked counter-clockwise (ringCcw) or not go on the right
// of the direction of travel: the free side for a cut beside the line, the outside of the contour
// for a cut on the line.
bool profileLeadRight(const ProfileParams& params, bool ringCcw);
// The unit normal on the leads' side of the unit direction d.
Vec2 leadNormalOf(Vec2 d, bool right);

// The toolpath "Profile" of the vectors (ids: one per vector, missing ones count as 0), with a
// finishing run when the parameters ask for one. Sets tabsDropped and leadsDropped.
Toolpath profileOp(const std::vector<Path>& vectors, const std::vector<int32_t>& ids, const Tool& tool,
                   const ProfileParams& params, const OpSetup& setup, const std::string& name);
// One run of the operation, with its time estimate.
Toolpath profileCore(const std::vector<Path>& vectors, const std::vector<int32_t>& ids, const Tool& tool,
                     const ProfileParams& params, const OpSetup& setup, const std::string& name);

}  // namespace mirsel
