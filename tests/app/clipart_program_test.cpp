// Clip files and clip packs opened by the real program: a vector clip named on the command line goes
// into the job as one undoable step and its outline is drawn in the 2D view; a clip pack named there
// is unpacked into the user's clipart folder and the Clipart tab is shown; a clip of the library is
// added from its tile by a double click and by a drag onto the 2D view, each undone by Ctrl+Z; a
// tile's clip is edited in the clip dialog and its facts read in the details; a selected rectangle
// is exported as a clip; a picture picked in the file chooser joins the library.
#include <filesystem>
#include <sstream>

#include "base/jsontree.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "document/mirselfile.h"
#include "support/app/drivenprogram.h"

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

  void start(const std::vector<std::string>& files, bool windowsInside = false) { startOn(files, windowsInside); }

  // A vector clip of one closed w x h rectangle.
  std::string writeClip(const std::string& file, const std::string& name, double w, double h) {
    DocObjectData o;
    o.kind = ObjKind::path;
    o.name = "outline";
    for (Vec2 v : {Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}}) o.path.verts.push_back({v, SegmentKind::line, 0, {}, {}});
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

  void startOnFlowerPack(Seen& tile, Seen& view, bool windowsInside = false);

  // Clicks into a text field of the report's label and types the text over what it held.
  void typeInto(const std::string& field, const std::string& text) {
    const std::optional<Seen> w = waitForWidget(field, "", false, 30);
    ASSERT_TRUE(w) << field << " not drawn:\n" << listed();
    clickAt(w->rect);
    ASSERT_EQ(xdotool({"key", "ctrl+a"}), 0);
    ASSERT_EQ(xdotool({"type", "--delay", "40", text}), 0);
    pause(300);
  }

  // The dialog's button of the label: the last one the frame drew in the clipart context (the
  // toolbar, drawn before the dialog, may carry the same context and label).
  std::optional<Seen> dialogButton(const std::string& label) const {
    std::optional<Seen> last;
    for (const Seen& w : widgets())
      if (w.context == "clipart" && w.label == label) last = w;
    return last;
  }

  // How many of the pixels are mostly red (the selected tile dims the picture a little).
  static int clipRedPixels(const std::vector<std::string>& pixels) {
    int n = 0;
    for (const std::string& rgb : pixels) {
      std::istringstream in(rgb);
      int r = 0, g = 0, b = 0;
      char comma = 0;
      if ((in >> r >> comma >> g >> comma >> b) && r > 140 && g < 60 && b < 60) ++n;
    }
    return n;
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

// A pack opened on the command line fills a library of its own and shows the Clipart tab with the
// pack's folder selected: its Tulip tile once its outline preview is drawn, and the 2D view.
void ClipartProgramTest::startOnFlowerPack(Seen& tile, Seen& view, bool windowsInside) {
  std::vector<std::string> clips;
  for (const char* n : {"Rose", "Tulip"})
    clips.push_back(testsupport::readFile(writeClip(std::string(n) + ".mirselclip", n, 200, 150)));
  Json j = Json::object();
  j["format"] = "mirselclips";
  j["version"] = 1;
  j["name"] = "Flowers";
  const std::string pack = dir.str("flowers.mirselclips");
  ASSERT_TRUE(testsupport::writeFile(pack, packMirselJson("clips", j, "", {}, {}, {}) + clipsSection(clips)));
  start({pack}, windowsInside);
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

// A click on a tile shows its facts in the details; the tile's Edit... opens the clip dialog, whose
// Save writes the new tags into the clip file.
TEST_F(ClipartProgramTest, TheClipDialogEditsATilesClip) {
  Seen tile, view;
  startOnFlowerPack(tile, view, true);
  if (HasFatalFailure()) return;
  clickAt(tile.rect);
  EXPECT_TRUE(waitForWidget("Vectors,  200 mm x 150 mm", "", false, 30)) << listed();
  screenshot("details");
  ASSERT_EQ(xdotool({"mousemove", "--window", window, px(tile.rect.x + tile.rect.w / 2), px(tile.rect.y + tile.rect.w / 2)}), 0);
  pause(250);
  // The details already hold an "Edit..." button: wait for the menu's own, or a slow frame lets the
  // click land outside the menu as it opens, which only closes it.
  const std::optional<Seen> inDetails = find("Edit...");
  ASSERT_TRUE(inDetails) << listed();
  ASSERT_EQ(xdotool({"click", "3"}), 0);
  std::optional<Seen> edit;
  waitFor([&] {
    for (const Seen& w : widgets())
      if (w.label == "Edit..." && (w.rect.x != inDetails->rect.x || w.rect.y != inDetails->rect.y)) edit = w;
    return edit.has_value() || !running();
  }, 30, std::chrono::milliseconds(100));
  ASSERT_TRUE(edit) << listed();
  clickAt(edit->rect);
  ASSERT_TRUE(waitForWidget("Edit Clip", "", false, 30)) << listed() << program->errText();
  typeInto("cliptags", "spring, red");
  if (HasFatalFailure()) return;
  screenshot("edit-dialog");
  const std::optional<Seen> save = dialogButton("Save");
  ASSERT_TRUE(save) << listed();
  clickAt(save->rect);
  ASSERT_TRUE(waitForWidget("Saved Tulip", "status", false, 30)) << listed() << program->errText();
  const Json json = readMirselJson(env.configFolder() + "/clipart/Flowers/Tulip.mirselclip", "clip");
  EXPECT_EQ(json["tags"], Json::array({"spring", "red"}));
  EXPECT_EQ(json["width"], 200);
  screenshot("edit-saved");
}

// The selected rectangle of a project goes into the user's library as a vector clip named after it.
TEST_F(ClipartProgramTest, ExportAsClipartSavesTheSelectedRectangle) {
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  start({project}, true);
  if (HasFatalFailure()) return;
  keys("ctrl+a");
  pickMenu("File", "Export Selection as Clipart...");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(waitForWidget("Export as Clipart", "", false, 30)) << listed() << program->errText();
  EXPECT_TRUE(find("1 selected vector(s), with their groups and text, centred on the origin.")) << listed();
  pause(500);
  screenshot("export-dialog");
  const std::optional<Seen> save = dialogButton("Save");
  ASSERT_TRUE(save) << listed();
  clickAt(save->rect);
  ASSERT_TRUE(waitForWidget("Saved Panel.mirselclip to the clipart library", "status", false, 30))
      << listed() << program->errText();
  const std::string clip = env.configFolder() + "/clipart/Panel.mirselclip";
  const Json json = readMirselJson(clip, "clip");
  EXPECT_EQ(json["kind"], "vectors");
  EXPECT_EQ(json["width"], 100);
  EXPECT_EQ(json["height"], 60);
  EXPECT_EQ(decodePng(readMirselFile(clip, "clip").firstBlob)->width, 256);
  screenshot("exported");
}

// File > Add File to Clipart Library..., a picture picked in the built-in chooser: the file is
// copied into the user's library and the Clipart tab shows its tile with the picture in it.
TEST_F(ClipartProgramTest, AddFileToClipartLibraryCopiesThePickedPicture) {
  const std::string project = dir.str("panel.mirsel");
  ASSERT_TRUE(writeRectangleProject(project, 300, 200, Rect{20, 20, 100, 60}, "Panel"));
  Image red = newImage(64, 64, 3);
  for (size_t i = 0; i < red->data.size(); i += 3) red->data[i] = 230;
  const std::string photo = dir.str("pictures/photo.png");
  std::filesystem::create_directories(dir.str("pictures"));
  ASSERT_TRUE(testsupport::writeFile(photo, encodePng(red, true)));
  start({project}, true);
  if (HasFatalFailure()) return;
  pickMenu("File", "Add File to Clipart Library...");
  if (HasFatalFailure()) return;
  typeInto("filename", photo);
  if (HasFatalFailure()) return;
  screenshot("add-chooser");
  ASSERT_EQ(xdotool({"key", "Return"}), 0);
  const std::string copied = env.configFolder() + "/clipart/photo.png";
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(copied); }, 30)) << listed() << program->errText();
  EXPECT_EQ(testsupport::readFile(copied), testsupport::readFile(photo));
  EXPECT_TRUE(waitForWidget("Added photo.png to the clipart library", "status", false, 30)) << listed();
  // The library is shown with the new tile selected, and the editor opened for naming it.
  EXPECT_TRUE(waitForWidget("Edit Clip", "", false, 30)) << listed();
  const std::optional<Seen> tile = waitForWidget("photo", "clipart", false, 30);
  ASSERT_TRUE(tile) << listed();
  const Rect square{tile->rect.x, tile->rect.y, tile->rect.w, tile->rect.w};
  EXPECT_TRUE(waitFor([&] { return clipRedPixels(pixelsIn(square, 1)) > 50; }, 30, std::chrono::milliseconds(300)))
      << "no picture in the tile";
  screenshot("file-added");
}

}  // namespace
}  // namespace mirsel::apptest::clipartprogram
