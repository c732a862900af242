// Hands the shell the side panels' per-frame pieces: the Text tool's update and the selection's
// size in the status bar.
#pragma once

namespace mirsel {

struct AppContext;

void installPanelCommandHooks(AppContext& app);

}  // namespace mirsel
