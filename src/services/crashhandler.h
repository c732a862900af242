// The crash handler: keeps a prebuilt, scrubbed report head ready so that a fatal signal only has
// to append three members with write(), and writes a full report for an error that escapes every
// handler. Both go to "crash-<pid>.json" in the configuration folder's "crash-reports".
#pragma once
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "services/crashreport.h"

namespace mirsel {

using ContextPairs = std::vector<std::pair<std::string, std::string>>;

// Installs the handler for SIGSEGV, SIGABRT, SIGFPE and SIGILL and prepares the head; makes the
// reports folder (a failure only means no file later). Once per process.
void installCrashHandler(const std::string& configFolder, const std::string& appVersion);

// Empty while the handler is not installed.
const std::string& crashReportsFolder();
const std::string& crashFilePath();
// Wall-clock seconds at installation.
double crashHandlerStartTime();
// The report every other report starts from: identifier, versions, system, start time.
CrashReport& baseReport();
const ContextPairs& currentContext();

std::string crashReportPath(const std::string& folder, long long number);
// "PRETTY_NAME (kernel release)" from the two files; "linux" when reading fails.
std::string osDescription();
std::string osDescriptionFrom(const std::string& osReleasePath, const std::string& kernelReleasePath);

// Rebuilds the head from the base report, the trail and the current context. Main thread only.
void prepareCrashHead();
// The context captured; the head is rebuilt only when it or the trail changed.
void setCrashContext(ContextPairs pairs);
// The head as a signal would find it now (tests and the frame never need more).
std::string crashHeadText();

void onCrashSignal(int signal);
// Writes the exception report of an error that escaped (once per process; null does nothing).
// Never raises.
void onUnhandledError(std::exception_ptr error);

}  // namespace mirsel
