// The real program in its unattended modes under its own Xvfb with the software renderer: the
// demonstration writes its six pictures in order and quits, the recording writes numbered frames
// and quits, and a picture that cannot be written ends the program with status 1 and one line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/app/apprun.h"
#include "demorun.h"
#include "support/platform/xserver.h"
#include "support/testsupport.h"

namespace mirsel::apptest {
namespace {

using testsupport::runTool;
using testsupport::writeFile;

// Pillow's view of each picture: size, mode, the lowest alpha, the colours of rows 0, 23 and 25
// (one colour each, else "mixed"), and whether it equals the first picture.
const char* const kDemoPictureCheck = R"(
import sys
from PIL import Image
first = None
for path in sys.argv[1:]:
    im = Image.open(path)
    im.load()
    rgba = im.convert('RGBA')
    w, h = rgba.size
    px = rgba.load()
    def row(y):
        cs = set(px[x, y][:3] for x in range(w))
        return '%d,%d,%d' % cs.pop() if len(cs) == 1 else 'mixed'
    alpha = rgba.getextrema()[3][0]
    same = first is not None and first.tobytes() == rgba.tobytes()
    if first is None:
        first = rgba
    print(im.size[0], im.size[1], im.mode, alpha, row(0), row(23), row(25), int(same))
)";

TEST(DemoProgram, TheDemonstrationWritesSixPicturesInOrderAndQuits) {
  DemoRun demo("demorun");
  ASSERT_FALSE(demo.server.display.empty()) << "Xvfb did not start";
  // The pictures stay in the build tree's scratch folder to be looked at.
  const std::string shots = testsupport::scratchFolder() + "/demo-pictures";
  std::filesystem::remove_all(shots);
  demo.env.extra["MIRSEL_DEMO"] = "1";
  demo.env.extra["MIRSEL_SHOTS"] = shots;
  RunningProgram d(kProgram, {}, demo.env, demo.dir.str("err.txt"), demo.dir.str());
  EXPECT_EQ(d.wait(800), 0) << d.errText();

  const std::vector<std::string> names = {"app_2d.png",     "app_3d.png",     "app_debug.png",
                                          "app_form.png",   "app_tooldb.png", "app_nesting.png"};
  ASSERT_EQ(filesByTime(shots), names);
  std::vector<std::string> args = {"/usr/bin/python3", "-c", kDemoPictureCheck};
  for (const std::string& n : names) args.push_back(shots + "/" + n);
  std::string out;
  ASSERT_EQ(runTool(args, out), 0) << out;
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), names.size()) << out;
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    char mode[8] = {};
    int w = 0, h = 0, alpha = 0, same = 0;
    char top[24] = {}, row23[24] = {}, row25[24] = {};
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d %d %7s %d %23s %23s %23s %d", &w, &h, mode, &alpha, top, row23,
                          row25, &same),
              8)
        << lines[i];
    EXPECT_EQ(w, 1500);
    EXPECT_EQ(h, 900);
    EXPECT_STREQ(mode, "RGBA");
    EXPECT_EQ(alpha, 255);
    // The menu bar is at the top, its lower edge line in row 25; upside down the status bar's upper
    // edge line would be in row 23. The Tool Database dims the whole window.
    if (names[i] != "app_tooldb.png") {
      EXPECT_STREQ(top, "248,249,251");
    }
    EXPECT_STRNE(top, "mixed");
    EXPECT_STREQ(row23, top);
    EXPECT_STRNE(row25, "mixed");
    EXPECT_STRNE(row25, top);
    if (i == 1) {
      EXPECT_EQ(same, 0) << "the 3D picture is the 2D one";
    }
  }

}

TEST(DemoProgram, APictureThatCannotBeWrittenEndsTheProgramWithOneLine) {
  DemoRun run("demofail");
  ASSERT_FALSE(run.server.display.empty()) << "Xvfb did not start";
  // A folder under a plain file can be neither made nor written, whoever runs the test.
  ASSERT_TRUE(writeFile(run.dir.str("plain"), "x"));
  run.env.extra["MIRSEL_DEMO"] = "1";
  run.env.extra["MIRSEL_SHOTS"] = run.dir.str("plain") + "/shots";
  RunningProgram p(kProgram, {}, run.env, run.dir.str("err.txt"), run.dir.str());
  EXPECT_EQ(p.wait(300), 1) << p.errText();
  const std::string err = p.errText();
  EXPECT_EQ(err.rfind("Mirsel: ", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("app_2d.png"), std::string::npos) << err;
}

}  // namespace
}  // namespace mirsel::apptest
