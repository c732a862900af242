/*
 * Crashes child processes on purpose and checks what the crash handler leaves behind: the line on
 * stderr, the signal that ends the process and the single report file. Each child goes through
 * `startCrashingChild` before it faults, and the parent then reads the file from the scratch
 * configuration folder. Python's json module serves as an independent reader, so the handler's
 * output is not judged by the program's own parser alone. A stress test faults while another
 * thread keeps changing the report's head, and the last test covers the file, host and system
 * names.
 */
#include "services/crashhandler.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <random>
#include <thread>

#include "base/errors.h"
#include "base/machineid.h"
#include "support/testsupport.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::readFile;
using testsupport::runTool;
using testsupport::ScratchDir;
using testsupport::writeFile;

// The environment of a crashing child: the sanitizer leaves the fatal signals to the program's own
// handler, and the user, home and computer are known names.
struct CrashChildEnvironment {
  // A sanitizer reads its options when a process starts, so these reach children that execute the
  // test binary again, not ones that are merely forked.
  EnvVar asan{"ASAN_OPTIONS", "handle_segv=0:handle_abort=0:handle_sigfpe=0:handle_sigill=0:detect_leaks=0"};
  // The home folder ends in two slashes, yet paths below it must still be shortened to "~/".
  EnvVar home{"HOME", "/home/ann//"}, user{"USER", "ann"}, userName{"USERNAME", std::nullopt};
  EnvVar host{"HOSTNAME", "annsbox"}, computer{"COMPUTERNAME", std::nullopt};
};

// The child's start: the handler, a user action naming a file in the home folder, and a context.
void startCrashingChild(const std::string& config) {
  // The handler comes first, then the data it has to report. Both paths lie in the home folder:
  // the one ending in .svg must keep its extension as "~/<path>.svg", the other becomes plain
  // "~/<path>".
  installCrashHandler(config, "1.1.2");
  logUiAction("Menu: File > Open /home/ann/jobs/sign.svg");
  setCrashContext({{"View", "2D"}, {"Where", "/home/ann/x"}});
}

// Address 16 lies in the first page, which Linux normally leaves unmapped, and `volatile` keeps
// the compiler from dropping the write.
void faultOnAccess() { *reinterpret_cast<volatile int*>(uintptr_t{16}) = 1; }
void faultOnAbort() { std::abort(); }
// Raised directly, because an integer division by zero is undefined in C++ and need not trap.
void faultOnArithmetic() { std::raise(SIGFPE); }
// On x86 this is an invalid instruction and arrives as SIGILL; other processors may deliver
// another signal.
void faultOnInstruction() { __builtin_trap(); }

// The one report file in the configuration's reports folder; empty when there is not exactly one.
std::string onlyReportFile(const std::string& config) {
  std::vector<std::string> files;
  // With the error code a missing folder gives no entries instead of throwing, so "no report
  // written" ends up as an empty path.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(config + "/crash-reports", ec)) files.push_back(e.path().string());
  return files.size() == 1 ? files[0] : std::string();
}

// The file as Python's json module reads it: the member names in order, then chosen values.
std::string pythonView(const std::string& path) {
  std::string out, err;
  // Python keeps members in file order, so the joined names also check their order. The id differs
  // from run to run, so only its length is printed.
  const int status = runTool({"/usr/bin/python3", "-c",
                              "import json,sys\n"
                              "o=json.load(open(sys.argv[1],encoding='utf-8'))\n"
                              "print(' '.join(o))\n"
                              "for k in ('kind','error_type','message','os','arch','app_version'):\n"
                              "  print(k+'='+str(o.get(k)))\n"
                              "print('context='+json.dumps(o['context']))\n"
                              "print('trail='+json.dumps(o['trail']))\n"
                              "print('id='+str(len(o['id'])))\n",
                              path},
                             &out, &err);
  // A failure is returned as text, so the caller's comparison fails and shows Python's own error.
  return status == 0 ? out : "python failed: " + err;
}

// The members that come before the error itself. A signal report adds only kind, error_type and
// message to them and carries no time.
const char* const kHeadMembers = "format format_version id app_version os os_version arch install gpu started context trail";

