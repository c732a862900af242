// The Machine panel's Probe section: the axes to probe, how the centre is found, the plate's
// sizes, the picture and explanation of the routine, and the buttons that start its steps. The
// texts on where the plate goes are shared with the Save Toolpaths form's probing options.
#pragma once

#include <string>
#include <vector>

#include "machineui/probeanim.h"
#include "post/gcodewriter.h"

namespace mirsel {

struct AppContext;
struct UiContext;

void drawProbeSection(AppContext& app);
// The X, Y and Z tick boxes; with Z zero on the bed, Z is never ticked together with X or Y.
// Returns whether any flag changed.
bool probeAxesRow(UiContext& ui, bool& x, bool& y, bool& z, bool zOnBed);
void drawProbeExplanation(AppContext& app, const ProbeSetup& setup);
// Where the plate goes for X and Y, or an empty text.
std::string probeCornerNote(const ProbeSetup& setup);
// The note for a Z zero on the bed (worded for the Machine panel or for the Save Toolpaths form),
// or an empty text.
std::string probeBedNote(const ProbeSetup& setup, bool machinePanel);
std::string secondCornerPlacementText(const ProbeSetup& setup);
// The explanation's paragraphs for a setup, in order.
std::vector<std::string> probeExplanationParagraphs(const ProbeSetup& setup);
ProbeIllustration probeIllustrationParams(AppContext& app);

}  // namespace mirsel
