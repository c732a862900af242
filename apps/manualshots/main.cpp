// Writes the manual's screenshots: `manualshots FOLDER [NAME...]` writes every picture, or the
// named ones, into FOLDER; `manualshots --list` prints their names. Each picture is made by a
// process of its own (this program started again for one row), so that no scene inherits the state
// of the one before. `--expect LABEL` makes every chosen row wait for that label instead of its own
// (how the check makes a scene miss its window).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "shot.h"

extern char** environ;

namespace {

using mirsel::shots::ShotRow;

// The status of this program started again with the arguments; -1 when it could not be started.
int runSelf(const std::vector<std::string>& args) {
  std::vector<std::string> store = {"manualshots"};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const ShotRow* findRow(const std::string& name) {
  for (const ShotRow& r : mirsel::shots::shotRows())
    if (name == r.name) return &r;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string expect;
  for (size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] == "--expect") {
      expect = args[i + 1];
      args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
      break;
    }
  }
  if (args.size() == 1 && args[0] == "--list") {
    for (const ShotRow& r : mirsel::shots::shotRows()) std::printf("%s\n", r.name);
    return 0;
  }
  if (args.size() == 3 && args[0] == "--scene") {
    const ShotRow* row = findRow(args[1]);
    if (!row) return 2;
    return mirsel::shots::runShot(*row, args[2], expect);
  }
  if (args.empty() || args[0].rfind("--", 0) == 0) {
    std::fprintf(stderr, "usage: manualshots [--expect LABEL] FOLDER [NAME...] | --list\n");
    return 2;
  }
  const std::string folder = args[0];
  const std::set<std::string> wanted(args.begin() + 1, args.end());
  for (const std::string& name : wanted) {
    if (!findRow(name)) {
      std::fprintf(stderr, "manualshots: %s: no such picture\n", name.c_str());
      return 2;
    }
  }
  int written = 0, failed = 0;
  for (const ShotRow& r : mirsel::shots::shotRows()) {
    if (!wanted.empty() && !wanted.count(r.name)) continue;
    std::vector<std::string> child = {"--scene", r.name, folder};
    if (!expect.empty()) child.insert(child.end(), {"--expect", expect});
    const int status = runSelf(child);
    if (status == 0) {
      ++written;
    } else {
      ++failed;
      if (status != 1) std::fprintf(stderr, "manualshots: %s: the scene ended with status %d\n", r.name, status);
    }
  }
  std::printf("manualshots: %d picture(s) written to %s\n", written, folder.c_str());
  return failed ? 1 : 0;
}
