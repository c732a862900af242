// The crash dialog in the real program under its own Xvfb: a report left by an earlier run is
// offered by itself after the splash, nothing goes out until "Send report" is pressed, and the press
// posts the report to the service (the local HTTPS server, reached through curl's own settings).
// "Save report file..." opens the file chooser above the dialog, and the report is written there.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/app/drivenprogram.h"
#include "services/crashreport.h"
#include "services/web.h"
#include "support/testsupport.h"
#include "webserver.h"

namespace mirsel::apptest::crashprogram {
namespace {

class CrashDialogProgramTest : public DrivenProgramTest {
 protected:
  CrashDialogProgramTest() : DrivenProgramTest("crashprogram") {}
  webtest::LocalHttpsServer https{dir.str("https")};

  // A report of an earlier run, left where the program finds pending reports; its file.
  std::string leaveReport() {
    CrashReport left;
    left.id = "4f2a9c0011223344556677889900aabb";
    left.appVersion = "0.1.0";
    left.os = "linux";
    left.kind = "signal";
    left.errorType = "SIGSEGV";
    left.message = "Segmentation fault";
    left.started = "2025-03-05T13:00:00Z";
    left.time = "2025-03-05T13:03:22Z";
    const std::string file = env.configFolder() + "/crash-reports/crash-1.json";
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    EXPECT_TRUE(testsupport::writeFile(file, reportText(left)));
    return file;
  }
  void start() {
    ASSERT_TRUE(writeStartSettings(env));
    env.extra["MIRSEL_WIDGETS"] = report();
    env.extra["MIRSEL_NO_UPDATE_CHECK"] = "1";
    program =
        std::make_unique<RunningProgram>(kProgram, std::vector<std::string>{}, env, dir.str("err.txt"), dir.str());
    window = firstMirselWindow(server.display);
    ASSERT_FALSE(window.empty()) << program->errText();
  }
};

TEST_F(CrashDialogProgramTest, AReportOfAnEarlierRunIsOfferedAndSentOnlyOnThePress) {
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  std::filesystem::create_directories(dir.str("https"));
  ASSERT_TRUE(https.start());
  ASSERT_TRUE(testsupport::writeFile(env.root + "/config/.curlrc", "connect-to = " + serviceHost() +
                                                                       ":443:127.0.0.1:" + std::to_string(https.port) +
                                                                       "\ncacert = " + https.cert + "\n"));
  const std::string file = leaveReport();
  start();
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> send = waitForWidget("Send report", "", false, 120);
  ASSERT_TRUE(send) << listed() << program->errText();
  pause(1500);
  screenshot("offered");
  // Frames have run with the report pending: nothing went out.
  EXPECT_EQ(https.requests().find("POST"), std::string::npos) << https.requests();
  // The button is drawn: it is not the flat background of the dialog.
  const std::vector<std::string> pixels = pixelsIn(send->rect, 2);
  size_t differ = 0;
  for (const std::string& p : pixels) differ += p != pixels.front();
  EXPECT_GT(differ, 0u);

  clickAt(send->rect);
  const std::optional<DrivenWidget> close = waitForWidget("Close", "", false, 60);
  ASSERT_TRUE(close) << listed() << program->errText() << https.requests();
  screenshot("sent");
  const std::string log = https.requests();
  size_t posts = 0;
  for (size_t at = log.find("POST /api/crash\n"); at != std::string::npos; at = log.find("POST /api/crash\n", at + 1))
    ++posts;
  EXPECT_EQ(posts, 1u) << log;
  for (const char* part : {"\"kind\":\"signal\"", "\"error_type\":\"SIGSEGV\"",
                           "\"id\":\"4f2a9c0011223344556677889900aabb\""})
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(find("Sent. Thank you: it helps make Mirsel better. Its reference is R-1, if you write to us about it.",
                   "", false))
      << listed();
  clickAt(close->rect);
  pause(1500);
  EXPECT_FALSE(find("Close", "", false)) << listed();
  EXPECT_FALSE(find("Send report", "", false)) << listed();
}

TEST_F(CrashDialogProgramTest, SaveReportFileOpensTheChooserAboveTheDialog) {
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  leaveReport();
  start();
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> save = waitForWidget("Save report file...", "", false, 120);
  ASSERT_TRUE(save) << listed() << program->errText();
  pause(1500);
  clickAt(save->rect);
  const std::optional<DrivenWidget> field = waitForWidget("filename", "", false, 30);
  ASSERT_TRUE(field) << listed();
  pause(500);
  screenshot("chooser");
  // Under the dialog the chooser would be drawn but out of reach: the click and the keys would go
  // to the dialog, and nothing would be written.
  const std::string path = dir.str("saved/left.mirselcrash");
  std::filesystem::create_directories(dir.str("saved"));
  clickAt(field->rect);
  ASSERT_EQ(xdotool({"key", "ctrl+a"}), 0);
  ASSERT_EQ(xdotool({"type", "--delay", "40", path}), 0);
  pause(300);
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(path) && std::filesystem::file_size(path) > 0; }, 30))
      << listed() << program->errText();
  EXPECT_NE(testsupport::readFile(path).find("4f2a9c0011223344556677889900aabb"), std::string::npos);
  screenshot("saved");
}

}  // namespace
}  // namespace mirsel::apptest::crashprogram
