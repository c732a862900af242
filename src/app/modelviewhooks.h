// Fills the views' 3D model hooks with the project commands: the change mark, the model undo step,
// twins on the other side, linked model tabs and fitting the model to the stock.
#pragma once

namespace mirsel {

void installModelViewHooks();

}  // namespace mirsel
