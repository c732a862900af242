#include "base/spawn.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace mirsel {

int spawnPiped(const std::string& path, std::vector<std::string>& args, const posix_spawnattr_t* attr, pid_t& pid,
               int& readFd, int* writeFd) {
  int out[2] = {-1, -1}, in[2] = {-1, -1};
  if (::pipe2(out, O_CLOEXEC) != 0) return errno;
  if (writeFd && ::pipe2(in, O_CLOEXEC) != 0) {
    const int err = errno;
    ::close(out[0]);
    ::close(out[1]);
    return err;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  if (writeFd) posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, out[1], 2);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = ::posix_spawn(&pid, path.c_str(), &fa, attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(out[1]);
  if (writeFd) ::close(in[0]);
  if (rc != 0) {
    ::close(out[0]);
    if (writeFd) ::close(in[1]);
    return rc;
  }
  readFd = out[0];
  if (writeFd) *writeFd = in[1];
  return 0;
}

}  // namespace mirsel
