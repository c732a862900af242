// What the 3D view draws flat over its picture: the sculpt brush's ring on the model, the Smart Cut
// preview on the stock top, the banner that warns when the model does not fit the material, the
// axis triad and the simulation's progress. Positions are window pixels.
#pragma once
#include <string>

#include "geometry/types.h"

namespace mirsel {

struct AppContext;

// The brush's ring following the model's surface and a dot where the stroke acts.
void drawSculptBrush3D(AppContext& app, const Rect& viewRect, Vec2 centre, double diameter);
// The section a Smart Cut click would take out, and crosses on the points where it is cut.
void drawSmartCutPreview3D(AppContext& app, const Rect& viewRect);
// "The model reaches ... below the bottom and ... above the top of the material."; naming only the
// sides the model passes by more than 0.02 mm, and the notice's own text when it passes neither.
std::string modelFitBannerText(AppContext& app);
// The banner, shown while the model does not fit and the fitting wizard is not running. A left press
// on it is taken (inputOk becomes false); on its button it starts the wizard.
void drawModelFitBanner3D(AppContext& app, const Rect& viewRect, bool& inputOk);
// The axis triad in the view's bottom-left corner, turning with the camera.
void drawAxisTriad3D(AppContext& app, const Rect& viewRect);
// "Simulation 37%" while the 3D view (not the Machine view) shows the preview and its simulation
// holds moves; empty otherwise.
std::string simulationProgressText(AppContext& app);
// That text in the view's top-left corner.
void drawSimulationProgress3D(AppContext& app, const Rect& viewRect);
// The view cube, turned to the side the preview shows (the active side outside it), then the
// progress.
void drawViewCubeAndProgress3D(AppContext& app, const Rect& viewRect, bool inputOk);

}  // namespace mirsel
