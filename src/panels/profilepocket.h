// The toolpath editor's sections for Profile and Pocket: their rows in order between the form's
// head and its foot, on the open operation's Profile or Pocket parameters. The Profile section
// also starts and ends the 2D view's placing of tabs and lead-ins by hand.
#pragma once

#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// tool: the form's main tool as the frame read it.
void profileSection(AppContext& app, const Tool& tool);
void pocketSection(AppContext& app, const Tool& tool);

}  // namespace mirsel
