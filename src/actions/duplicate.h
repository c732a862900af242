// Duplicate, Group and Ungroup. Duplicate copies the selected design objects and 3D components in
// place, shifted by an offset (the menus give 5 mm right and 5 mm down), without the clipboard; in a
// double-sided job a component with a twin gets a new twin sharing a new part number, and the
// model tabs of its part are copied with it. Like a paste, a duplicate of components is all or
// nothing. Group and Ungroup act on the selected design objects only. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "document/document.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

// The new design objects (the components' copies are selected in the model).
std::vector<DocObject> duplicateSelection(AppContext& app, double dx, double dy);
// The new top components; docStepPushed: the caller already recorded a document step for this edit.
std::vector<ComponentPtr> duplicateComponents(AppContext& app, const std::vector<int32_t>& ids, double dx, double dy,
                                              bool docStepPushed);
void groupSelection(AppContext& app);
void ungroupSelection(AppContext& app);

}  // namespace mirsel
