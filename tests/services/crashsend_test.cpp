/*
 * Sends a pending crash report to a local HTTPS server and checks what the user sees, what stays
 * on disk and what the server received. The fixture writes a curl configuration that leads to that
 * server and puts one report in the app's state. A test then starts a send, polls until the state
 * is no longer rsSending, and compares state, message, report file and request log. The pending
 * list, the send state and the message live in the one AppContext of the fixture, so a test that
 * sends repeatedly has to reset them itself.
 */
#include "services/crashsend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "services/crashstate.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "webserver.h"

namespace mirsel {
namespace {

using testsupport::EnvVar;

// Description and e-mail stay empty here, so a test that types them can add just those two to its
// expected copy.
CrashReport sampleSendReport() {
  CrashReport r;
  r.id = "4f2a9c0011223344556677889900aabb";
  r.appVersion = "1.2.3";
  r.os = "linux";
  r.kind = "signal";
  r.errorType = "SIGSEGV";
  r.message = "Segmentation fault";
  r.time = "2025-03-05T13:03:22Z";
  return r;
}

// The local server stands in for the service: curl's own configuration sends the service's host
// there and trusts its certificate.
class CrashSendTest : public ::testing::Test {
 protected:
  // Declared first because the server, the variables and reportPath below take their paths from
  // it. Members are destroyed in reverse order, so the folder goes last.
  testsupport::ScratchDir dir{"crashsend"};
  webtest::LocalHttpsServer server{dir.str("server")};
  // curl takes its certificate bundle from this variable when it is set, so a value from the
  // developer's shell must not reach the test.
  EnvVar bundle{"CURL_CA_BUNDLE", std::nullopt};
  // curl looks for .curlrc in CURL_HOME and XDG_CONFIG_HOME. Both lead to the scratch folder,
  // which keeps the developer's own settings out.
  EnvVar rcHome{"CURL_HOME", dir.str()};
  EnvVar xdg{"XDG_CONFIG_HOME", dir.str()};
  AppContext app;
  std::string reportPath = dir.str("crash-reports/crash-77.json");

  void SetUp() override {
    std::filesystem::create_directories(dir.str("server"));
    std::filesystem::create_directories(dir.str("crash-reports"));
    ASSERT_TRUE(server.start());
    // Written after start(), since the port and the certificate are read from the running server.
    // connect-to changes only where curl connects: the address and the name checked in the
    // certificate stay those of the service.
    ASSERT_TRUE(testsupport::writeFile(dir.str(".curlrc"), "connect-to = " + serviceHost() + ":443:127.0.0.1:" +
                                                             std::to_string(server.port) + "\ncacert = " +
                                                             server.cert + "\n"));
    // The content does not matter: what is posted comes from the report in pendingReports. The
    // file is there to show whether a send deletes it.
    ASSERT_TRUE(testsupport::writeFile(reportPath, "{}"));
    crashReportsOf(app).pendingReports = {{reportPath, sampleSendReport()}};
  }