// Runs one fault in a child and checks every trace of it. The message is passed twice, once as
// plain text for the file and once as a regular expression for stderr, where brackets and question
// marks need escaping.
void expectSignalReport(void (*fault)(), int signal, const std::string& name, const std::string& message,
                        const std::string& messagePattern) {
  // In this style the child executes the test binary anew and runs this test again up to
  // `EXPECT_EXIT`. Its `ScratchDir` must therefore come to the same folder as the parent's, or the
  // parent finds no report.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CrashChildEnvironment environment;
  ScratchDir config("signalconfig");
  // The process must die of the signal itself, not exit with a code, so the handler has to let the
  // signal take effect after writing. The pattern is anchored at both ends: stderr holds this one
  // line and nothing else.
  EXPECT_EXIT(
      {
        startCrashingChild(config.str());
        fault();
      },
      ::testing::KilledBySignal(signal), "^Mirsel: " + name + ": " + messagePattern + "\n$");
  const std::string path = onlyReportFile(config.str());
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(fs::path(path).filename().string().starts_with("crash-"));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Only the owner may read or write the report.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const std::string text = readFile(path);
  // The first line break is also the last character, so the signal report is one single line.
  EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
  EXPECT_EQ(pythonView(path), std::string(kHeadMembers) + " kind error_type message\n" +
                                  "kind=signal\nerror_type=" + name + "\nmessage=" + message +
                                  "\nos=linux\narch=i386\napp_version=1.1.2\n"
                                  "context={\"View\": \"2D\", \"Where\": \"~/<path>\"}\n"
                                  "trail=[\"Menu: File > Open ~/<path>.svg\"]\nid=32\n");
}

TEST(CrashHandler, SegmentationFaultWritesTheSignalReport) {
  expectSignalReport(faultOnAccess, SIGSEGV, "SIGSEGV", "Illegal storage access (attempt to read from nil?)",
                     "Illegal storage access \\(attempt to read from nil\\?\\)");
}
TEST(CrashHandler, AbortWritesTheSignalReport) {
  expectSignalReport(faultOnAbort, SIGABRT, "SIGABRT", "Abnormal termination", "Abnormal termination");
}
TEST(CrashHandler, ArithmeticErrorWritesTheSignalReport) {
  expectSignalReport(faultOnArithmetic, SIGFPE, "SIGFPE", "Arithmetic error", "Arithmetic error");
}
TEST(CrashHandler, IllegalInstructionWritesTheSignalReport) {
  expectSignalReport(faultOnInstruction, SIGILL, "SIGILL", "Illegal operation", "Illegal operation");
}

// The report of an error that escaped stays when the exit then aborts; the abort only says so.
TEST(CrashHandler, ExceptionReportSurvivesALaterAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CrashChildEnvironment environment;
  ScratchDir config("exceptionconfig");
  // Three events, one file: the first error writes the report, the second error leaves it alone,
  // and the abort adds only its line to stderr.
  EXPECT_EXIT(
      {
        startCrashingChild(config.str());
        onUnhandledError(std::make_exception_ptr(ValueError("cannot read /home/ann/a/plan.dxf")));
        onUnhandledError(std::make_exception_ptr(ValueError("a second error")));
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "^Mirsel: SIGABRT: Abnormal termination\n$");
  const std::string path = onlyReportFile(config.str());
  ASSERT_FALSE(path.empty());
  std::optional<CrashReport> r = crashReportFromJson(readFile(path));
  ASSERT_TRUE(r);
  // Unlike the one-line signal report, this file is exactly the indented text that `reportText`
  // makes.
  EXPECT_EQ(readFile(path), reportText(*r));
  EXPECT_EQ(r->kind, "exception");
  EXPECT_EQ(r->errorType, "ValueError");
  // Only the path inside the message is shortened; the words before it and the extension stay.
  EXPECT_EQ(r->message, "cannot read ~/<path>.dxf");
  EXPECT_FALSE(r->time.empty());
}

// A second signal after a report was written only writes its line.
TEST(CrashHandler, SecondSignalWritesNoSecondFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CrashChildEnvironment environment;
  ScratchDir config("secondconfig");
  EXPECT_EXIT(
      {
        startCrashingChild(config.str());
        onCrashSignal(SIGURG);  // not one of ours: its default action ignores it, and the child goes on
        faultOnAccess();
      },
      ::testing::KilledBySignal(SIGSEGV),
      "^Mirsel: SIGNAL: Unknown signal\nMirsel: SIGSEGV: Illegal storage access \\(attempt to read from "
      "nil\\?\\)\n$");
  const std::string path = onlyReportFile(config.str());
  ASSERT_FALSE(path.empty());
  std::optional<CrashReport> r = crashReportFromJson(readFile(path));
  ASSERT_TRUE(r);
  // The file belongs to the first signal. SIGURG has no name of its own in the handler, so it is
  // reported as SIGNAL, and the later SIGSEGV does not replace it.
  EXPECT_EQ(r->errorType, "SIGNAL");
  EXPECT_EQ(r->message, "Unknown signal");
}

// A thread rebuilds the head without pause while the main thread faults at a random moment: every
// file the handler leaves is one whole report. The children are forked (no exec), so the
// sanitizer's own handler is installed in them; the crash handler replaces it, as in the program.
TEST(CrashHandler, HeadRebuiltDuringTheSignalIsNeverTorn) {
  CrashChildEnvironment environment;
  ScratchDir config("stressconfig");
  // The fixed seed repeats the same 200 delays in each run, though the scheduling of the threads
  // still varies.
  std::mt19937 random(209);
  const int children = 200;
  for (int i = 0; i < children; ++i) {
    // Microseconds, from 0 to 2999, so the fault can fall before, during or after a rebuild.
    const unsigned delay = random() % 3000;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      startCrashingChild(config.str());
      std::thread rebuild([] {
        for (int n = 0;; ++n) {
          // The run of x grows from 0 to 96 and starts again, so the head keeps changing its
          // length. The quotes, the backslash and the two-byte letter make a cut or mixed copy
          // likely to show up as broken JSON or broken UTF-8.
          logUiAction("Action " + std::to_string(n) + std::string(n % 97, 'x') + " \"q\" \\ caf\xC3\xA9");
          setCrashContext({{"View", "2D"}, {"Count", std::to_string(n)}});
        }
      });
      // The loop has no end, so the thread cannot be joined; it goes down with the process.
      rebuild.detach();
      ::usleep(delay);
      // This must not return. If it did, the child would leave with code 3 and fail the parent's
      // signal check, rather than carry on as a second copy of the test run.
      faultOnAccess();
      ::_exit(3);
    }
    int status = 0;
    // Each child is waited for before the next is forked, so the children never write at the same
    // time.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << "child " << i << " status " << status;
  }
  std::string out, err;
  // Each file must parse, have its only line break at the end, finish with the three error members
  // and carry an id of 32 characters. Files that fail are listed by name with the reason.
  ASSERT_EQ(runTool({"/usr/bin/python3", "-c",
                     "import json,os,sys\n"
                     "d=sys.argv[1]; good=0; bad=[]\n"
                     "for n in os.listdir(d):\n"
                     "  t=open(os.path.join(d,n),encoding='utf-8').read()\n"
                     "  try:\n"
                     "    o=json.loads(t); k=list(o)\n"
                     "    assert t.count('\\n')==1 and t.endswith('\\n')\n"
                     "    assert k[-3:]==['kind','error_type','message'] and o['error_type']=='SIGSEGV'\n"
                     "    assert o['format']=='mirsel-crash-report' and len(o['id'])==32\n"
                     "    good+=1\n"
                     "  except Exception as e: bad.append(n+': '+repr(e))\n"
                     "print(good, bad)\n",
                     config.str("crash-reports")},
                    &out, &err),
            0)
      << err;
  // Comparing the count as well catches a child that left no file, which the list of bad files
  // alone would not show.
  EXPECT_EQ(out, std::to_string(children) + " []\n");
}

