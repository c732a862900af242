// The manual's screenshots: the program that takes them, manualshots, gives the same bytes on every
// run, fails naming the picture when its scene's window is not on screen, and every screenshot the
// manual holds fits the help page's width.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "codecs/image.h"
#include "codecs/imageload.h"
#include "support/platform/xserver.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

const std::string kShotImages = MIRSEL_SOURCE_DIR "/assets/help/images";
// The help page lays its chapters out at this width; a wider picture would be scaled down.
constexpr int32_t kShotPageWidth = 780;

// Two quick scenes: a page of the main window, and a dialog over it.
const std::vector<std::string> kShotRows = {"welcome-page.png", "crash-report.png"};

int runShots(const std::string& display, const std::vector<std::string>& args, std::string& said) {
  std::vector<std::string> cmd = {"env", "DISPLAY=" + display, "XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY=",
                                  MIRSEL_MANUALSHOTS};
  cmd.insert(cmd.end(), args.begin(), args.end());
  return testsupport::runTool(cmd, said);
}

TEST(ManualShots, TwoRunsWriteTheSameBytes) {
  testutil::PrivateXvfb server("1920x1200x24");
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  testsupport::ScratchDir first("manualshots-first"), second("manualshots-second");
  for (const testsupport::ScratchDir* dir : {&first, &second}) {
    std::vector<std::string> args = {dir->str()};
    args.insert(args.end(), kShotRows.begin(), kShotRows.end());
    std::string said;
    ASSERT_EQ(runShots(server.display, args, said), 0) << said;
  }
  for (const std::string& name : kShotRows) {
    SCOPED_TRACE(name);
    const std::string a = testsupport::readFile(first.str(name));
    ASSERT_FALSE(a.empty()) << "not written";
    EXPECT_TRUE(a == testsupport::readFile(second.str(name))) << "two runs differ";
    const Image picture = decodeImage(a);
    ASSERT_TRUE(picture);
    EXPECT_LE(picture->width, kShotPageWidth);
    EXPECT_GT(picture->height, 100);
  }
}

TEST(ManualShots, ASceneWhoseWindowIsMissingFailsNamingItsPicture) {
  testutil::PrivateXvfb server("1920x1200x24");
  ASSERT_FALSE(server.display.empty()) << "Xvfb did not start";
  testsupport::ScratchDir dir("manualshots-missing");
  std::string said;
  EXPECT_EQ(runShots(server.display, {"--expect", "A dialog that was renamed", dir.str(), "welcome-page.png"}, said), 1);
  EXPECT_NE(said.find("manualshots: welcome-page.png: "), std::string::npos) << said;
  EXPECT_NE(said.find("A dialog that was renamed"), std::string::npos) << said;
  EXPECT_FALSE(fs::exists(dir.str("welcome-page.png"))) << "a picture of the wrong scene was written";
}

TEST(ManualShots, EveryCommittedScreenshotFitsThePage) {
  std::string listed;
  ASSERT_EQ(testsupport::runTool({MIRSEL_MANUALSHOTS, "--list"}, &listed), 0);
  int count = 0;
  for (size_t at = 0; at < listed.size();) {
    const size_t end = std::min(listed.find('\n', at), listed.size());
    const std::string name = listed.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    SCOPED_TRACE(name);
    ++count;
    const std::string path = kShotImages + "/" + name;
    ASSERT_TRUE(fs::exists(path)) << "not committed to assets/help/images";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) {
      std::string said;
      EXPECT_EQ(testsupport::runTool({"pngcheck", "-q", path}, said), 0) << said;
    }
    const Image picture = decodeImage(testsupport::readFile(path));
    ASSERT_TRUE(picture);
    EXPECT_LE(picture->width, kShotPageWidth);
  }
  EXPECT_GT(count, 0);
}

}  // namespace
}  // namespace mirsel
