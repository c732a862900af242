// The program's body: start-up order, the single-instance decision, set-up failure, the main loop
// and the shut-down. apps/mirsel/main.cpp only calls runProgram.
#pragma once
#include <string>
#include <vector>

#include "state/appcontext.h"
#include "platform/window.h"

namespace mirsel {

// The whole run; the process's exit status. An error that escapes everything gives status 1 and
// one "Mirsel: " line on standard error, never an abort.
int runProgram(int argc, char** argv);

// The command-line arguments after the program's name, as runProgram stored them.
const std::vector<std::string>& programArguments();
void setProgramArguments(std::vector<std::string> args);

// The arguments that name existing regular files, made absolute against the current folder, in order.
std::vector<std::string> candidateFiles(const std::vector<std::string>& args);

// True when a running instance took this launch's files and this process must end with status 0;
// otherwise this process has tried to claim "running.lock" and goes on starting.
bool singleInstance(const std::vector<std::string>& args);

// The set-up of the context on the freshly opened main window; raises what a step does not handle.
AppContextRef setupApp(const WindowRef& window);
// The question about the autosave left by a run that did not close normally, when there is one.
void offerRecovery(AppContext& app);

// The message of the set-up's fatal box for an error message.
std::string setupFailureText(const std::string& backendName, const std::string& message);

}  // namespace mirsel
