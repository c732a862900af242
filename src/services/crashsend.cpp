/*
 * Posts the first pending report to the web service without holding up the main thread.
 * sendCrashReport fills a slot guarded by a mutex, a worker thread takes the request out and posts
 * it, and pollCrashSend fetches the answer and passes it to decideCrashSendAnswer. While the
 * dialog's state is rsSending, a second request is turned away, so it cannot overwrite the first.
 * The worker touches the slot alone and not the application context.
 */
#include "services/crashsend.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "base/jsontree.h"
#include "base/text.h"
#include "services/crashstate.h"
#include "services/reportfiles.h"
#include "state/appcontext.h"

namespace mirsel {
namespace {

// The one request slot shared by the main thread and the send worker. The worker is started on
// first use; at exit its request is stopped and it is joined.
struct CrashSendSlot {
  std::mutex mutex;
  bool requestPending = false;
  std::string body;
  std::string address;
  bool answerReady = false;
  HttpResult answer;
  std::atomic<bool> stop{false};
  std::thread worker;

  ~CrashSendSlot() {
    // The flag ends the loop in run and is also handed to httpPost along with the request. The
    // join must follow, since destroying a joinable std::thread terminates the program.
    stop = true;
    if (worker.joinable()) worker.join();
  }

  void run() {
    while (!stop) {
      std::string sendBody, sendAddress;
      {
        std::unique_lock lock(mutex);
        if (!requestPending) {
          // The lock is given up before the pause, or the main thread could wait up to 50 ms to
          // hand over a request.
          lock.unlock();
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          continue;
        }
        // Body and address are taken out under the lock, so that the post below runs without it
        // and pollCrashSend does not wait for the network.
        sendBody = std::move(body);
        sendAddress = std::move(address);
        body.clear();
        address.clear();
        requestPending = false;
      }
      HttpResult result = httpPost(sendAddress, sendBody, "application/json", 20000, {}, &stop);
      std::lock_guard lock(mutex);
      answer = std::move(result);
      answerReady = true;
    }
  }
};

CrashSendSlot& crashSendSlot() {
  static CrashSendSlot slot;
  return slot;
}

std::string answerMember(const std::string& text, std::string_view key) {
  // Text that is not JSON, such as an HTML error page, gives an empty string instead of an
  // exception.
  try {
    return jsonString(parseJson(text), key);
  } catch (const std::exception&) {
    return {};
  }
}

std::string withoutScheme(std::string text) {
  for (size_t at = text.find("https://"); at != std::string::npos; at = text.find("https://"))
    text.erase(at, 8);
  return text;
}

}  // namespace

CrashReport reportWithUserText(AppContext& app) {
  CrashReportsState& s = crashReportsOf(app);
  if (s.pendingReports.empty()) return {};
  CrashReport report = s.pendingReports.front().report;
  report.description = std::string(trimSpace(s.reportDescription));
  report.email = std::string(trimSpace(s.reportEmail));
  return report;
}

void sendCrashReport(AppContext& app) {
  CrashReportsState& s = crashReportsOf(app);
  if (s.pendingReports.empty() || s.reportSendState == ReportSendState::rsSending) return;
  CrashSendSlot& slot = crashSendSlot();
  {
    std::lock_guard lock(slot.mutex);
    // The new thread may start at once, but it waits at the mutex until the slot is filled.
    if (!slot.worker.joinable()) slot.worker = std::thread([&slot] { slot.run(); });
    slot.body = crashReportCompactText(reportWithUserText(app));
    slot.address = serviceBaseAddress() + "/api/crash";
    slot.requestPending = true;
    // An answer left from an earlier request must not be taken for the answer to this one.
    slot.answerReady = false;
  }
  s.reportSendState = ReportSendState::rsSending;
  s.reportMessage = "Sending...";
}

void pollCrashSend(AppContext& app) {
  CrashReportsState& s = crashReportsOf(app);
  if (s.reportSendState != ReportSendState::rsSending) return;
  CrashSendSlot& slot = crashSendSlot();
  HttpResult answer;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.answerReady) return;
    answer = slot.answer;
    slot.answerReady = false;
  }
  app.redrawRequested = true;
  decideCrashSendAnswer(app, answer);
}

void decideCrashSendAnswer(AppContext& app, const HttpResult& answer) {
  CrashReportsState& s = crashReportsOf(app);
  if (answer.ok && answer.status == 200) {
    const std::string reference = answerMember(answer.text, "reference");
    s.reportSendState = ReportSendState::rsSent;
    s.reportMessage = "Sent. Thank you: it helps make Mirsel better.";
    if (!reference.empty()) s.reportMessage += " Its reference is " + reference + ", if you write to us about it.";
    if (!s.pendingReports.empty()) {
      removeReportFile(s.pendingReports.front().path);
      // The report stays in the list, so the dialog still has it to show; the empty path makes a
      // later removeReportFile do nothing.
      s.pendingReports.front().path.clear();
    }
    return;
  }
  // Final full stops are stripped from the reason because the message adds its own: "Too large."
  // ends up as "not sent: Too large. Save it".
  std::string reason;
  if (answer.ok) {
    reason = "the site answered " + std::to_string(answer.status);
    // The service's own error text is preferred to the bare status number.
    const std::string error = answerMember(answer.text, "error");
    if (!error.empty()) reason = error;
  } else {
    reason = "Mirsel could not reach " + withoutScheme(serviceBaseAddress());
    const std::string line = "Crash report not sent: " + std::string(trimSpace(answer.text)) + "\n";
    std::fputs(line.c_str(), stderr);
  }
  while (!reason.empty() && reason.back() == '.') reason.pop_back();
  s.reportSendState = ReportSendState::rsFailed;
  s.reportMessage = "The report was not sent: " + reason + ". Save it as a file, and upload it at " +
                    serviceBaseAddress() + "/bug-report from any device when you are online.";
}

}  // namespace mirsel
