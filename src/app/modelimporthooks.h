// What the model import's live preview asks of the views, filled at start-up.
#pragma once

namespace mirsel {

void installModelImportHooks();

}  // namespace mirsel
