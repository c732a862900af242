// The toolpath editor's sections for the cuts made with a V-bit's flank or along the line: V-Carve
// with its optional flat floor cleared by a second tool, Quick Engrave at one depth, and Prism
// Carving. Each draws its rows in order between the form's head and its foot.
#pragma once

#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// tool: the form's main tool as the frame read it.
void vcarveSection(AppContext& app, const Tool& tool);
void engraveSection(AppContext& app);
void prismSection(AppContext& app, const Tool& tool);

// A V-Bit or an Engraving tool: the cutters whose flank these cuts rely on.
bool cutsWithVFlank(const Tool& tool);

}  // namespace mirsel
