// Gives the collection of background results the step that places a loaded picture in the design.
#pragma once

namespace mirsel {

void installImportHooks();

}  // namespace mirsel
