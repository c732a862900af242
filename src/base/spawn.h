// Starting a program with pipes to it, by argument list (posix_spawn): never through a shell line, so
// no text a caller passes can become a command.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace mirsel {

// Starts the program at path with its standard output and standard error on one new pipe, whose read
// end comes back in readFd. With writeFd, its standard input is another new pipe, whose write end
// comes back there. attr may be null. Answers 0, or the error code of what failed with nothing left
// open. Every descriptor handed back is close-on-exec.
int spawnPiped(const std::string& path, std::vector<std::string>& args, const posix_spawnattr_t* attr, pid_t& pid,
               int& readFd, int* writeFd = nullptr);

}  // namespace mirsel
