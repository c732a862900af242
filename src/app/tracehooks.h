// Gives the shell the Trace Image command of the project commands.
#pragma once

namespace mirsel {

void installTraceHooks();

}  // namespace mirsel
