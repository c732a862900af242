// The record of one failure report (a fatal signal, an error that escaped everything, or an error
// caught at the end of a frame), its JSON form, its identifier and time texts, and the texts the
// user sees of it.
#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace mirsel {

inline constexpr const char* kCrashReportFormat = "mirsel-crash-report";

struct CrashReport {
  std::string id;             // 32 lower-case hexadecimal digits
  int32_t formatVersion = 1;  // always written as 1
  std::string appVersion;
  std::string os;
  std::string osVersion;
  std::string arch;
  std::string install;        // "", "exe", "msi", "zip", "appimage", "tar", "deb" or "rpm"
  std::string gpu;            // backend name, " · " and the device name when known
  std::string kind;           // "signal", "exception" or "caught"
  std::string errorType;
  std::string message;
  std::string stack;          // lines separated by LF; empty when there is none
  std::vector<std::string> trail;
  std::vector<std::pair<std::string, std::string>> context;
  std::string started;        // time text
  std::string time;           // time text
  std::string description;    // typed by the user
  std::string email;          // typed by the user
  bool operator==(const CrashReport&) const = default;
};

// A report and the file it came from or went to (empty once the file is gone).
struct PendingReport {
  std::string path;
  CrashReport report;
};

// A fresh identifier: 32 hexadecimal digits of a digest of the clocks, the process and the
// temporary folder. It only has to be unique in practice.
std::string newReportId();
// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
std::string timeText(std::time_t seconds);
std::string nowTimeText();

Json crashReportToJson(const CrashReport& report);
// The same as compact JSON text: the crash handler's head and the upload's body.
std::string crashReportCompactText(const CrashReport& report);
// Absent when the text is not JSON or not a crash report; never raises on odd members.
std::optional<CrashReport> crashReportFromJson(std::string_view text);
// The stored and shown form: pretty JSON, two spaces per level, and a final LF.
std::string reportText(const CrashReport& report);
// "TYPE: MESSAGE", or whichever of the two is not empty.
std::string reportSummary(const CrashReport& report);

}  // namespace mirsel
