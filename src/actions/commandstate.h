// Command state the frame keeps current: whether Paste has something to take from the system
// clipboard, whether the toolpath move preferences changed so that every toolpath is calculated
// again, and the end of the Preview's playback when another form replaces it. Main thread.
#pragma once

#include <string_view>

namespace mirsel {

struct AppContext;

// When the main window gains the keyboard focus, and after Paste has tried the system clipboard.
void refreshPasteable(AppContext& app);
// SVG, DXF or LightBurn text, or a list of files of which an importable one exists.
bool textIsPasteable(std::string_view text);
// Once per frame: a change of the move preferences recalculates every toolpath once, as soon as
// no calculation runs and no project is being opened.
void watchMoveOptions(AppContext& app);
// When the Preview form was open in the previous frame and no longer is.
void stopPreviewPlayback(AppContext& app);

}  // namespace mirsel
