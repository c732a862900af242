// Small rows that several toolpath forms share: adaptive clearing's entry, the laser's focus, the
// model tabs, the material bottom, and the notice for open vectors among the selection. Each draws
// for one frame on the record it is given or on the operation form.
#pragma once

#include <string>

#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;

// "Return lift" and "Spiral angle" of adaptive clearing, with what they do.
void adaptiveRows(AppContext& app, PlungeSettings& plunge);
// Where Z zero lies for a laser, and the projection rows.
void laserFocusRows(AppContext& app, const Tool& tool);
// "Keep the model tabs", when the current sheet has model tabs.
void keepModelTabsRow(AppContext& app);
// The warning for the open form's cut reaching into the spoilboard (empty when it stays in the
// material or is projected).
std::string materialBottomNoticeText(AppContext& app);
// That warning and "Past the material bottom".
void materialBottomRows(AppContext& app);
// The notice text for n selected open vectors of which k can be closed (empty for none).
std::string openVectorsNoticeText(int n, int k);
// The notice for selected open vectors, with the button that closes those that can be.
void openVectorsNotice(AppContext& app);

}  // namespace mirsel
