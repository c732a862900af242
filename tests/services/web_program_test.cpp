// The example download in the real program under its own Xvfb: the welcome page's first example
// card, whose project is not on this computer, fetches the service's list and then the file through
// the curl program; curl's own settings file (in the test's configuration folder) routes the build's
// service host to the local HTTPS server and trusts its certificate. The downloaded project opens
// and its rectangle is drawn in the 2D view.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/projectfile.h"
#include "support/app/drivenprogram.h"
#include "support/app/scriptedframe.h"
#include "codecs/sha2.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "services/web.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "webserver.h"

namespace mirsel::apptest::webprogram {
namespace {

class WebProgramTest : public DrivenProgramTest {
 protected:
  WebProgramTest() : DrivenProgramTest("webprogram") {}
  webtest::LocalHttpsServer https{dir.str("https")};
};

TEST_F(WebProgramTest, AnExampleCardDownloadsItsProjectAndOpensIt) {
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  std::filesystem::create_directories(dir.str("https"));
  ASSERT_TRUE(https.start());
  const std::string project = dir.str("house_sign.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{30, 30, 240, 140}, "Sign"));
  const std::string bytes = testsupport::readFile(project);
  ASSERT_FALSE(bytes.empty());
  std::filesystem::create_directories(https.root + "/api");
  std::filesystem::create_directories(https.root + "/files");
  https.serve("api/examples", "{\"items\": [{\"file\": \"house_sign.mirsel\", \"size\": " +
                                  std::to_string(bytes.size()) + ", \"sha512\": \"" + sha512Hex(bytes) +
                                  "\", \"url\": \"/files/house_sign.mirsel\"}]}");
  https.serve("files/house_sign.mirsel", bytes);
  // curl reads $XDG_CONFIG_HOME/.curlrc: the service's host goes to the local server, whose
  // certificate names that host.
  ASSERT_TRUE(testsupport::writeFile(env.root + "/config/.curlrc", "connect-to = " + serviceHost() +
                                                                       ":443:127.0.0.1:" + std::to_string(https.port) +
                                                                       "\ncacert = " + https.cert + "\n"));

  ASSERT_TRUE(writeStartSettings(env));
  env.extra["MIRSEL_WIDGETS"] = report();
  env.extra["MIRSEL_EXAMPLES_DIR"] = dir.str("examples");
  program = std::make_unique<RunningProgram>(kProgram, std::vector<std::string>{}, env, dir.str("err.txt"), dir.str());
  window = firstMirselWindow(server.display);
  ASSERT_FALSE(window.empty()) << program->errText();
  const std::optional<DrivenWidget> heading = waitForWidget("Examples", "welcome", false, 120);
  ASSERT_TRUE(heading) << listed() << program->errText();
  // The splash stands for five seconds and a third and takes no input meanwhile.
  pause(6000);
  // The first example card stands under the Examples heading: Family house sign.
  clickAt({heading->rect.x + 30, heading->rect.y + 46 + 30, 20, 20});
  const std::optional<DrivenWidget> view = waitForWidget("2D view", "view", false, 60);
  ASSERT_TRUE(view) << listed() << program->errText() << https.requests();
  EXPECT_EQ(testsupport::readFile(dir.str("examples") + "/house_sign.mirsel"), bytes);
  EXPECT_FALSE(std::filesystem::exists(dir.str("examples") + "/house_sign.mirsel.part"));
  EXPECT_EQ(https.requests(), "GET /api/examples\nGET /files/house_sign.mirsel\n");
  pause(1000);
  screenshot("opened");

  // The rectangle is drawn: selecting it changes its pixels in the view.
  const Rect inner{view->rect.x + view->rect.w * 0.1, view->rect.y + view->rect.h * 0.1, view->rect.w * 0.8,
                   view->rect.h * 0.8};
  const std::vector<std::string> before = pixelsIn(inner, 2);
  keys("ctrl+a");
  pause(1000);
  const std::vector<std::string> selected = pixelsIn(inner, 2);
  screenshot("selected");
  int changed = 0;
  for (size_t i = 0; i < before.size() && i < selected.size(); ++i) changed += before[i] != selected[i];
  EXPECT_GT(changed, 50) << "of " << before.size();
}

}  // namespace
}  // namespace mirsel::apptest::webprogram
