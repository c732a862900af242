// The toolpath editor's sections for the three laser operations: Laser Cut (the beam along the
// vectors, with passes, wobble, perforation, tabs and the cut order), Laser Fill (lines or inward
// rings inside closed vectors) and Laser Picture (the selected image burnt row by row). Each draws
// its rows in order between the form's head and its foot, on the open operation's parameters.
#pragma once

#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// tool: the form's main tool as the frame read it.
void laserCutSection(AppContext& app, const Tool& tool);
void laserFillSection(AppContext& app, const Tool& tool);
void laserPictureSection(AppContext& app, const Tool& tool);

}  // namespace mirsel
