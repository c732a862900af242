// Help > Check for Updates... in the real program under its own Xvfb: curl's own settings (in the
// test's configuration folder) route the service's host to the local HTTPS server, which offers a
// newer release. This build has no release key of its own, so the window offers the download page.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/app/drivenprogram.h"
#include "services/web.h"
#include "support/testsupport.h"
#include "webserver.h"

namespace mirsel::apptest::updateprogram {
namespace {

class UpdateProgramTest : public DrivenProgramTest {
 protected:
  UpdateProgramTest() : DrivenProgramTest("updateprogram") {}
  webtest::LocalHttpsServer https{dir.str("https")};
};

TEST_F(UpdateProgramTest, CheckForUpdatesShowsTheOffer) {
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  std::filesystem::create_directories(dir.str("https"));
  ASSERT_TRUE(https.start());
  https.serve("update-answer",
              "200\n{\"version\":\"1.2.0\",\"manifest\":\"{}\",\"signature\":\"\",\"base\":\"" + serviceBaseAddress() +
                  "/files\",\"notes_url\":\"\"}");
  ASSERT_TRUE(testsupport::writeFile(env.root + "/config/.curlrc", "connect-to = " + serviceHost() +
                                                                       ":443:127.0.0.1:" + std::to_string(https.port) +
                                                                       "\ncacert = " + https.cert + "\n"));
  const std::string project = dir.str("sign.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{30, 30, 240, 140}, "Sign"));
  startOn({project});
  if (HasFatalFailure()) return;
  // Nothing asked the service at start-up: programs under test never check by themselves.
  EXPECT_EQ(https.requests(), "");

  pickMenu("Help", "Check for Updates...");
  if (HasFatalFailure()) return;
  const std::optional<DrivenWidget> page = waitForWidget("Download Page", "", false, 60);
  ASSERT_TRUE(page) << listed() << program->errText() << https.requests();
  pause(1000);
  screenshot("offer");
  EXPECT_TRUE(find("Mirsel 1.2.0 is available")) << listed();
  EXPECT_TRUE(find("You have Mirsel 1.1.2.")) << listed();
  EXPECT_TRUE(find("Download it from the Mirsel web site and install it over this version.")) << listed();
  for (const char* button : {"Skip This Version", "Later"}) EXPECT_TRUE(find(button)) << button << "\n" << listed();
  EXPECT_FALSE(find("What's New")) << listed();
  EXPECT_FALSE(find("Install Update")) << listed();
  // The request: one POST with this copy's version and kind (the build's program is named mirsel).
  const std::string log = https.requests();
  EXPECT_EQ(log, "POST /api/update\nBODY 58 \nJSON {\"version\":\"1.1.2\",\"os\":\"linux\",\"arch\":\"x86\","
                 "\"kind\":\"tar\"}\n");
  // The button is drawn: its pixels are not one flat colour.
  const std::vector<std::string> pixels = pixelsIn(page->rect, 2);
  size_t differ = 0;
  for (const std::string& p : pixels) differ += p != pixels.front();
  EXPECT_GT(differ, 0u);

  // "Later" closes the window.
  const std::optional<DrivenWidget> later = find("Later");
  ASSERT_TRUE(later);
  clickAt(later->rect);
  EXPECT_TRUE(waitFor([&] { return !find("Skip This Version"); }, 30)) << listed();
}

}  // namespace
}  // namespace mirsel::apptest::updateprogram
