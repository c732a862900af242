/*
 * Checks how two desktop files, a shared MIME package and a thumbnailer entry, are installed,
 * refreshed and removed under a data folder private to the running test. The fixture points
 * XDG_DATA_HOME at that folder, and a test that needs to count tool runs puts a stub script first
 * on PATH. What happened is then read from outside: file bytes against the two constants, inode
 * numbers, the stub's run log and the status message. The last two tests leave the stub out and
 * use the system's own programs to see whether the installed files work.
 */
#include "state/desktopfiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/fileio.h"
#include "document/mirselfile.h"
#include "platform/window.h"
#include "state/appcontext.h"
#include "testutil.h"

namespace mirsel {
namespace {
namespace fs = std::filesystem;

// Compared byte for byte with the installed package, so a change to the installed text, even in
// spacing, has to be made here too. The settings type is declared here but is absent from the
// thumbnailer's MimeType list below.
const char* const kPackage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-mirsel-project\">\n"
    "    <comment>Mirsel project</comment>\n"
    "    <glob pattern=\"*.mirsel\"/>\n"
    "  </mime-type>\n"
    "  <mime-type type=\"application/x-mirsel-clip\">\n"
    "    <comment>Mirsel clip</comment>\n"
    "    <glob pattern=\"*.mirselclip\"/>\n"
    "  </mime-type>\n"
    "  <mime-type type=\"application/x-mirsel-clips\">\n"
    "    <comment>Mirsel clip pack</comment>\n"
    "    <glob pattern=\"*.mirselclips\"/>\n"
    "  </mime-type>\n"
    "  <mime-type type=\"application/x-mirsel-tools\">\n"
    "    <comment>Mirsel tools</comment>\n"
    "    <glob pattern=\"*.mirseltools\"/>\n"
    "  </mime-type>\n"
    "  <mime-type type=\"application/vnd.brenhold.settings\">\n"
    "    <comment>Mirsel settings</comment>\n"
    "    <glob pattern=\"*.mirselsettings\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// The shell gets %i as $0 and %o as $1. read takes the header line only, so head starts at the
// first byte after the newline: with "MIRSEL1 project 5000 7", n is 5000 and 5000 bytes are
// copied. The digit pattern and the limit of seven characters come before the numeric test, so
// that test sees only a short plain number. $1 is opened only after all checks pass, which is why
// a refused file leaves no output.
const char* const kThumbnailer =
    "[Thumbnailer Entry]\n"
    "TryExec=head\n"
    "Exec=sh -c \"{ read -r m k n d; case $m in MIRSEL1) ;; *) exit 1;; esac; case $n in ''|*[!0-9]*) exit 1;; "
    "esac; test ${#n} -le 7 && test $n -le 2000000 && head -c $n >$1; } <$0\" %i %o\n"
    "MimeType=application/x-mirsel-project;application/x-mirsel-clip;application/x-mirsel-clips;"
    "application/x-mirsel-tools;\n";

// Sets XDG_DATA_HOME and PATH for one test and puts them back afterwards.
class DesktopFiles : public ::testing::Test {
 protected:
  // Only the stub folder is created. data_ stays missing, so an install has to make its own
  // folders, and a test can put a plain file in that place.
  void SetUp() override {
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    root_ = test::freshDir("desktop");
    data_ = root_ + "/data";
    stubs_ = root_ + "/stubs";
    fs::create_directories(stubs_);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath_.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    fs::remove_all(root_);
  }
  // A fake database tool that counts its runs; only the stub folder and the system's are searched.
  void useCountingTool() {
    // The script appends its first argument as one line per run, so the log gives both the count
    // and the folder passed. The unnamed stream closes at the end of its statement, which
    // completes the script before it is made executable. The stub folder leads PATH and so wins
    // over a real tool in /usr/bin.
    const std::string tool = stubs_ + "/update-mime-database";
    std::ofstream(tool) << "#!/bin/sh\necho \"$1\" >> " << test::quoted(root_ + "/runs") << "\n";
    fs::permissions(tool, fs::perms::owner_all);
    setenv("PATH", (stubs_ + ":/usr/bin:/bin").c_str(), 1);
  }
  // Without a log file the first getline fails, so a tool that never ran counts as 0.
  int runs() {
    std::ifstream in(root_ + "/runs");
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // Two equal numbers show that a path still names the same file and was not swapped for a newly
  // written one. Writing in place would keep the number, so this detects replacement only.
  static ino_t inode(const std::string& path) {
    struct stat st{};
    ::stat(path.c_str(), &st);
    return st.st_ino;
  }
  std::string savedPath_, root_, data_, stubs_;
};

TEST_F(DesktopFiles, PathsFollowDataHome) {
  EXPECT_EQ(mimePackagePath(), data_ + "/mime/packages/mirsel.xml");
  EXPECT_EQ(thumbnailerPath(), data_ + "/thumbnailers/mirsel.thumbnailer");
  // An empty variable must count as unset and fall back to the folder below HOME.
  setenv("XDG_DATA_HOME", "", 1);
  const char* home = std::getenv("HOME");
  EXPECT_EQ(dataHome(), std::string(home ? home : "") + "/.local/share");
}

TEST_F(DesktopFiles, InstallWritesBothFilesAndRunsToolOnce) {
  useCountingTool();
  EXPECT_EQ(installFilePreviews(), "");
  EXPECT_EQ(readFileBytes(mimePackagePath()), kPackage);
  EXPECT_EQ(readFileBytes(thumbnailerPath()), kThumbnailer);
  EXPECT_EQ(runs(), 1);
  // The tool is given the mime folder, not the packages folder in which the XML file lies.
  EXPECT_EQ(testsupport::readFile(root_ + "/runs"), data_ + "/mime\n");
  std::string lint;
  // On success any lint output is kept in front of "ok", so a mere warning fails the comparison as
  // well, and a failure shows the tool's own text.
  const int lintStatus = testsupport::runTool({"xmllint", "--noout", mimePackagePath()}, lint);
  EXPECT_EQ(lintStatus == 0 ? lint + "ok\n" : lint, "ok\n");

  // A second start with the marker in place reads the files back and starts nothing.
  std::ofstream(data_ + "/mime/mime.cache") << "x";
  const ino_t pkg = inode(mimePackagePath()), thumb = inode(thumbnailerPath());
  AppContext app;
  applyFilePreviews(app, false);
  EXPECT_EQ(runs(), 1);
  EXPECT_EQ(inode(mimePackagePath()), pkg);
  EXPECT_EQ(inode(thumbnailerPath()), thumb);
  EXPECT_EQ(app.status.message, "");

  // Without the marker the tool runs although nothing was written.
  fs::remove(data_ + "/mime/mime.cache");
  EXPECT_EQ(installFilePreviews(), "");
  EXPECT_EQ(runs(), 2);
  EXPECT_EQ(inode(mimePackagePath()), pkg);

  // A changed thumbnailer entry alone is rewritten without the tool; a changed package runs it.
  std::ofstream(data_ + "/mime/mime.cache") << "x";
  // The marker is back in place, so from here on only a changed file can cause a run. The count
  // stays at 2 for the thumbnailer and goes to 3 for the package.
  std::ofstream(thumbnailerPath()) << "old";
  EXPECT_EQ(installFilePreviews(), "");
  EXPECT_EQ(readFileBytes(thumbnailerPath()), kThumbnailer);
  EXPECT_EQ(runs(), 2);
  std::ofstream(mimePackagePath()) << "old";
  EXPECT_EQ(installFilePreviews(), "");
  EXPECT_EQ(readFileBytes(mimePackagePath()), kPackage);
  EXPECT_EQ(runs(), 3);
}

TEST_F(DesktopFiles, WithoutToolBothFilesAreWrittenSilently) {
  // The stub folder is empty in this test and is the whole PATH, so no database tool can be found.
  setenv("PATH", stubs_.c_str(), 1);
  AppContext app;
  applyFilePreviews(app, false);
  EXPECT_EQ(app.status.message, "");
  EXPECT_EQ(readFileBytes(mimePackagePath()), kPackage);
  EXPECT_EQ(readFileBytes(thumbnailerPath()), kThumbnailer);
  // With true the outcome is announced even though both files are already in place; with false the
  // same success stayed silent.
  applyFilePreviews(app, true);
  EXPECT_EQ(app.status.message, "The file manager shows previews of Mirsel files");
}

TEST_F(DesktopFiles, UnwritableDataFolderIsReportedAlsoAtStart) {
  useCountingTool();
  // A plain file at this path makes it impossible to create folders below it, whatever rights the
  // user running the test has.
  std::ofstream(data_) << "a file where the folder should be";
  AppContext app;
  applyFilePreviews(app, false);
  EXPECT_TRUE(app.status.message.starts_with("File previews: ")) << app.status.message;
  // Some reason has to follow the prefix; its wording depends on the system and is not compared.
  EXPECT_GT(app.status.message.size(), std::string("File previews: ").size());
  EXPECT_EQ(runs(), 0);
}

TEST_F(DesktopFiles, TurningOffRemovesBoth) {
  useCountingTool();
  AppContext app;
  app.settings.filePreviews = false;
  applyFilePreviews(app, true);  // nothing there: nothing changes, the text still shows
  EXPECT_EQ(app.status.message, "The file manager no longer shows previews of Mirsel files");
  EXPECT_EQ(runs(), 0);
  ASSERT_EQ(installFilePreviews(), "");
  EXPECT_EQ(runs(), 1);
  // Cleared so that the last check can only be met by a message set anew.
  app.status.message.clear();
  applyFilePreviews(app, true);
  EXPECT_FALSE(fs::exists(mimePackagePath()));
  EXPECT_FALSE(fs::exists(thumbnailerPath()));
  // One run belongs to the install and one to the removal, which has to refresh the database too.
  EXPECT_EQ(runs(), 2);
  EXPECT_EQ(app.status.message, "The file manager no longer shows previews of Mirsel files");
}

TEST_F(DesktopFiles, HangingToolIsKilledAfterTenSeconds) {
  // The stub starts a child of its own and records both process ids before hanging.
  const std::string tool = stubs_ + "/update-mime-database";
  // $$ is the script's own process id and $! that of the sleep it started. wait keeps the script
  // alive, so there are two processes to end, not one.
  std::ofstream(tool) << "#!/bin/sh\nsleep 86400 &\necho $$ $! > " << test::quoted(root_ + "/pids") << "\nwait\n";
  fs::permissions(tool, fs::perms::owner_all);
  setenv("PATH", (stubs_ + ":/usr/bin:/bin").c_str(), 1);
  const auto start = std::chrono::steady_clock::now();
  updateMimeDatabase();
  // The lower bound below is 9.9 rather than 10 to allow for small timing differences.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The stand-in alone would hang for a day (far past the test timeout), so returning at all means
  // it was killed.
  EXPECT_GE(seconds, 9.9);
  std::ifstream in(root_ + "/pids");
  pid_t shell = 0, child = 0;
  in >> shell >> child;
  // Must come before the process checks: an id left at 0 would make kill address the test's own
  // process group.
  ASSERT_GT(child, 0);
  // The tool was reaped (no such process, not even a zombie); its child went with its group.
  EXPECT_NE(::kill(shell, 0), 0);
  // (A killed orphan may stay a zombie until whoever adopted it reaps it.)
  auto running = [&] {
    // The state letter follows the program name in parentheses, as in "123 (sleep) S 1". The last
    // ')' is searched for because a name may contain one itself. If the process is gone the text
    // is empty, and that counts as not running.
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
  };
  // Waits one second at most, in steps of 10 ms, since the kill may take effect a moment after the
  // call returns.
  for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(running());
}

TEST_F(DesktopFiles, RealDatabaseGivesProjectType) {
  if (findOnPath("update-mime-database").empty() && findOnPath("gio").empty())
    GTEST_FAIL() << "shared-mime-info, libglib2.0-bin";
  ASSERT_EQ(installFilePreviews(), "");
  ASSERT_TRUE(fs::exists(data_ + "/mime/mime.cache"));
  const std::string project = root_ + "/part one.mirsel";
  writeFileReplacing(project, packMirsel("project", "{}", "PNGDATA", {}, {}, {}));
  std::string out;
  testsupport::runTool({"env", "XDG_DATA_HOME=" + data_, "gio", "info", "-a", "standard::content-type", project}, out);
  EXPECT_NE(out.find("standard::content-type: application/x-mirsel-project"), std::string::npos) << out;
}

// The Exec line as a file manager uses it: split like a shell word list (Python shlex), %i and %o
// replaced, started without a shell. Prints whether the output exists and, when it does, whether it
// equals the first blob cut from the input by Python.
const char* const kRunEntry = R"PY(
import os, shlex, subprocess, sys
entry, src, dst = sys.argv[1:4]
line = [l for l in open(entry).read().split('\n') if l.startswith('Exec=')][0]
args = [{'%i': src, '%o': dst}.get(a, a) for a in shlex.split(line[len('Exec='):])]
subprocess.run(args, cwd=os.path.dirname(dst))
if not os.path.exists(dst):
    print('none')
else:
    data = open(src, 'rb').read()
    nl = data.index(b'\n')
    n = int(data[:nl].split(b' ')[2])
    print('same' if open(dst, 'rb').read() == data[nl + 1:nl + 1 + n] else 'differs')
)PY";

TEST_F(DesktopFiles, ThumbnailerCopiesFirstBlobOnly) {
  setenv("PATH", "/usr/bin:/bin", 1);
  ASSERT_EQ(installFilePreviews(), "");
  const std::string script = root_ + "/runentry.py";
  std::ofstream(script) << kRunEntry;
  // The old output is removed first; otherwise a picture from an earlier run would hide that this
  // run wrote none.
  auto runEntry = [&](const std::string& src, const std::string& dst) {
    fs::remove(dst);
    return test::run({"/usr/bin/python3", script, thumbnailerPath(), src, dst});
  };
  std::string blob(5000, '\0');
  // Multiplying by 7 runs through all 256 byte values, zero and newline among them; index 1
  // already gives 10, a newline. A copy that stopped at either byte would differ.
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = char(i * 7 + 3);
  // If a shell expanded this name, touch would create "pwned" in the working folder, which the
  // script sets to the folder of the output.
  const std::string src = root_ + "/a b$(touch pwned)*.mirsel";
  writeFileReplacing(src, packMirsel("project", "{\"a\":1}", blob, {}, {}, {}));
  const std::string dst = root_ + "/out $1.png";
  EXPECT_EQ(runEntry(src, dst), "same\n");
  EXPECT_EQ(readFileBytes(dst), blob);
  EXPECT_FALSE(fs::exists(root_ + "/pwned"));

  struct Case {
    const char* name;
    std::string bytes;
  };
  // Each entry fails a different check of the Exec line. 2000001 has seven digits and fails on its
  // value, while 00000001 is only 1 but has eight digits. With the words missing, the length is
  // empty.
  const Case bad[] = {
      {"not a container", "PNG 1 2 3\nabc"},
      {"star length", "MIRSEL1 project * 3\nabcdef"},
      {"negative length", "MIRSEL1 project -1 3\nabcdef"},
      {"over the cap", "MIRSEL1 project 2000001 3\nabcdef"},
      {"eight digits", "MIRSEL1 project 00000001 3\nabcdef"},
      {"exponent", "MIRSEL1 project 1e3 3\nabcdef"},
      {"missing words", "MIRSEL1 project\nabcdef"},
      {"magic in lower case", "mirsel1 project 3 3\nabcdef"},
  };
  for (const Case& c : bad) {
    writeFileReplacing(root_ + "/bad.mirsel", c.bytes);
    EXPECT_EQ(runEntry(root_ + "/bad.mirsel", dst), "none\n") << c.name;
  }
}

}  // namespace
}  // namespace mirsel
