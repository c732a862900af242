// The Edit Passes window: the pass diagram beside (or above) the pass count, the last pass, the
// selected pass and the finishing pass of the open toolpath form. It edits the form's passes at
// once; Cancel puts back the passes as they were when the window opened.
#pragma once

namespace mirsel {

struct AppContext;

// Draws the window for one frame while it is open; closes it when the form changed kind.
void editPassesWindow(AppContext& app);

}  // namespace mirsel
