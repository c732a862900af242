// The operation form's commands: a toolpath opened in the form, the form calculated as a new batch
// or stored as out-of-date toolpaths, one toolpath recalculated from its own settings, and the
// form's smaller actions (tabs and lead-ins placed by hand, moulding corners, the direction of the
// rails and the profile, the closed-vector rule). Calculation itself is the project commands'.
// No undo step is recorded but the one of reversing vectors. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actions/calcbatch.h"
#include "actions/calcrequest.h"
#include "actions/operation.h"
#include "actions/stockbefore.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// One operation ready for a calculation batch: its request, the stock simulation it needs first
// and the main thread's record of it.
struct PreparedOperation {
  CalcRequest request;
  StockSimRequest stockSim;
  CalcBatchEntry entry;
};
// The operation's input from its source objects on their side and sheet; toolpathId 0 for a new
// operation. Raises when the input cannot be gathered.
PreparedOperation prepareOperationInput(AppContext& app, OpKindCode kind, const Operation& op,
                                        const std::vector<int32_t>& sourceIds, int32_t toolpathId);
// Hands the operations to the calculation worker as one batch in their order; false, with the
// status message, while another batch runs.
bool startPreparedBatch(AppContext& app, std::vector<PreparedOperation> operations, const std::string& label,
                        bool fromForm);

// Loads the toolpath's stored form into the form and selects its source vectors; the kind, or 0
// (nothing changed) when it holds no form. A form that is not an object, or a kind outside
// 0..64, raises and leaves the form as it was.
int32_t operationFormFromJson(AppContext& app, const ToolpathData& toolpath);
// The form's Calculate; false when the selection cannot serve or a batch runs.
bool calculateOperationForm(AppContext& app, OpKindCode kind);
// The form stored as toolpaths that are out of date until calculated; false when the selection
// cannot serve.
bool saveOperationUncalculated(AppContext& app, OpKindCode kind);
// One listed toolpath calculated again from its own settings; false without a readable form or
// while a batch runs.
bool recalculateToolpath(AppContext& app, const ToolpathData& toolpath);

// Tabs of the Profile form (of the Laser Cut form while that is open): back to automatic, and the
// manual positions edited in the 2D view.
void clearManualTabs(AppContext& app);
void editTabPositions(AppContext& app);
// The form's "Done": the 2D view stops offering the tab (lead) handles; the positions stay.
void endTabEditing(AppContext& app);
void endLeadEditing(AppContext& app);
// The Profile's lead-ins and lead-outs placed by hand.
void clearLeadPositions(AppContext& app);
void editLeadPositions(AppContext& app);
// The Moulding form's picked corners forgotten.
void resetMouldingCorners(AppContext& app);
// The Moulding form's "Reverse Profile" (true) and "Reverse Rail" (false).
void reverseRailOrProfile(AppContext& app, bool profile);
// The form warns about open vectors in the selection.
bool needsClosedVectors(AppContext& app, OpKindCode kind);

}  // namespace mirsel
