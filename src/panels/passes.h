// The passes of a multi-pass operation on the toolpath form: the pass model read from the form,
// the one-line summary, the passes rest machining left out, the hand edits, the passes row that
// opens the Edit Passes window, and the notices for flutes that are too short and shanks that rub.
// Every list of depths here is the one passDepths makes; nothing counts passes another way.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "panels/passeditorstate.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// The pass view of the form's parameters for the kind (Profile, Pocket, 3D Roughing, Fluting,
// Prism Carving); not applicable for any other kind, or for 3D Roughing without a model.
PassInfo passInfo(AppContext& app, FormKind kind);
// passDepths of the info: ascending, the last one the cut depth; empty when not applicable.
std::vector<double> passDepthsOf(const PassInfo& info);
// The thickness of each pass: the first depth minus the start depth, then each minus the one before.
std::vector<double> passThicknesses(double startDepth, const std::vector<double>& depths);
// The largest of passThicknesses; 0 without passes.
double thickestPassThickness(double startDepth, const std::vector<double>& depths);
// The finishing pass is on, leaves an allowance, and the cut is not a Profile on the line.
bool hasFinishingPass(const PassInfo& info);
// "3 passes of 2 mm", "4 passes, last 0.5 mm + finishing pass", "5 passes of up to 3 mm".
std::string passesSummary(AppContext& app, const PassInfo& info, const std::vector<double>& depths);
// One flag per depth: true when the edited toolpath's last rest-machined calculation has no feed or
// arc move at that depth.
std::vector<bool> restSkippedPasses(AppContext& app, const std::vector<double>& depths);

// The hand edits. Each stores the passes by hand; the ones taking the context write the selection.
void setHandDepths(const PassInfo& info, const std::vector<double>& depths);
bool canAddPassAt(const PassInfo& info, const std::vector<double>& depths, double depth);
void addPassAt(AppContext& app, const PassInfo& info, const std::vector<double>& depths, double depth);
void deletePass(AppContext& app, const PassInfo& info, const std::vector<double>& depths, int32_t index);
// Moves the pass to the depth unless that lies within 0.001 mm of another pass; the selection (and
// the drag when asked) follows it. True when it moved.
bool movePass(AppContext& app, const PassInfo& info, const std::vector<double>& depths, int32_t index, double depth,
              bool dragging);
// Splits the thickest pass (the first that is thicker than every earlier one) in two and selects
// the new pass.
void splitThickestPass(AppContext& app, const PassInfo& info, const std::vector<double>& depths);

// The notices' texts for the tool, the cut depth and the thickest pass (mm): zero, one or two.
std::vector<std::string> fluteNoticeTexts(AppContext& app, const Tool& tool, double cutDepth, double passThickness);
void fluteNotices(AppContext& app, const Tool& tool, double cutDepth, double passThickness);
// The summary line of the open form's passes, a link to the Edit Passes window, and the notices.
void passesRow(AppContext& app);
// Prepares the Edit Passes window for the kind's passes and opens it, nothing selected.
void openEditPasses(AppContext& app, FormKind kind);

// A length row with a plain label; disabled draws the label muted and takes no edits.
bool plainLengthField(AppContext& app, const std::string& label, double& mm, double min, double max,
                      int32_t decimals, double labelWidth, bool disabled);

}  // namespace mirsel
