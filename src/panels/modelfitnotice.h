// The one-row warning that the job's 3D model does not fit the material, with a link that starts
// the Fit Model to Material wizard. The Modeling and Toolpaths tabs show it. Main thread.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// The notice's text: how the model overruns the material and the link's sentence; empty (and
// nothing drawn, no room taken) when the model fits.
std::string modelFitNoticeText(AppContext& app);
void modelFitWarning(AppContext& app);

}  // namespace mirsel
