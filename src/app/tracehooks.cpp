/*
 * Fills the shell's action table so that its Trace Image entry runs openTraceImageForm.
 */
#include "app/tracehooks.h"

#include "actions/imagetrace.h"
#include "app/seams.h"
#include "state/appcontext.h"

namespace mirsel {

void installTraceHooks() {
  seams::actions().openTraceImageForm = openTraceImageForm;
}

}  // namespace mirsel
