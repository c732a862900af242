// Puts the built-in file chooser where the program asks for a file, and the Material Database's
// frame step.
#pragma once

namespace mirsel {

struct AppContext;

// The settings dialog and every other part that asks for a file open the built-in chooser.
void installDialogs();
// The Material Database window; on the frame after it closes both libraries are written, as a
// rename or a delete there changes the tools' own cutting values too.
void materialDatabaseStep(AppContext& app);

}  // namespace mirsel
