// The toolpath editor's section for Chamfer: the slope's angle, width and depth (the one typed last
// kept when the angle changes), the side and fall of the face, its entry, and what the chamfer
// plan says of the main tool with the form's cutting data.
#pragma once

#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct ChamferPlan;

// tool: the form's main tool as the frame read it.
void chamferSection(AppContext& app, const Tool& tool);

// The deepest pass of the plan below the material top (mm).
double chamferGreatestDepth(const ChamferPlan& plan);

}  // namespace mirsel
