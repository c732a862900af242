// What every module's tests share: scratch files named by process, fixture paths, whole-file reads
// and writes, and running a reference tool with an argument list (never through a shell).
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirsel::testsupport {

// The scratch folder the test runner provides (MIRSEL_TEST_TMP), else the system's.
std::string scratchFolder();

// The process that names the scratch files: this one, or the test process that started it (a death
// test's child inherits the name through MIRSEL_TEST_OWNER, so that parent and child see the same
// files).
std::string scratchOwner();

// <scratch>/<owner>-<name>: the same name gives the same path within one test, and tests running
// side by side in other processes never meet it.
std::string scratchPath(const std::string& name);

// A path no other call of this process has returned: <scratch>/<owner>-<count>-<stem>.
std::string freshScratchPath(const std::string& stem);

// The empty folder scratchPath(tag), made afresh, removed with everything in it at the end.
struct ScratchDir {
  std::filesystem::path path;
  explicit ScratchDir(const std::string& tag);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  // The folder, or a file in it.
  std::string str(const std::string& name = {}) const;
};

// A committed fixture of this test executable's module: <tests/module/data>/<name>.
#ifdef MIRSEL_TEST_DATA
inline std::string dataPath(const std::string& name) {
  return std::string(MIRSEL_TEST_DATA) + "/" + name;
}
#endif

// Sets (or, with nullopt, unsets) an environment variable for the life of the object.
struct EnvVar {
  std::string name;
  std::optional<std::string> old;
  EnvVar(const std::string& name, std::optional<std::string> value);
  ~EnvVar();
  EnvVar(const EnvVar&) = delete;
  EnvVar& operator=(const EnvVar&) = delete;
};

// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
// Writes the bytes over the file; false when that failed.
bool writeFile(const std::string& path, std::string_view bytes);
// An executable shell script of the test's own (a stand-in program), "#!/bin/sh" and the body.
void writeScript(const std::string& path, const std::string& body);

// The bytes that lower-case hexadecimal text stands for ("00ff" gives two bytes).
std::string unhex(std::string_view hex);

// Runs args[0] (a path, or a name looked up in PATH) with the arguments, through posix_spawn.
// Returns the exit status, or -1 when the program could not start or did not exit normally.
// With out, standard output is collected there (replacing what it held); with err, standard error;
// when out and err are the same string, both go there in the order they come. Streams not asked
// for stay the test's own.
int runTool(const std::vector<std::string>& args, std::string* out = nullptr, std::string* err = nullptr);

// The same, with standard output and standard error together in out.
inline int runTool(const std::vector<std::string>& args, std::string& out) { return runTool(args, &out, &out); }

// Asks a Python oracle script: the question goes into a fresh scratch file named after stem, the
// script runs as `/usr/bin/python3 script mode file`, and its "name value" lines are the answers.
// A failed run is a test failure carrying the script's output, and gives no answers. The question
// file is removed afterwards unless MIRSEL_KEEP_ORACLE is set.
std::map<std::string, double> askOracle(const std::string& script, const std::string& mode,
                                        const std::string& question, const std::string& stem);

// One run of this test executable as a child process, for a test that must measure or limit what
// the work costs: the child runs the tests that `filter` names (a suite named ...Child, which CTest
// never runs alone) with the extra environment variables, and the parent gets its standard output
// with the processor time and peak memory it took. Sanitizer options are replaced by ones that keep
// little freed memory aside, so that the peak counts memory in use.
struct ChildRun {
  bool exited = false;  // ended normally with status 0
  int status = 0;       // as waitpid gives it
  std::string output;
  // The line the child gave reportChildOutcome, or "child failed (status N): " and its output.
  std::string outcome;
  long peakMiB = 0;
  double seconds = 0;  // user and system time
};
ChildRun runSelfAsChild(const std::string& filter, const std::vector<std::string>& env);

// The child's side: limits its address space (well past what the parent checks, so that a runaway
// fails in the child rather than on the machine; not under the sanitizers, which reserve more),
// and prints the line the parent reads as the outcome.
void guardChildAddressSpace();
void reportChildOutcome(const std::string& outcome);

// Rounds of a property test: `ci`, over the fixed seeds that every run checks, or `sweep` when
// MIRSEL_SWEEP is set, as the tests under the CTest label "sweep" run (`ctest -L sweep`). The sweep
// rounds start with the ci ones, so that the sweep checks every case a normal run checks.
int sweepRounds(int ci, int sweep);

}  // namespace mirsel::testsupport
