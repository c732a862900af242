// The sources of the renderer's height-field and 3D line programs, for the renderer that compiles
// them and the tools that check them.
#pragma once
#include <array>

#include "views/renderer3d.h"

namespace mirsel {

// blockProg, normalProg, classifyProg, floorProg.
std::array<ProgramSource, 4> terrainProgramSources();
// raisedLineProg, arrowProg.
std::array<ProgramSource, 2> lineProgramSources();

}  // namespace mirsel
