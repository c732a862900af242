// Fills the context's sources of the 3D view and of the open form's overlays with the program's
// answers: the project commands' selection box, twins and model tab heights, the Fit Model to
// Material window, the open operation form's records and the model tabs tool's shapes.
#pragma once

namespace mirsel {

struct AppContext;

void installViewSources(AppContext& app);

}  // namespace mirsel
