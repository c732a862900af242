// The crash reports' part of the application context: the reports waiting to be offered, the
// times of the recent caught errors, and the state of the dialog that offers them.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/crashreport.h"
#include "state/appcontext.h"

namespace mirsel {

struct DialogState;

// Scoped, so that its short value names stay its own.
enum class ReportSendState : uint8_t { rsIdle = 0, rsSending = 1, rsSent = 2, rsFailed = 3, rsSaved = 4 };

struct CrashReportsState {
  // The first is the one the dialog shows.
  std::vector<PendingReport> pendingReports;
  // Wall-clock seconds of the caught errors of the last 20 seconds, oldest first.
  std::vector<double> recentErrorTimes;
  // The crash dialog.
  AppDialogState dialog;
  std::shared_ptr<DialogState> window;
  ReportSendState reportSendState = ReportSendState::rsIdle;
  std::string reportMessage;
  std::string reportDescription;
  std::string reportEmail;
  bool showReportText = false;
  // The wall clock of the caught errors, seconds since 1970; the system's when empty.
  std::function<double()> clock;
};

CrashReportsState& crashReportsOf(AppContext& app);

}  // namespace mirsel
