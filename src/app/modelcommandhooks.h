// Gives the shell, the menus and the views the vector, selection and model commands, the Tilt/Fade
// preview, the nesting poll and the end of the Fit Model preview.
#pragma once

namespace mirsel {

struct AppContext;

void installModelCommandHooks(AppContext& app);

}  // namespace mirsel