  // Frames until the answer is taken, as the frame loop polls.
  void waitForAnswer() {
    // Gives up after 400 rounds of 25 ms, about ten seconds, without a failure of its own. The
    // state is then still rsSending and the caller's check on it fails.
    for (int i = 0; i < 400 && crashReportsOf(app).reportSendState == ReportSendState::rsSending; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      pollCrashSend(app);
    }
  }
  size_t crashPosts() const {
    const std::string log = server.requests();
    size_t n = 0;
    // The newline in the searched text keeps longer paths that begin the same way out of the
    // count. Each search starts one character after the last hit.
    for (size_t at = log.find("POST /api/crash\n"); at != std::string::npos; at = log.find("POST /api/crash\n", at + 1))
      ++n;
    return n;
  }
};

TEST_F(CrashSendTest, AnswersOfTheService) {
  // The shared end of each failure message begins with a full stop, so the service's own is
  // dropped: "Too many reports." gives "Too many reports. Save it as a file...".
  const std::string later = ". Save it as a file, and upload it at " + serviceBaseAddress() +
                            "/bug-report from any device when you are online.";
  // Status 200 counts as sent even when the body is empty or not JSON; only the reference is then
  // left out. A failure shows the service's error if it is a string, otherwise the status:
  // {"error":3} with 404 gives "the site answered 404".
  struct Case {
    const char* answer;  // status line and body; "" for the server's default (200, reference R-1)
    ReportSendState state;
    std::string message;
  } cases[] = {
      {"", ReportSendState::rsSent,
       "Sent. Thank you: it helps make Mirsel better. Its reference is R-1, if you write to us about it."},
      {"200\n", ReportSendState::rsSent, "Sent. Thank you: it helps make Mirsel better."},
      {"200\nthanks<html>", ReportSendState::rsSent, "Sent. Thank you: it helps make Mirsel better."},
      {"500\n{\"error\":\"Too many reports.\"}", ReportSendState::rsFailed,
       "The report was not sent: Too many reports" + later},
      {"503\n", ReportSendState::rsFailed, "The report was not sent: the site answered 503" + later},
      {"404\n{\"error\":3}", ReportSendState::rsFailed, "The report was not sent: the site answered 404" + later},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // Takes away the answer of the round before, as a row with "" relies on the server's default.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(server.root + "/crash-answer");
    if (*c.answer) server.serve("crash-answer", c.answer);
    // A successful round deletes the file and empties the entry's path, so file, list and state
    // are all set up again.
    ASSERT_TRUE(testsupport::writeFile(reportPath, "{}"));
    CrashReportsState& s = crashReportsOf(app);
    s.pendingReports = {{reportPath, sampleSendReport()}};
    s.reportSendState = ReportSendState::rsIdle;
    sendCrashReport(app);
    EXPECT_EQ(s.reportMessage, "Sending...");
    waitForAnswer();
    EXPECT_EQ(s.reportSendState, c.state);
    EXPECT_EQ(s.reportMessage, c.message);
    ASSERT_EQ(s.pendingReports.size(), 1u);
    const bool sent = c.state == ReportSendState::rsSent;
    // A sent report keeps its place in the list and only loses its path, so the window can still
    // show it. A failed one keeps path and file for another try.
    EXPECT_EQ(s.pendingReports[0].path, sent ? "" : reportPath);
    EXPECT_EQ(std::filesystem::exists(reportPath), !sent);
  }
}

TEST_F(CrashSendTest, PostsTheShownReportOnceWithTheUserText) {
  CrashReportsState& s = crashReportsOf(app);
  // White space around both texts is trimmed before posting, while the spaces inside the
  // description stay.
  s.reportDescription = "  cutting a pocket \n";
  s.reportEmail = "\tann@example.org ";
  sendCrashReport(app);
  // No poll runs between the two calls, so the state is still rsSending and the second must not
  // start another request.
  sendCrashReport(app);  // a second quick press
  waitForAnswer();
  const std::string log = server.requests();
  CrashReport expected = sampleSendReport();
  expected.description = "cutting a pocket";
  expected.email = "ann@example.org";
  // Compares the whole JSON body, so a missing, extra or untrimmed field fails here. The id is
  // searched for separately, independent of crashReportCompactText().
  EXPECT_NE(log.find("JSON " + crashReportCompactText(expected) + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\"id\":\"4f2a9c0011223344556677889900aabb\""), std::string::npos);
  for (const char* header : {"HEADER Content-Type: application/json\n", "HEADER Accept: application/json\n",
                             "HEADER User-Agent: Mirsel\n"})
    EXPECT_NE(log.find(header), std::string::npos) << header << log;
  EXPECT_EQ(crashPosts(), 1u) << log;
}

TEST_F(CrashSendTest, NothingIsSentUnasked) {
  // Reports pending and frames running: the server sees nothing.
  for (int i = 0; i < 20; ++i) {
    // Twenty rounds of 10 ms give a request started by polling alone time to show up in the log.
    pollCrashSend(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(server.requests().find("POST"), std::string::npos);
  // With an empty list there is nothing to send, and the state must not move to rsSending.
  crashReportsOf(app).pendingReports.clear();
  sendCrashReport(app);
  EXPECT_EQ(crashReportsOf(app).reportSendState, ReportSendState::rsIdle);
}

TEST_F(CrashSendTest, WithoutCurlTheReportStaysForTryAgain) {
  // The test makes no folder of this name, so the curl command cannot be found.
  EnvVar path("PATH", dir.str("empty"));
  // Capturing spans both the send and the polling, so the line is caught whichever of them writes
  // it.
  testing::internal::CaptureStderr();
  sendCrashReport(app);
  waitForAnswer();
  const std::string err = testing::internal::GetCapturedStderr();
  CrashReportsState& s = crashReportsOf(app);
  EXPECT_EQ(s.reportSendState, ReportSendState::rsFailed);
  // The user reads that the host was not reached; the missing command is named only on stderr.
  EXPECT_EQ(s.reportMessage, "The report was not sent: Mirsel could not reach " + serviceHost() +
                                 ". Save it as a file, and upload it at " + serviceBaseAddress() +
                                 "/bug-report from any device when you are online.");
  EXPECT_NE(err.find("Crash report not sent: The curl command is not installed, so Mirsel could not make the "
                     "request.\n"),
            std::string::npos)
      << err;
  EXPECT_EQ(s.pendingReports.at(0).path, reportPath);
  EXPECT_TRUE(std::filesystem::exists(reportPath));
}

}  // namespace
}  // namespace mirsel
