// A Profile form with a 6 mm end mill cutting 2 mm passes, for the tests of the passes, their
// diagram and the Edit Passes window.
#pragma once

#include <vector>

#include "panels/operationform.h"
#include "panels/passes.h"
#include "panels_fixture.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"

namespace mirsel {

class PassesFormTest : public PanelsTest {
 protected:
  PassesFormTest() {
    Tool t = newTool("End Mill 6", ToolKind::endMill, 6);
    t->passDepth = 2;
    app.tools = {t};
    setOperationFormDefaults(app);
    app.cutData.passDepth = 2;
    app.formKind = FormKind::profile;
  }
  ProfileParams& profile() { return op().profile; }
  PassInfo info() { return passInfo(app, FormKind::profile); }
  std::vector<double> depths() { return passDepthsOf(info()); }
};

}  // namespace mirsel
