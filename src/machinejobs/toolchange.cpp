#include "machinejobs/toolchange.h"

#include "state/appcontext.h"

namespace mirsel {

bool atToolChange(AppContext&) { return false; }
Tool toolForChange(AppContext&) { return nullptr; }
void toolChangeLoaded(AppContext&) {}
void completeToolChange(AppContext&) {}

}  // namespace mirsel
