// Looking up the context's extra windows by what they show, for modules below the shell that must
// ask a window of their own for a frame.
#pragma once

#include <memory>

#include "state/appcontext.h"

namespace mirsel {

// The first extra window not closing whose owner object is `owner`; null for a null owner.
std::shared_ptr<OwnWindow> findOwnWindowByOwner(AppContext& app, const DialogState* owner);

}  // namespace mirsel
