// "Create Toolpaths" of the Inlay Wizard: the form's settings become a female and a male Inlay
// operation on their own copies of the design, calculated as one batch.
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/operation.h"
#include "panels/inlaywizard.h"
#include "panels/operationcommands.h"
#include "state/appcontext.h"
#include "toolpaths/opparams.h"

namespace mirsel {

bool createInlayToolpaths(AppContext& app) {
  const InlayWizardState& w = inlayWizardOf(app);
  if (!w.copiesMessage.empty()) return false;
  // The form's record with the tool and cutting data the wizard shows.
  Operation female = actionsOf(app).operation;
  female.toolIdx = app.toolIndex;
  female.rates = app.cutData;
  female.ratesCustom = app.cutDataEdited;
  female.editGroup = 0;
  female.name = w.inlayName;
  female.inlay.kind = InlayKind::female;
  Operation male = female;
  male.inlay.kind = InlayKind::male;
  male.inlay.mirror = !w.copiesCheck.mirrored;
  return calculateInlay(app, female, male, w.femaleIds, w.maleIds);
}

bool calculateInlay(AppContext& app, const Operation& female, const Operation& male,
                    const std::vector<int32_t>& femaleIds, const std::vector<int32_t>& maleIds) {
  // Both are prepared before anything starts: a failure of either reaches the caller with nothing
  // queued.
  std::vector<PreparedOperation> batch;
  batch.push_back(prepareOperationInput(app, OpKindCode::inlay, female, femaleIds, 0));
  batch.push_back(prepareOperationInput(app, OpKindCode::inlay, male, maleIds, 0));
  return startPreparedBatch(app, std::move(batch), "inlay", true);
}

}  // namespace mirsel
