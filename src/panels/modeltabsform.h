// The Tabs form: the default size of the model tabs that hold 3D parts to the board, placing a
// number of them round every part, removing them, and the size, angle and top of the tab picked in
// a view. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mirsel {

struct AppContext;

// The distinct names of the selected components, in selection order.
std::vector<std::string> selectedComponentNames(AppContext& app);
// The picked tab, or -1 when none is picked or the picked one is not on the active sheet or not on
// one of the parts; the pick itself is dropped then.
int32_t validPickedTab(AppContext& app, const std::vector<int32_t>& parts);

// The form of kind 63 for one frame; true when it drew.
bool modelTabsForm(AppContext& app);

// Gives the Import 3D Model and Tabs forms to the side panel.
void registerModelForms(AppContext& app);

}  // namespace mirsel
