// The real program on its first start: after the splash the agreement page asks, showing the
// agreement as rich text (a bold heading, list discs) where scripted frames of the page put it,
// and "I do not agree" ends the program normally without writing an answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>

#include "app/agreement.h"
#include "app/startpages.h"
#include "support/app/apprun.h"
#include "base/jsontree.h"
#include "codecs/png.h"
#include "help/richlayout.h"
#include "support/platform/xserver.h"
#include "support/app/scriptedframe.h"
#include "support/testsupport.h"

namespace mirsel::apptest {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Where the page puts its buttons, the first heading's first bold run and the first list disc in a
// window of 1500 x 900, from the same drawing in scripted frames; the text items in window pixels.
struct AgreementPlaces {
  std::map<std::string, Rect> buttons;
  DrawItem heading, disc;
  bool found = false;
};

AgreementPlaces agreementPlaces() {
  ScriptedFrames frames(1500, 900, 1);
  AgreementPlaces places;
  frames.ui().widgetReport = [&](const std::string&, const std::string& label) {
    places.buttons[label] = frames.ui().lastRect;
  };
  frames.ui().recordRects = true;
  openAgreementPage(*frames.app, true);
  for (int i = 0; i < 3; ++i) frames.frame({}, [&] { drawAgreementPage(*frames.app); });
  const StartPagesState& pages = startPagesOf(*frames.app);
  if (!pages.agreementLayout || !frames.ui().namedRects.count("agreement:text")) return places;
  const Rect text = frames.ui().namedRects.at("agreement:text");
  bool heading = false, disc = false;
  for (const LaidBand& band : pages.agreementLayout->bands)
    for (DrawItem item : band.drawItems) {
      item.x += text.x + 20;
      item.y += text.y + 20 + band.y;
      if (!heading && item.kind == DrawKind::text && item.face == FontFace::bold && item.y < text.y + text.h) {
        places.heading = item;
        heading = true;
      }
      if (!disc && item.kind == DrawKind::bullet && item.shape == BulletShape::disc && item.y + item.h < text.y + text.h) {
        places.disc = item;
        disc = true;
      }
    }
  places.found = heading && disc;
  return places;
}

// How many pixels of the picture's box are dark (the text colour, not the page's white).
int agreementDarkPixels(const Image& image, double x0, double y0, double x1, double y1) {
  int dark = 0;
  const int32_t channels = image->channels;
  for (int32_t y = std::max(0, int32_t(y0)); y < std::min(image->height, int32_t(y1 + 1)); ++y)
    for (int32_t x = std::max(0, int32_t(x0)); x < std::min(image->width, int32_t(x1 + 1)); ++x) {
      const uint8_t* px = &image->data[(size_t(y) * size_t(image->width) + size_t(x)) * size_t(channels)];
      if (px[0] < 100 && px[channels >= 3 ? 1 : 0] < 100) ++dark;
    }
  return dark;
}

TEST(AgreementProgram, IDoNotAgreeQuitsAndLeavesTheAnswerAsItWas) {
  const AgreementPlaces places = agreementPlaces();
  ASSERT_TRUE(places.buttons.count("I do not agree"));
  ASSERT_TRUE(places.found) << "the page shows a bold heading and a list disc";
  const Rect button = places.buttons.at("I do not agree");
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
  ASSERT_EQ(saveWindowPng(server.display, id, dir.str("page.xwd"), png), 0);
  const Image page = loadPng(png);
  // The heading's bold run is dark where the layout put it; the same width beside it is not as
  // dark, and the disc's centre is filled.
  const DrawItem& h = places.heading;
  const double headW = h.size * 0.6 * double(h.text.size());
  const int inHeading = agreementDarkPixels(page, h.x, h.y - 0.7 * h.size, h.x + headW, h.y);
  EXPECT_GT(inHeading, int(headW * h.size * 0.1)) << h.text << " at " << h.x << ", " << h.y;
  EXPECT_LT(agreementDarkPixels(page, h.x, h.y + 0.5 * h.size, h.x + headW, h.y + 0.6 * h.size), inHeading / 4);
  const DrawItem& d = places.disc;
  const int cx = int(d.x + d.w / 2), cy = int(d.y + d.h / 2);
  const uint8_t* centre = &page->data[(size_t(cy) * size_t(page->width) + size_t(cx)) * size_t(page->channels)];
  EXPECT_LT(int(centre[0]), 180) << "the disc at " << cx << ", " << cy;
  EXPECT_GT(int(page->data[(size_t(cy) * size_t(page->width) + size_t(cx - int(d.w) - 3)) * size_t(page->channels)]), 200)
      << "white left of the disc";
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
