// Gives the shell the job-side import: files from the command line, drops and second launches
// queued and imported by kind, the queue served every frame, and a chosen file imported by its
// kind.
#pragma once

namespace mirsel {

void installOpenFileHooks();

}  // namespace mirsel
