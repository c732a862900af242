// Writes the manual's screenshots: `manualshots FOLDER [NAME...]` writes every picture, or the
// named ones, into FOLDER; `manualshots --list` prints their names. Each picture is made by a
// process of its own (this program started again for one row), so that no scene inherits the state
// of the one before. `--expect LABEL` makes every chosen row wait for that label instead of its own
// (how the check makes a scene miss its window).
//
// `manualshots --labels FILE` collects the help labels instead: every picture's scene and every
// menu of the bar, opened and run entry by entry, each in a process of its own with the label file
// asked for, and writes the distinct "prefix<TAB>label" lines in byte order to FILE.
#include <spawn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shot.h"

extern char** environ;

namespace {

using mirsel::shots::ShotRow;

// The status of this program started again with the arguments; -1 when it could not be started.
// The output goes to the file named, when one is.
int runSelf(const std::vector<std::string>& args, const std::string& output = "") {
  std::vector<std::string> store = {"manualshots"};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!output.empty())
    ::posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int started = ::posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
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

std::vector<std::string> fileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Every scene run with the label file set; the distinct lines sorted into the output. Returns 1
// when a scene failed (its labels up to the failure are kept), 0 otherwise.
int collectLabels(const std::string& output) {
  char scratchName[] = "/tmp/manualshots-labels-XXXXXX";
  if (!::mkdtemp(scratchName)) {
    std::fprintf(stderr, "manualshots: no scratch folder\n");
    return 2;
  }
  const std::string scratch = scratchName;
  const std::string labels = scratch + "/labels.txt", pictures = scratch + "/pictures";
  std::filesystem::create_directories(pictures);
  ::setenv("MIRSEL_HELP_LABELS", labels.c_str(), 1);
  int failed = 0;
  auto scene = [&failed](const std::vector<std::string>& args, const std::string& what) {
    const int status = runSelf(args);
    if (status != 0) {
      ++failed;
      std::fprintf(stderr, "manualshots: %s: the scene ended with status %d\n", what.c_str(), status);
    }
  };
  for (const ShotRow& r : mirsel::shots::shotRows()) scene({"--scene", r.name, pictures}, r.name);
  const std::string names = scratch + "/scenes.txt";
  if (runSelf({"--label-scenes"}, names) != 0) {
    ++failed;
    std::fprintf(stderr, "manualshots: the menu scenes could not be listed\n");
  }
  for (const std::string& name : fileLines(names)) scene({"--label-scene", name}, name);
  std::set<std::string> distinct;
  for (std::string& line : fileLines(labels)) distinct.insert(std::move(line));
  std::ostringstream text;
  for (const std::string& line : distinct) text << line << '\n';
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << text.str();
  out.close();
  std::error_code ec;
  std::filesystem::remove_all(scratch, ec);
  if (!out) {
    std::fprintf(stderr, "manualshots: %s could not be written\n", output.c_str());
    return 2;
  }
  std::printf("manualshots: %zu label(s) written to %s\n", distinct.size(), output.c_str());
  return failed ? 1 : 0;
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
  if (args.size() == 2 && args[0] == "--labels") return collectLabels(args[1]);
  if (args.size() == 1 && args[0] == "--label-scenes") {
    ShotRow lister{"label-scenes", 780, 640, {}, "", "", [](mirsel::shots::Scene& s) {
                     for (const std::string& name : mirsel::shots::labelSceneNames(s.app)) std::printf("%s\n", name.c_str());
                   }};
    ::unsetenv("MIRSEL_HELP_LABELS");
    return mirsel::shots::runLabelScene(lister);
  }
  if (args.size() == 2 && args[0] == "--label-scene") {
    const std::optional<ShotRow> row = mirsel::shots::labelSceneRow(args[1]);
    if (!row) return 2;
    return mirsel::shots::runLabelScene(*row);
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
