/*
 * Walks the context's window list in order; an expired owner locks to null and so matches nothing.
 */
#include "state/ownwindowlist.h"

namespace mirsel {

std::shared_ptr<OwnWindow> findOwnWindowByOwner(AppContext& app, const DialogState* owner) {
  if (!owner) return nullptr;
  for (const std::shared_ptr<OwnWindow>& own : app.ownWindowList)
    if (!own->closing && own->ownerObject.lock().get() == owner) return own;
  return nullptr;
}

}  // namespace mirsel
