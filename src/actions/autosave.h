// The work the user has not saved, kept for them: a modified project is written now and then to
// an autosave file of this process in the configuration folder; the next start adopts the newest
// such file of a process that is gone and offers it back; and a lost graphics device lowers the
// simulation's resolution, autosaves and leaves a note for the next start. Nothing here disturbs
// the user: ordinary failures are swallowed. Main thread.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;

// Writes the autosave file when the document is modified; true when a file was written. The
// previous autosave stays whole whatever happens during the write.
bool autosave(AppContext& app);
// A regular file stands at this process's autosave path.
bool autosaveExists(AppContext& app);
// At start-up: the newest autosave file of a process that no longer runs becomes this process's
// own, unless this process's autosave path is already taken (that file is offered, the others
// wait for later starts). Never renames over a file, never takes a link or a folder.
void adoptOrphanAutosave(AppContext& app);
// The "recover" answer: opens the autosave file on the worker as the project it was made of.
// False when the worker refused it; the autosave file then stays for another try.
bool recoverAutosave(AppContext& app, const std::string& autosaveOf);
// A recovery that could not read the autosave file: it is renamed aside to
// "autosave-PID.mirsel.broken" (never adopted), so that work this version cannot read now is not
// lost. The path it went to; empty when it could not be moved.
std::string keepBrokenAutosave(AppContext& app);
// The lost-device handler: lowers the simulation's resolution by one step when a simulation was in
// use (and leaves the note for the next start), saves the preferences, autosaves. The sentence
// the GPU layer adds to its message; empty when there is nothing to say.
std::string onGraphicsLost(AppContext& app);
// At start-up: the note of a lost device goes into `graphicsNote` and the note file goes.
void takeGraphicsLostNote(AppContext& app);

}  // namespace mirsel
