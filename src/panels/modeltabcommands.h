// The Tabs form's "Place tabs": the model tabs of the chosen 3D parts replaced by an evenly spread
// new set. Tabs belong to the design, so the step is a document step. Main thread only.
#pragma once

#include <cstdint>

namespace mirsel {

struct AppContext;

// count tabs round each part of the selected components (every part on the active sheet when none
// is selected), the other parts' tabs kept ("Place tabs"). "There is no 3D model to put tabs on"
// when no part has an outline.
void placeTabs(AppContext& app, int32_t count);

}  // namespace mirsel
