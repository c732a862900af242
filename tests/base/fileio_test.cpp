#include "base/fileio.h"
#include "base/text.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, so that leftovers of one cannot pass for another's.
std::string scratchFolder(const std::string& name) {
  const std::string dir = testsupport::scratchPath("fileio-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

using testsupport::readFile;
using testsupport::writeFile;

std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(FileReplacing, KilledSaveLeavesNothingAfterTheNextSave) {
  std::string dir = scratchFolder("killed");
  std::string path = dir + "/job.mirsel";
  writeFile(path, "first");
  // A save killed half way: its temporary file has the name a save gives it and its process is gone.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    writeFile(path + ".saving-" + std::to_string(getpid()) + "-0", "half a proj");
    char c = 1;
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  // Temporaries of processes that still run, of other files, and names of another shape stay.
  std::string live = path + ".saving-" + std::to_string(getppid()) + "-3";
  std::string other = dir + "/other.mirsel.saving-" + std::to_string(pid) + "-0";
  std::string odd = path + ".saving-" + std::to_string(pid) + "-x";
  for (const std::string& p : {live, other, odd}) writeFile(p, "x");
  ASSERT_EQ(namesIn(dir).size(), 5u);

  writeFileReplacing(path, "second");
  EXPECT_EQ(readFile(path), "second");
  std::vector<std::string> expected = {fs::path(path).filename(), fs::path(live).filename(),
                                       fs::path(odd).filename(), fs::path(other).filename()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(dir), expected);
  fs::remove_all(dir);
}

TEST(FileReplacing, WritePastTheFileSizeLimitFailsAndKeepsTheOldFile) {
  std::string dir = scratchFolder("fsize");
  std::string path = dir + "/big.nc";
  writeFile(path, "old contents");
  // As `ulimit -f` would set it; without SIGXFSZ ignored, the child would die of the signal. The
  // child is a fresh start of this program (not a fork of a process that has saved before), so
  // that its first save is the one that must ignore the signal.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [&] {
    signal(SIGXFSZ, SIG_DFL);
    rlimit small{};
    getrlimit(RLIMIT_FSIZE, &small);
    small.rlim_cur = 8192;
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) return 10;
    try {
      writeFileReplacing(path, std::string(1 << 20, 'g'));
    } catch (const std::system_error& e) {
      return e.code().value() == EFBIG && std::string(e.what()).find("cannot write " + path) == 0 ? 0 : 11;
    }
    return 12;
  };
  // 10: no limit set, 11: wrong error, 12: no error; a signal: SIGXFSZ was not ignored.
  EXPECT_EXIT(_exit(child()), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile(path), "old contents");
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"big.nc"});
  fs::remove_all(dir);
}

TEST(FileReplacing, ReadOnlyTargetIsRefusedAndUnchanged) {
  std::string dir = scratchFolder("readonly");
  std::string path = dir + "/kept.mirsel";
  writeFile(path, "keep me");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  try {
    writeFileReplacing(path, "replaced");
    ADD_FAILURE() << "a read-only file was replaced";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EACCES);
    EXPECT_EQ(std::string(e.what()).rfind("cannot replace " + path, 0), 0u) << e.what();
  }
  EXPECT_EQ(readFile(path), "keep me");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0444u);
  EXPECT_EQ(namesIn(dir), std::vector<std::string>{"kept.mirsel"});
  // Writable again, it is replaced as usual and keeps its mode.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  writeFileReplacing(path, "replaced");
  EXPECT_EQ(readFile(path), "replaced");
  fs::remove_all(dir);
}

// One join for file names and one for message text: the edges where copies of them differed.
TEST(Joining, PathsAndTexts) {
  const struct {
    const char* folder;
    const char* name;
    const char* path;
  } paths[] = {
      {"/home/a", "b.svg", "/home/a/b.svg"}, {"/home/a/", "b.svg", "/home/a/b.svg"}, {"", "b.svg", "b.svg"},
      {"/", "b.svg", "/b.svg"},              {"/home/a", "/tmp/b", "/tmp/b"},        {"/home/a", "", "/home/a/"},
  };
  for (const auto& c : paths) EXPECT_EQ(joinPath(c.folder, c.name), c.path) << c.folder << " + " << c.name;
  EXPECT_EQ(joinText({}, ", "), "");
  EXPECT_EQ(joinText({"a"}, ", "), "a");
  EXPECT_EQ(joinText({"a", "", "b"}, ", "), "a, , b");
  EXPECT_EQ(joinText({"x", "y"}, ""), "xy");
  EXPECT_EQ(joinText({"one", "two"}, "\n\n"), "one\n\ntwo");
}

}  // namespace
}  // namespace mirsel
