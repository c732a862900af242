// Export Component over the application: the selected component written as a mesh, through the
// file chooser.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// Asks where to write the selected component (or says why there is nothing to export).
void exportSelectedComponent(AppContext& app);
// Writes it to the chosen path.
void exportComponentTo(AppContext& app, const std::string& path);

}  // namespace mirsel
