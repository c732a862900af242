// The sources of the renderer's height-field and 3D line programs, for the renderer that compiles
// them and the tools that check them.
#pragma once
#include <array>
#include <string>

#include "views/renderer3d.h"

namespace mirsel {

// blockProg, normalProg, classifyProg, floorProg.
std::array<ProgramSource, 4> terrainProgramSources();
// raisedLineProg, arrowProg.
std::array<ProgramSource, 2> lineProgramSources();
// sweepProg, cutCompositeProg, cutWallProg.
std::array<ProgramSource, 3> sweepProgramSources();
// The stock lighting shared by the programs that light a base colour: stockLight(base, n, v), with
// the uniform uLightDir.
std::string stockLightingSource();

}  // namespace mirsel
