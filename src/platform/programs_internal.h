// Helper programs asked by the window module (gsettings and the like), started with an argument
// list and a time limit.
#pragma once

#include <string>
#include <vector>

namespace mirsel {

struct ProgramResult {
  bool ran = false;  // started and ended within the time limit
  int status = -1;   // exit status; -1 when it did not exit normally
  std::string output;
};

// Runs the program in a process group of its own with standard error joined to the captured
// output. Past the time limit the whole group is killed and the run counts as failed.
ProgramResult runWithTimeLimit(const std::string& path, std::vector<std::string> args, int limitMs);

}  // namespace mirsel
