// The Modeling tab: the tiles that start the modelling forms, the component tree of the side being
// edited, and the tiles of the transform and organise commands on the selected components. While
// one of its forms is open, the whole tab shows only that form. Main thread, once per frame.
#pragma once

namespace mirsel {

struct AppContext;

void drawModelingTab(AppContext& app);

}  // namespace mirsel
