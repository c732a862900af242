// What the dialogs ask of the application shell above them. Each is a replaceable function named
// for its operation, starting with what the program does without the shell's answer; the
// application fills the table at start-up and tests put their own in. Main thread only.
#pragma once

#include <functional>

namespace mirsel {

struct AppContext;

struct DialogsHooks {
  // A stopped job's close is waiting for the machine to come to rest.
  std::function<bool(AppContext&)> afterStopPending = [](AppContext&) { return false; };
};

DialogsHooks& dialogsHooks();

}  // namespace mirsel
