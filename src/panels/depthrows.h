// The depth rows of the toolpath forms: start and cut depth below the material top, and the rows
// that measure depths from the surface earlier toolpaths leave, with rest machining.
#pragma once

namespace mirsel {

struct AppContext;

// "Start depth" and "Cut depth" (millimetres, 0 to 10000, shown in the user's units), then the
// projection rows with "Rest machining".
void depthRows(AppContext& app, double& startDepth, double& cutDepth);
// "Project onto the machined surface" with its explanation while ticked and, when asked,
// "Rest machining".
void projectionRows(AppContext& app, bool withRest);

}  // namespace mirsel
