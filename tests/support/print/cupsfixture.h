// A private CUPS scheduler with cups-pdf for the printing tests (scripts/cups.sh): started once per
// test process in a scratch folder and stopped when the process ends. The process's CUPS_SERVER,
// CUPS_SERVERROOT and HOME point into the folder, so libcups and the CUPS tools of the tests talk
// to it and never to the machine's own printing system. Printed jobs land as PDF files in out/.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/testsupport.h"

namespace mirsel::cupstest {

struct PrivateCups {
  std::string dir;
  std::string error;  // why the scheduler did not start; empty when it runs
  std::vector<std::unique_ptr<testsupport::EnvVar>> vars;

  PrivateCups() {
    // The socket's path must stay short: a Unix socket name has room for about a hundred bytes.
    dir = "/tmp/mirsel-cups-" + std::to_string(::getpid());
    std::string out;
    if (testsupport::runTool({"bash", script(), "start", dir, std::to_string(::getpid())}, out) != 0) {
      error = out.empty() ? "scripts/cups.sh start failed" : out;
      return;
    }
    vars.push_back(std::make_unique<testsupport::EnvVar>("CUPS_SERVER", dir + "/cups.sock"));
    vars.push_back(std::make_unique<testsupport::EnvVar>("CUPS_SERVERROOT", dir + "/client"));
    vars.push_back(std::make_unique<testsupport::EnvVar>("HOME", dir + "/home"));
  }
  ~PrivateCups() {
    vars.clear();
    testsupport::runTool({"bash", script(), "stop", dir});
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  static std::string script() { return MIRSEL_SOURCE_DIR "/scripts/cups.sh"; }
  // What a started program needs in its environment to reach this scheduler.
  std::vector<std::pair<std::string, std::string>> environment() const {
    return {{"CUPS_SERVER", dir + "/cups.sock"}, {"CUPS_SERVERROOT", dir + "/client"}, {"HOME", dir + "/home"}};
  }
  // A CUPS tool run against this scheduler; its output in out.
  int tool(const std::vector<std::string>& args, std::string* out = nullptr) const {
    std::vector<std::string> cmd = {"env"};
    for (const auto& [k, v] : environment()) cmd.push_back(k + "=" + v);
    cmd.insert(cmd.end(), args.begin(), args.end());
    std::string text;
    const int rc = testsupport::runTool(cmd, text);
    if (out) *out = text;
    return rc;
  }
  // A cups-pdf queue with a description and a place.
  bool addQueue(const std::string& name, const std::string& info, const std::string& location) const {
    return tool({"lpadmin", "-p", name, "-E", "-v", "cups-pdf:/", "-P", "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd",
                 "-D", info, "-L", location}) == 0;
  }
  std::string outFolder() const { return dir + "/out"; }
  std::set<std::string> printedFiles() const {
    std::set<std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(outFolder(), ec))
      if (entry.path().extension() == ".pdf") files.insert(entry.path().string());
    return files;
  }
  // The file of the next job to complete: a PDF in out/ not among before, once every job of the
  // scheduler has completed; empty after the time runs out.
  std::string waitForPrinted(const std::set<std::string>& before, double seconds = 90) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::string pending;
      tool({"lpstat", "-o"}, &pending);
      if (pending.empty())
        for (const std::string& f : printedFiles())
          if (!before.count(f)) return f;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return {};
  }
};

// The scheduler of this process, started on first use.
inline PrivateCups& privateCups() {
  static PrivateCups cups;
  return cups;
}

}  // namespace mirsel::cupstest
