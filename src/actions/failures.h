// What counts as an ordinary failure: one that a step reports (or, for the steps that must not
// disturb the user, swallows) and after which the program goes on. Anything else, a lost graphics
// device first of all, reaches the frame's error routine.
#pragma once

#include <exception>

namespace mirsel {

// The error types of the program's own (base/errors.h) except a lost graphics device, the system's
// errors and running out of memory.
bool isOrdinaryFailure(std::exception_ptr e);

}  // namespace mirsel