TEST(CrashHandler, NamesOfTheSystem) {
  ScratchDir dir("systemnames");
  EXPECT_EQ(crashReportPath("/c/crash-reports", 4242), "/c/crash-reports/crash-4242.json");
  {
    EnvVar computer("COMPUTERNAME", "win"), host("HOSTNAME", "lin");
    EXPECT_EQ(hostName(), "win");
  }
  {
    // An empty COMPUTERNAME counts as not set, and HOSTNAME is taken next.
    EnvVar computer("COMPUTERNAME", ""), host("HOSTNAME", "lin");
    EXPECT_EQ(hostName(), "lin");
  }
  {
    EnvVar computer("COMPUTERNAME", std::nullopt), host("HOSTNAME", std::nullopt);
    const std::string etc = readFile("/etc/hostname");
    // With neither variable the name comes from /etc/hostname without its trailing white space.
    // For blank content `find_last_not_of` gives npos, and npos + 1 wraps to 0, so an empty name
    // is expected.
    EXPECT_EQ(hostName(), std::string(etc.substr(0, etc.find_last_not_of(" \t\r\n") + 1)));
  }
  ASSERT_TRUE(writeFile(dir.str("os-release"), "NAME=Debian\nPRETTY_NAME='Debian GNU/Linux 12'\n"));
  // With two PRETTY_NAME lines the last one wins, and both its quotes and the carriage return are
  // removed.
  ASSERT_TRUE(writeFile(dir.str("two"), "PRETTY_NAME=\"First\"\r\nPRETTY_NAME=\"Second\"\r\n"));
  ASSERT_TRUE(writeFile(dir.str("osrelease"), "6.1.0\n"));
  ASSERT_TRUE(writeFile(dir.str("blank"), " \n"));
  fs::create_directory(dir.str("folder"));
  // The kernel version goes in brackets and is left out when its file is missing or blank. A
  // missing os-release still gives "Linux" with the kernel, while one that is a folder gives the
  // bare "linux".
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"os-release", "osrelease", "Debian GNU/Linux 12 (6.1.0)"},
      {"missing", "osrelease", "Linux (6.1.0)"},
      {"two", "missing", "Second"},
      {"os-release", "blank", "Debian GNU/Linux 12"},
      {"folder", "osrelease", "linux"},
  };
  for (const auto& [osRelease, kernel, want] : cases)
    EXPECT_EQ(osDescriptionFrom(dir.str(osRelease), dir.str(kernel)), want) << osRelease << " " << kernel;
}

}  // namespace
}  // namespace mirsel
