// Clip files and clip packs opened by the real program: a vector clip named on the command line goes
// into the job as one undoable step and its outline is drawn in the 2D view; a clip pack named there
// is unpacked into the user's clipart folder and the Clipart tab is shown.
#include <filesystem>

#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "drivenprogram.h"

namespace mirsel::apptest::clipartprogram {
namespace {

using Seen = DrivenWidget;

// The middle of the rectangle, a share of its width and height.
Rect clipViewMiddle(const Rect& r, double share) {
  return {r.x + r.w * (1 - share) / 2, r.y + r.h * (1 - share) / 2, r.w * share, r.h * share};
}

class ClipartProgramTest : public DrivenProgramTest {
 protected:
  ClipartProgramTest() : DrivenProgramTest("clipart") {}

  void start(const std::vector<std::string>& files) { startOn(files); }

  // A vector clip of one closed w x h rectangle.
  std::string writeClip(const std::string& file, const std::string& name, double w, double h) {
    DocObjectData o;
    o.kind = okPath;
    o.name = "outline";
    for (Vec2 v : {Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}}) o.path.verts.push_back({v, skLine, 0, {}, {}});
    o.path.closed = true;
    Json j = Json::object();
    j["format"] = "mirselclip";
    j["version"] = 1;
    j["kind"] = "vectors";
    j["name"] = name;
    j["width"] = w;
    j["height"] = h;
    j["objects"] = Json::array({objectToJson(o)});
    const std::string path = dir.str(file);
    saveMirselFile(path, "clip", j, "", {}, {}, {});
    return path;
  }

  static int clipPixelsDiffering(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  }
};

TEST_F(ClipartProgramTest, AVectorClipOnTheCommandLineIsAddedAndItsOutlineDrawn) {
  start({writeClip("rose.mirselclip", "Rose", 300, 200)});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForWidget("Added Rose (300 mm x 200 mm)", "status", false, 30)) << listed() << program->errText();
  const std::optional<Seen> view = waitForWidget("2D view", "view", false, 30);
  ASSERT_TRUE(view) << listed();
  pause(1000);
  const Rect all = clipViewMiddle(view->rect, 0.9);
  const std::vector<std::string> drawn = pixelsIn(all, 2);
  screenshot("clip-added");
  // Undo takes the clip out in one step: the outline's pixels go.
  keys("ctrl+z");
  pause(1000);
  const std::vector<std::string> undone = pixelsIn(all, 2);
  screenshot("clip-undone");
  EXPECT_GT(clipPixelsDiffering(drawn, undone), 100) << "of " << drawn.size();
}

TEST_F(ClipartProgramTest, AClipPackOnTheCommandLineJoinsTheLibrary) {
  std::vector<std::string> clips;
  for (const char* n : {"Rose", "Rose", "Tulip"}) {
    const std::string p = writeClip(std::string(n) + ".mirselclip", n, 30, 20);
    clips.push_back(testsupport::readFile(p));
  }
  Json j = Json::object();
  j["format"] = "mirselclips";
  j["version"] = 1;
  j["name"] = "Roses & Tulips";
  j["description"] = "Three flowers";
  const std::string pack = dir.str("flowers.mirselclips");
  ASSERT_TRUE(testsupport::writeFile(pack, packMirselJson("clips", j, "", {}, {}, {}) + clipsSection(clips)));
  start({pack});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForWidget("Added 3 clips from flowers.mirselclips to the clipart library, in Roses _ Tulips",
                            "status", false, 60))
      << listed() << program->errText();
  const std::string folder = env.configFolder() + "/clipart/Roses _ Tulips";
  for (const char* f : {"Rose.mirselclip", "Rose 2.mirselclip", "Tulip.mirselclip", "About this pack.txt"})
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + f)) << f;
  screenshot("pack-added");
  // The Clipart tab shows the new folder selected, with its clips as tiles.
  EXPECT_TRUE(waitForWidget("Roses _ Tulips  (3)", "", false, 30)) << listed();
  EXPECT_TRUE(find("Tulip", "", false)) << listed();
}


}  // namespace
}  // namespace mirsel::apptest::clipartprogram
