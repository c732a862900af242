// The real program on its first start: after the splash the agreement page asks, and "I do not
// agree" ends the program normally without writing an answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/agreement.h"
#include "app/startpages.h"
#include "apprun.h"
#include "base/jsontree.h"
#include "platform/xserver.h"
#include "scriptedframe.h"
#include "support/testsupport.h"

namespace mirsel::apptest {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Where the page puts its buttons in a window of 1500 x 900, from the same drawing in scripted frames.
std::map<std::string, Rect> agreementButtons() {
  ScriptedFrames frames(1500, 900, 1);
  std::map<std::string, Rect> places;
  frames.ui().widgetReport = [&](const std::string&, const std::string& label) { places[label] = frames.ui().lastRect; };
  openAgreementPage(*frames.app, true);
  for (int i = 0; i < 3; ++i) frames.frame({}, [&] { drawAgreementPage(*frames.app); });
  return places;
}

TEST(AgreementProgram, IDoNotAgreeQuitsAndLeavesTheAnswerAsItWas) {
  const std::map<std::string, Rect> places = agreementButtons();
  ASSERT_TRUE(places.count("I do not agree"));
  const Rect button = places.at("I do not agree");
  testutil::PrivateXvfb server{"1600x1000x24"};
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  ScratchDir dir{"agreementrun"};
  ProgramEnv env = makeEnv(dir.str(), server.display);
  fs::create_directories(env.configFolder());
  const std::string settings = R"({"eulaAccepted": "1.0.0", "softwareWarned": ")" + glxRenderer(server.display) + "\"}";
  ASSERT_TRUE(writeFile(env.configFolder() + "/settings.json", settings));
  RunningProgram p(kProgram, {}, env, dir.str("err.txt"));
  const std::string id = firstMirselWindow(server.display);
  ASSERT_FALSE(id.empty()) << p.errText();
  // The page opens once the splash has gone: its dimming turns the bar from its light grey to a
  // darker grey (the splash's backdrop there is blue, the window before its first frame black).
  const std::string x = std::to_string(int(button.x + button.w / 2)), y = std::to_string(int(button.y + button.h / 2));
  std::string bar;
  ASSERT_TRUE(waitFor(
      [&] {
        const auto seen = windowPixels(server.display, id, {{1499, 5}}, dir.str("bar.xwd"));
        if (seen.size() != 1) return false;
        bar = seen[0];
        int r = 0, g = 0, b = 0;
        if (std::sscanf(bar.c_str(), "%d,%d,%d", &r, &g, &b) != 3) return false;
        return std::abs(r - b) < 20 && r > 20 && r < 240;
      },
      120))
      << bar;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string png = testsupport::scratchFolder() + "/agreement-program.png";
  saveWindowPng(server.display, id, dir.str("page.xwd"), png);
  const std::vector<std::string> xdotool = {"env", "DISPLAY=" + server.display, "xdotool"};
  std::vector<std::string> move = xdotool, click = xdotool;
  move.insert(move.end(), {"mousemove", "--window", id, x, y});
  click.insert(click.end(), {"click", "1"});
  ASSERT_EQ(runTool(move), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(runTool(click), 0);
  EXPECT_EQ(p.wait(60), 0) << p.errText();
  EXPECT_EQ(Json::parse(readFile(env.configFolder() + "/settings.json"))["eulaAccepted"], "1.0.0");
}

}  // namespace
}  // namespace mirsel::apptest
