/*
 * Points the shared action hooks at the function that places imported images.
 */
#include "app/importhooks.h"

#include "actions/actionhooks.h"
#include "actions/fileimport.h"

namespace mirsel {

void installImportHooks() { actionHooks().placeImportedImage = placeImportedImage; }

}  // namespace mirsel
