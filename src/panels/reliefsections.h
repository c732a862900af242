// The toolpath editor's sections for the operations that cut in depth along a model or strokes:
// 3D Roughing, 3D Finishing, Fluting and Texture. Each draws its rows in order between the form's
// head and its foot, on the open operation's parameters.
#pragma once

#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// tool: the form's main tool as the frame read it.
void rough3dSection(AppContext& app, const Tool& tool);
void finish3dSection(AppContext& app);
void flutingSection(AppContext& app);
void textureSection(AppContext& app, const Tool& tool);
// A Texture record never set up (its greatest depth 0 or less) takes every default.
void settleTextureParams(TextureParams& p);

}  // namespace mirsel
