// The shell's side of keeping unsaved work: the "recover" answer of the start-up question.
#pragma once

namespace mirsel {

struct AppContext;

// The "recover" answer: opens this process's autosave file as the project it was made of. The file
// stays when the worker cannot take the request now.
void recoverUnsavedWork(AppContext& app);

}  // namespace mirsel
