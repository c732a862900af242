// Clip files and clip packs opened by the real program: a vector clip named on the command line goes
// into the job as one undoable step and its outline is drawn in the 2D view; a clip pack named there
// is unpacked into the user's clipart folder and the Clipart tab is shown; a clip of the library is
// added from its tile by a double click and by a drag onto the 2D view, each undone by Ctrl+Z.
#include <filesystem>
#include <sstream>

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

  // Whether a pixel "r,g,b" is of the accent's blue, however much of the white behind it shows.
  static bool accentBlue(const std::string& rgb) {
    std::istringstream in(rgb);
    int r = 0, g = 0, b = 0;
    char comma = 0;
    if (!(in >> r >> comma >> g >> comma >> b)) return false;
    return b > r + 40 && b > g + 20;
  }

  void startOnFlowerPack(Seen& tile, Seen& view);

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

// A pack opened on the command line fills a library of its own and shows the Clipart tab with the
// pack's folder selected: its Tulip tile once its outline preview is drawn, and the 2D view.
void ClipartProgramTest::startOnFlowerPack(Seen& tile, Seen& view) {
  std::vector<std::string> clips;
  for (const char* n : {"Rose", "Tulip"})
    clips.push_back(testsupport::readFile(writeClip(std::string(n) + ".mirselclip", n, 200, 150)));
  Json j = Json::object();
  j["format"] = "mirselclips";
  j["version"] = 1;
  j["name"] = "Flowers";
  const std::string pack = dir.str("flowers.mirselclips");
  ASSERT_TRUE(testsupport::writeFile(pack, packMirselJson("clips", j, "", {}, {}, {}) + clipsSection(clips)));
  start({pack});
  if (HasFatalFailure()) return;
  const std::optional<Seen> shownView = waitForWidget("2D view", "view", false, 30);
  ASSERT_TRUE(shownView) << listed();
  view = *shownView;
  ASSERT_TRUE(waitForWidget("Flowers  (2)", "", false, 60)) << listed() << program->errText();
  const std::optional<Seen> shownTile = waitForWidget("Tulip", "clipart", false, 30);
  ASSERT_TRUE(shownTile) << listed();
  tile = *shownTile;
  // The outline preview is drawn in the accent colour, own clips being the user's (blue, smoothed
  // into the tile's white).
  const Rect square{tile.rect.x, tile.rect.y, tile.rect.w, tile.rect.w};
  EXPECT_TRUE(waitFor(
      [&] {
        for (const std::string& p : pixelsIn(square, 1))
          if (accentBlue(p)) return true;
        return false;
      },
      30, std::chrono::milliseconds(300)))
      << "no outline in the tile";
  screenshot("tile-shown");
}

TEST_F(ClipartProgramTest, ADoubleClickOnATileAddsTheClip) {
  Seen tile, view;
  startOnFlowerPack(tile, view);
  if (HasFatalFailure()) return;
  const Rect all = clipViewMiddle(view.rect, 0.9);
  const std::vector<std::string> before = pixelsIn(all, 2);
  ASSERT_EQ(xdotool({"mousemove", "--window", window, px(tile.rect.x + tile.rect.w / 2), px(tile.rect.y + tile.rect.w / 2)}), 0);
  pause(250);
  // The toolkit pairs the presses by its frame clock: on a loaded machine a slow frame between them
  // can split them into two clicks, and the user double-clicks again.
  bool addedTulip = false;
  for (int attempt = 0; attempt < 3 && !addedTulip; ++attempt) {
    ASSERT_EQ(xdotool({"click", "--repeat", "2", "--delay", "80", "1"}), 0);
    addedTulip = waitForWidget("Added Tulip", "status", true, 10).has_value();
  }
  ASSERT_TRUE(addedTulip) << listed() << program->errText();
  pause(1000);
  const std::vector<std::string> added = pixelsIn(all, 2);
  screenshot("tile-added");
  EXPECT_GT(clipPixelsDiffering(before, added), 100) << "of " << before.size();
  keys("ctrl+z");
  pause(1000);
  screenshot("tile-undone");
  EXPECT_LT(clipPixelsDiffering(before, pixelsIn(all, 2)), 20) << "of " << before.size();
}

TEST_F(ClipartProgramTest, ATileDraggedOntoTheViewLandsUnderThePointer) {
  Seen tile, view;
  startOnFlowerPack(tile, view);
  if (HasFatalFailure()) return;
  const Rect all = clipViewMiddle(view.rect, 0.9);
  const std::vector<std::string> before = pixelsIn(all, 2);
  const double fromX = tile.rect.x + tile.rect.w / 2, fromY = tile.rect.y + tile.rect.w / 2;
  const double dropX = view.rect.x + view.rect.w * 0.7, dropY = view.rect.y + view.rect.h * 0.5;
  ASSERT_EQ(xdotool({"mousemove", "--window", window, px(fromX), px(fromY)}), 0);
  pause(250);
  ASSERT_EQ(xdotool({"mousedown", "1"}), 0);
  for (double t : {0.1, 0.3, 0.6, 1.0}) {
    ASSERT_EQ(xdotool({"mousemove", "--window", window, px(fromX + (dropX - fromX) * t), px(fromY + (dropY - fromY) * t)}), 0);
    pause(200);
  }
  screenshot("tile-dragging");
  ASSERT_EQ(xdotool({"mouseup", "1"}), 0);
  ASSERT_TRUE(waitForWidget("Placed Tulip", "status", false, 30)) << listed();
  pause(1000);
  const std::vector<std::string> dropped = pixelsIn(all, 2);
  screenshot("tile-dropped");
  EXPECT_GT(clipPixelsDiffering(before, dropped), 100) << "of " << before.size();
  // The clip's right half lies right of the drop point, its left edge 100 mm left of it: the view's
  // right part changes more than its left.
  int left = 0, right = 0;
  const int columns = (int(all.x + all.w) - int(all.x) + 1) / 2;
  for (size_t i = 0; i < before.size() && i < dropped.size(); ++i)
    if (before[i] != dropped[i]) (int(i % size_t(columns)) < columns / 3 ? left : right) += 1;
  EXPECT_GT(right, left);
  keys("ctrl+z");
  pause(1000);
  screenshot("drop-undone");
  EXPECT_LT(clipPixelsDiffering(before, pixelsIn(all, 2)), 20);
}

}  // namespace
}  // namespace mirsel::apptest::clipartprogram
