// The welcome page: its layout at the page widths that change it, the recent rows' text columns and
// dates, the example cards' pictures, the texture cache read once per stay, and the page's clicks in
// scripted frames.
#include <gtest/gtest.h>

#include "actions/actionsstate.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/jobsetup.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/examples.h"
#include "app/seams.h"
#include "app/shell.h"
#include "app/startpages.h"
#include "app/welcome.h"
#include "help/helpstate.h"
#include "help/helpwindow.h"
#include "codecs/image.h"
#include "codecs/png.h"
#include "document/mirselfile.h"
#include "support/app/scriptedframe.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvVar;
using testsupport::ScratchDir;
using testsupport::writeFile;

// Narrow pages keep 16 at either side and take off the 10 passed in, so 700 gives 700 - 32 - 10 =
// 658. There the examples' area spans the whole content and the text columns share it: (658 - 24)
// / 2 = 317, or the full 358 when they no longer stand side by side. Wide pages leave the 10 out:
// 800 - 2 x 32 = 736, while 1400 gives 1080 centred at 160. Their area starts after the column and
// the gap: 160 + 330 + 65 = 555.
TEST(WelcomeLayout, PageWidthsChooseColumnsAndCards) {
  const WelcomeFonts fonts{330, 280};
  const struct {
    double w;
    bool narrow, sideBySide;
    double contentW, cx, gap, column, areaX, areaW;
    int32_t columns;
  } rows[] = {
      {700, true, true, 658, 16, 24, 317, 16, 658, 4},
      {500, true, true, 458, 16, 24, 217, 16, 458, 3},
      {400, true, false, 358, 16, 24, 358, 16, 358, 2},
      {1400, false, false, 1080, 160, 65, 330, 555, 685, 4},
      {800, false, false, 736, 32, 64, 280, 376, 392, 2},
  };
  for (const auto& row : rows) {
    const WelcomeLayout l = welcomeLayout({0, 26, row.w, 874}, 1, 10, 0, fonts);
    EXPECT_EQ(l.narrow, row.narrow) << row.w;
    EXPECT_EQ(l.sideBySide, row.sideBySide) << row.w;
    EXPECT_EQ(l.contentW, row.contentW) << row.w;
    EXPECT_EQ(l.cx, row.cx) << row.w;
    EXPECT_EQ(l.gap, row.gap) << row.w;
    EXPECT_EQ(l.columnW, row.column) << row.w;
    EXPECT_EQ(l.areaX, row.areaX) << row.w;
    EXPECT_EQ(l.areaW, row.areaW) << row.w;
    EXPECT_EQ(l.grid.columns, row.columns) << row.w;
    // The gaps between cards come off before the division, and the rest is rounded down so that a
    // row never overruns its area: (685 - 3 x 12) / 4 = 162.25 gives 162. The height follows from
    // the rounded width: 0.8 x 162 + 30 = 159.6 gives 160.
    EXPECT_EQ(l.grid.cardW, std::floor((row.areaW - (row.columns - 1) * 12) / row.columns)) << row.w;
    EXPECT_EQ(l.grid.cardH, std::round(0.8 * l.grid.cardW + 30)) << row.w;
  }
  // The whole page at 1400 x 874 with no recent projects: cards of 162 x 160 in three rows.
  const WelcomeLayout wide = welcomeLayout({0, 26, 1400, 874}, 1, 10, 0, fonts);
  EXPECT_EQ(wide.headerH, 212);
  EXPECT_EQ(wide.logo, 112);
  EXPECT_EQ(wide.recentH, 86);
  // Ten examples in four columns fill rows of 4, 4 and 2, and the last row counts in full, with
  // its gap.
  EXPECT_EQ(wide.gridH, 3 * (160 + 12));
  // Two blocks, each a heading of 46 and four rows of 34, with 34 between them, make 398. That is
  // less than the 682 of the recent projects and examples beside them, so the next sum takes the
  // taller side.
  EXPECT_EQ(wide.columnBlockH, 2 * (4 * 34 + 46) + 34);
  EXPECT_EQ(wide.contentH, 36 + 212 + (86 + 34 + 46 + 516) + 40);
  // The height is 36 + 212 + 682 + 40 = 970, so a page 874 high scrolls by 96. The page's top at
  // 26 plays no part in the range.
  EXPECT_EQ(wide.maxScroll, wide.contentH - 874);
  // Recent rows count at most eight.
  EXPECT_EQ(welcomeLayout({0, 0, 1400, 874}, 1, 10, 3, fonts).recentH, 46 + 3 * 68);
  // Twelve entries get the height of eight, so a long list in the preferences cannot push the
  // examples further down.
  EXPECT_EQ(welcomeLayout({0, 0, 1400, 874}, 1, 10, 12, fonts).recentH, 46 + 8 * 68);
  // At scale 2 the same page is narrow.
  EXPECT_TRUE(welcomeLayout({0, 0, 1400, 874}, 2, 20, 0, fonts).narrow);
}

// The widths passed in are those of the title at size 36 and the tag line at 15. A narrow page
// scales both sizes to the content's width less 8, rounds down and then applies the caps: at 500
// the room is 458 - 8 = 450, at 400 it is 350, so the title gets 36 x 350 / 900 = 14.
TEST(WelcomeLayout, NarrowTitlesShrinkToFitButNeverGrow) {
  const struct {
    double w, title36, tag15;
    double titleSize, tagSize;
  } rows[] = {
      {700, 330, 280, 30, 15},  // room enough: capped at 30 and 15
      {500, 600, 500, 27, 13},  // floor(36 x 450 / 600), floor(15 x 450 / 500)
      {400, 900, 700, 14, 7},
  };
  for (const auto& row : rows) {
    const WelcomeLayout l = welcomeLayout({0, 0, row.w, 874}, 1, 10, 0, {row.title36, row.tag15});
    EXPECT_EQ(l.titleSize, row.titleSize) << row.w;
    EXPECT_EQ(l.tagSize, row.tagSize) << row.w;
    // The logo takes a fifth of the content's width between 64 and 88: 0.2 x 458 = 91.6 is held at
    // 88, while 0.2 x 358 = 71.6 rounds to 72.
    EXPECT_EQ(l.logo, std::round(std::clamp(0.2 * l.contentW, 64.0, 88.0))) << row.w;
    // The header uses the title size after shrinking, so a smaller title also moves up what lies
    // below: 88 + 1.3 x 30 + 154 = 281 at 700, but 72 + 18.2 + 154 gives 244 at 400.
    EXPECT_EQ(l.headerH, std::round(l.logo + 1.3 * l.titleSize + 154)) << row.w;
  }
}

// The column is the index modulo the column count and the row is the quotient; both step by a card
// and a gap, 162 here. Index 9 is column 0 of row 3, at y = 50 + 3 x 162 = 536.
TEST(WelcomeLayout, GridCellsRunAcrossThenDown) {
  WelcomeGrid grid;
  grid.x = 100;
  grid.y = 50;
  grid.columns = 3;
  grid.cardW = 150;
  grid.cardH = 150;
  grid.gap = 12;
  const struct {
    int32_t i;
    Rect r;
  } rows[] = {{0, {100, 50, 150, 150}}, {2, {424, 50, 150, 150}}, {3, {100, 212, 150, 150}}, {9, {100, 536, 150, 150}}};
  for (const auto& row : rows) {
    const Rect r = welcomeGridCell(row.i, grid);
    EXPECT_EQ(r.x, row.r.x) << row.i;
    EXPECT_EQ(r.y, row.r.y) << row.i;
    EXPECT_EQ(r.w, row.r.w) << row.i;
  }
}

// The date column is the date's own width of 70 plus 12. It stays as long as the name keeps 160
// after the 76 before the text, the 36 of the remove strip and the 82 are taken off: 354 - 36 - 76
// - 82 is exactly 160. A last 4 then comes off the name without counting in that choice.
TEST(WelcomeRows, TheDateGoesWhenTheRowIsNarrow) {
  const struct {
    double w;
    bool removable, present;
    double dateColumn, nameW;
  } rows[] = {
      {700, true, true, 82, 700 - 36 - 76 - 82 - 4},
      {300, true, true, 0, 300 - 36 - 76 - 4},  // 188 - 82 < 160: no date
      {354, true, true, 82, 354 - 36 - 76 - 82 - 4},  // exactly 160 left
      {300, false, true, 0, 300 - 76 - 4},  // 224 - 82 < 160 without the remove strip too
      {400, false, true, 82, 400 - 76 - 82 - 4},
      {700, true, false, 0, 700 - 36 - 76 - 4},  // a missing file has no date
      {100, true, true, 0, 40},                  // the name keeps at least 40
  };
  for (const auto& row : rows) {
    const RecentRowText t = recentRowText({0, 0, row.w, 68}, 1, row.removable, row.present, 70);
    EXPECT_EQ(t.textX, 76) << row.w;
    EXPECT_EQ(t.dateColumn, row.dateColumn) << row.w;
    EXPECT_EQ(t.nameW, row.nameW) << row.w;
  }
}

// The times sit at the edges of days: 1709251199 and 1735689599 are both 23:59:59 UTC, so an
// offset of one second or a wrong zone shows as another date.
TEST(WelcomeRows, DatesAreEnglishInTheLocalZone) {
  EnvVar tz("TZ", "UTC");
  ::tzset();
  const struct {
    std::time_t t;
    const char* text;
  } rows[] = {{0, "Jan 1, 1970"}, {1700000000, "Nov 14, 2023"}, {1709251199, "Feb 29, 2024"}, {1735689599, "Dec 31, 2024"}};
  for (const auto& row : rows) EXPECT_EQ(welcomeDate(row.t), row.text);
  // The C library may keep the old zone until tzset runs, so each change of TZ is followed by one.
  // Tokyo is nine hours ahead, which turns the last second of 2024 in UTC into the morning of
  // January 1.
  EnvVar east("TZ", "Asia/Tokyo");
  ::tzset();
  EXPECT_EQ(welcomeDate(1735689599), "Jan 1, 2025");
  ::unsetenv("TZ");
  ::tzset();
}

// The picture's area is the card less 6 at each side and at the top, and 30 at the foot. For 300 x
// 150 that is 288 x 114, so the square is 114 and starts at 6 + (288 - 114) / 2 = 93.
TEST(WelcomeCards, PicturesAreTheLargestCentredSquare) {
  const struct {
    Rect card;
    Rect square;
  } rows[] = {
      {{0, 0, 300, 150}, {93, 6, 114, 114}},    // wider than high: centred across
      {{10, 20, 162, 160}, {29, 26, 124, 124}},  // an area of 150 x 124
      {{0, 0, 100, 300}, {6, 94, 88, 88}},       // higher than wide: centred down
  };
  for (const auto& row : rows) {
    const Rect r = cardPicture(row.card, 1);
    EXPECT_EQ(r.x, row.square.x);
    EXPECT_EQ(r.y, row.square.y);
    EXPECT_EQ(r.w, row.square.w);
    EXPECT_EQ(r.h, row.square.h);
  }
}

// The channel count is the caller's, so grey and RGB pictures come from here too. The bytes wrap
// at 256, which gives varied pixels without a picture file.
std::string rgbaPng(int w, int h, int channels) {
  Image image = newImage(w, h, channels);
  for (size_t i = 0; i < image->data.size(); ++i) image->data[i] = uint8_t(i * 7);
  return encodePng(image, true);
}

// Pictures are read once per stay on the page: the test's GPU counts the uploads, the cache its reads.
class WelcomeThumbnails : public ::testing::Test {
 protected:
  apptest::ScriptedFrames frames;
  ScratchDir dir{"thumbs"};

  // The textures go back while the test's GPU still exists, since the fixture's members are
  // destroyed after this.
  void TearDown() override { releaseWelcomeThumbnails(*frames.app); }
  // The call log grows over the whole test, so callers compare two counts rather than expect an
  // absolute one.
  int uploads() {
    int n = 0;
    for (const std::string& call : frames.gpu.calls) n += call.starts_with("gpuNewTexture") ? 1 : 0;
    return n;
  }
  int frees() {
    int n = 0;
    for (const std::string& call : frames.gpu.calls) n += call.starts_with("gpuDestroyTexture") ? 1 : 0;
    return n;
  }
};

// The decoder gives every PNG colour type as four channels, so any whole PNG is a picture.
TEST_F(WelcomeThumbnails, PngBytesBecomeTexturesOnlyWhenTheyAreWholeImages) {
  const struct {
    const char* name;
    std::string bytes;
    bool texture;
  } rows[] = {
      {"RGBA", rgbaPng(8, 6, 4), true},
      {"RGB", rgbaPng(8, 6, 3), true},
      {"grey", rgbaPng(8, 6, 1), true},
      {"nothing", "", false},
      {"not a PNG", "GIF89a and more", false},
      {"a cut PNG", rgbaPng(8, 6, 4).substr(0, 40), false},
  };
  // The first 40 bytes of the cut PNG hold the whole signature and header chunk, 8 + 25 bytes, so
  // the size can be read but no pixels follow. A valid header alone must not give a texture.
  for (const auto& row : rows) {
    const GpuTexture t = textureFromPng(row.bytes);
    EXPECT_EQ(bool(t), row.texture) << row.name;
    if (t) {
      EXPECT_EQ(t->width, 8);
      EXPECT_EQ(t->height, 6);
      gpuDestroyTexture(t);
    }
  }
}

TEST_F(WelcomeThumbnails, EachPictureIsReadOncePerStayAndAgainAfterTheFileChanges) {
  const std::string withPreview = dir.str("with.mirsel"), without = dir.str("without.mirsel");
  ASSERT_TRUE(writeFile(withPreview, packMirsel("project", "{}", rgbaPng(16, 16, 4), {}, {}, {})));
  ASSERT_TRUE(writeFile(without, packMirsel("project", std::string(900, ' ') + "{}", "", {}, {}, {})));
  const int64_t reads = thumbnailReads();
  const int before = uploads();
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_TRUE(projectThumbnail(withPreview));
    EXPECT_FALSE(projectThumbnail(without));
    EXPECT_TRUE(builtinExampleThumbnail(3));
  }
  // Nine lookups cost three reads. The project without a preview counts as one, because the empty
  // result is remembered too, but it uploads nothing, hence two uploads.
  EXPECT_EQ(thumbnailReads() - reads, 3);
  EXPECT_EQ(uploads() - before, 2);
  // A save changes the file's time: its new preview is read at the next frame, and only its own.
  fs::last_write_time(withPreview, fs::last_write_time(withPreview) + std::chrono::seconds(5));
  EXPECT_TRUE(projectThumbnail(withPreview));
  EXPECT_FALSE(projectThumbnail(without));
  EXPECT_EQ(thumbnailReads() - reads, 4);
  // Leaving the page frees every texture and empties the cache; the next stay reads again.
  StartPagesState& pages = startPagesOf(*frames.app);
  pages.welcomeScroll = 120;
  const int freedBefore = frees();
  releaseWelcomeThumbnails(*frames.app);
  // Three textures are freed here: the example's, the changed project's new one and the one it
  // replaced. The replaced texture is therefore still held until the page is left.
  EXPECT_EQ(frees() - freedBefore, 3);
  EXPECT_EQ(pages.welcomeScroll, 0);
  EXPECT_FALSE(projectThumbnail(without));
  EXPECT_EQ(thumbnailReads() - reads, 5);
}

TEST_F(WelcomeThumbnails, EveryExampleHasABuiltInPicture) {
  for (int32_t i = 0; i < 10; ++i) {
    const Image image = decodePng(builtinExamplePng(i));
    ASSERT_TRUE(image) << i;
    EXPECT_EQ(image->width, 256);
    EXPECT_EQ(image->height, 256);
    EXPECT_EQ(image->channels, 4);
  }
  EXPECT_EQ(builtinExamplePng(10), "");
  EXPECT_FALSE(builtinExampleThumbnail(-1));
}

// The page drawn in scripted frames: clicks on its rows, cards and actions, found where it noted them.
class WelcomeFrames : public ::testing::Test {
 protected:
  apptest::ScriptedFrames frames{1400, 900};
  ScratchDir dir{"welcome"};
  // This uses the scratch folder in its initialiser, so it must stay declared after it.
  EnvVar examples{"MIRSEL_EXAMPLES_DIR", dir.str("examples")};
  std::vector<std::string> downloads;
  // What the page's commands started: a new job's Job Setup, or the opening of a project (by its
  // file name); each is closed or forgotten once read.
  std::vector<std::string> closes() {
    std::vector<std::string> out;
    JobSetupState& setup = jobSetupOf(app());
    if (setup.dialog && setup.dialog->open && setup.newJob) out.push_back("new");
    if (setup.dialog) setup.dialog->open = false;
    std::string& loading = actionsOf(app()).projectLoadName;
    if (!loading.empty()) out.push_back("open:" + loading);
    loading.clear();
    return out;
  }
  // The file chooser's purpose, first filter and number of filters, when it opened; closed again.
  std::vector<std::string> chosen() {
    FileChooserState& c = dialogsOf(app()).chooser;
    if (!c.dialog || !c.dialog->open) return {};
    c.dialog->open = false;
    return {std::to_string(int(c.purpose)) + ":" + c.filters.front() + ":" + std::to_string(c.filters.size())};
  }
  std::vector<std::string> reported;
  std::map<std::string, Rect> places;

  void SetUp() override {
    fs::create_directories(dir.str("examples"));
    exampleDownloader() = [this](const std::string& url, const std::string&, int64_t, const std::atomic<bool>&) {
      downloads.push_back(url);
      return HttpResult{true, 503, ""};
    };
    // A widget's place is taken from the rectangle current at its report. The map is keyed by the
    // label without its context and is not cleared between frames, so a repeated label keeps its
    // latest place.
    frames.ui().widgetReport = [this](const std::string& context, const std::string& label) {
      reported.push_back(context + "/" + label);
      places[label] = frames.ui().lastRect;
    };
  }
  void TearDown() override {
    stopExampleWorker();
    exampleDownloader() = {};
    releaseWelcomeThumbnails(*frames.app);
  }
  AppContext& app() { return *frames.app; }
  void draw(const std::vector<InputEvent>& events = {}) {
    reported.clear();
    frames.frame(events, [&] { drawWelcomePage(app(), {0, 26, 1400, 874}); });
  }
  void clickAt(double x, double y) {
    apptest::clickThrough([&](const std::vector<InputEvent>& e) { draw(e); }, x, y);
  }
  std::string project(const std::string& name) {
    const std::string path = dir.str(name);
    writeFile(path, packMirsel("project", "{}", "", {}, {}, {}));
    return path;
  }
};

TEST_F(WelcomeFrames, ThePageListsItsSectionsAndActions) {
  draw();
  for (const char* label : {"welcome/Start", "welcome/Learn", "welcome/Recent projects", "welcome/Examples",
                            "welcome/New Job...", "welcome/Open Project...", "welcome/Import a File...",
                            "welcome/Open G-code File...", "welcome/Mirsel Help", "welcome/Your First Project",
                            "welcome/Keyboard Shortcuts", "welcome/Example Projects..."})
    EXPECT_NE(std::find(reported.begin(), reported.end(), label), reported.end()) << label;
}

TEST_F(WelcomeFrames, ActionsRunTheirCommands) {
  // The page opens through xdg-open: a stand-in first on PATH records the address.
  fs::create_directories(dir.str("bin"));
  // The script appends, so opening the page twice would leave two lines and fail the comparison
  // below.
  testsupport::writeScript(dir.str("bin") + "/xdg-open", "printf '%s\\n' \"$1\" >> " + dir.str("opened.txt") + "\n");
  EnvVar path("PATH", dir.str("bin") + ":/usr/bin:/bin");
  draw();
  const struct {
    const char* label;
    std::vector<std::string> closes, chosen;
  } rows[] = {
      {"New Job...", {"new"}, {}},
      {"Open Project...", {}, {"0:.mirsel:1"}},
      {"Import a File...", {}, {"2:.svg:16"}},
      {"Open G-code File...", {}, {"10:.gcode:6"}},
  };
  // Both results are read for each action, so an action that also started something else would
  // fail. Reading them closes what opened, which leaves the page free for the next click.
  for (const auto& row : rows) {
    draw();
    const Rect r = places.at(row.label);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
    EXPECT_EQ(closes(), row.closes) << row.label;
    EXPECT_EQ(chosen(), row.chosen) << row.label;
  }
  draw();
  const Rect r = places.at("Example Projects...");
  clickAt(r.x + r.w / 2, r.y + r.h / 2);
  const std::string page = serviceBaseAddress() + "/store/c/project?free=1";
  EXPECT_EQ(testsupport::readFile(dir.str("opened.txt")), page + "\n");
  EXPECT_EQ(app().status.message, "Opened the example projects at " + page);
}

TEST_F(WelcomeFrames, RecentRowsOpenAndRemoveThemselves) {
  const std::string kept = project("Kept.mirsel"), gone = project("Gone.mirsel");
  app().settings.recentFiles = {kept, gone, kept};
  draw();
  // The title is measured with the window's own font, so the places worked out here match those of
  // the drawn page.
  const WelcomeLayout l =
      welcomeLayout({0, 26, 1400, 874}, 1, 10, 2, {textWidth(frames.ui(), "Welcome to Mirsel", 36, 1), 1});
  // The first row starts below the page's top at 26, the header, a margin of 36 and the section's
  // heading of 46. Rows are 68 high, so 34 further down is the middle of the first.
  const double rowsY = 26 + l.headerH + 36 + 46;
  // A click on a present row opens it.
  clickAt(l.areaX + 100, rowsY + 34);
  EXPECT_EQ(closes(), std::vector<std::string>{"open:Kept.mirsel"});
  // The remove button takes every equal entry out, saves and says so.
  const double removeX = l.areaX + l.areaW - 32 + 14, removeY = rowsY + 34;
  draw({apptest::pointerEvent(InputEventKind::pointerMove, removeX, removeY)});
  clickAt(removeX, removeY);
  EXPECT_EQ(app().settings.recentFiles, std::vector<std::string>{gone});
  EXPECT_EQ(app().status.message, "Removed Kept.mirsel from the recent projects");
  // The remove button lies inside the row, so its click must not open the project as well.
  EXPECT_TRUE(closes().empty());
  EXPECT_NE(testsupport::readFile(configDir() + "/settings.json").find("Gone.mirsel"), std::string::npos);
  // A project whose file went away is not listed, and the preference keeps it.
  fs::remove(gone);
  draw();
  EXPECT_NE(std::find(reported.begin(), reported.end(), "welcome/Recent projects"), reported.end());
  // The heading stays when no row is left, and a click where the first row was finds nothing to
  // open.
  clickAt(l.areaX + 100, rowsY + 20);
  EXPECT_TRUE(closes().empty());
  EXPECT_EQ(app().settings.recentFiles, std::vector<std::string>{gone});
}

TEST_F(WelcomeFrames, CardsOpenExamplesOnDiskAndDownloadTheOthers) {
  const std::string onDisk = dir.str("examples") + "/butterfly_dish.mirsel";
  writeFile(onDisk, packMirsel("project", "{}", "", {}, {}, {}));
  draw();
  const WelcomeLayout l =
      welcomeLayout({0, 26, 1400, 874}, 1, 10, 0, {textWidth(frames.ui(), "Welcome to Mirsel", 36, 1), 1});
  WelcomeGrid grid = l.grid;
  // The grid's top is set in window coordinates for an unscrolled page: the header, the 36 margin,
  // the recent block, 34 between the sections and the heading of 46.
  grid.y = 26 + l.headerH + 36 + l.recentH + 34 + 46;
  const Rect second = welcomeGridCell(1, grid), first = welcomeGridCell(0, grid);
  clickAt(second.x + second.w / 2, second.y + second.h / 2);
  EXPECT_EQ(closes(), std::vector<std::string>{"open:butterfly_dish.mirsel"});
  clickAt(first.x + first.w / 2, first.y + first.h / 2);
  StartPagesState& pages = startPagesOf(app());
  EXPECT_EQ(pages.exampleFile, "house_sign.mirsel");
  EXPECT_TRUE(pages.exampleDialog->open);
  while (pages.exampleState == 1) pollExampleDownload(app());
  EXPECT_EQ(pages.exampleError, serviceHost() + " answered 503 when asked for Family house sign. Try again later.");
}

// Each link to the help opens it, at the page that owns the link's id.
TEST_F(WelcomeFrames, LinksToTheHelpOpenIt) {
  app().settings.helpPlace = kHelpPlacePanel;
  const struct {
    const char* label;
    const char* id;
  } rows[] = {{"Mirsel Help", ""}, {"Your First Project", "first-project"}, {"Keyboard Shortcuts", "keyboard-shortcuts"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Help left open by the row before would make the next check pass without the click having
    // done anything.
    closeHelp(app());
    draw();
    const Rect r = places.at(row.label);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
    EXPECT_TRUE(isHelpShown(app()));
    const HelpState& h = helpOf(app());
    const std::string id = row.id;
    if (!id.empty()) {
      // The id may still be waiting or may already be turned into a page, depending on whether the
      // help book is loaded. An id that is not found counts as page 0.
      EXPECT_TRUE(h.pendingAnchor == id || (h.helpBook && h.helpPage == std::max(findAnchor(*h.helpBook, id), 0)));
    }
  }
  closeHelp(app());
}

TEST_F(WelcomeFrames, TheWheelScrollsThePageWithinItsRange) {
  draw();
  StartPagesState& pages = startPagesOf(app());
  InputEvent wheel;
  wheel.kind = InputEventKind::wheel;
  wheel.x = 700;
  wheel.y = 500;
  wheel.dy = -10;
  draw({apptest::pointerEvent(InputEventKind::pointerMove, 700, 500)});
  draw({wheel});
  const WelcomeLayout l =
      welcomeLayout({0, 26, 1400, 874}, 1, 10, 0, {textWidth(frames.ui(), "Welcome to Mirsel", 36, 1), 1});
  // With no range to scroll, the checks below would hold at 0 even if the wheel did nothing.
  ASSERT_GT(l.maxScroll, 0);
  // Ten steps of 48 ask for 480, more than the range, so the scroll stops at its end. One step
  // back then takes off 48, or lands on 0 if the range is shorter.
  EXPECT_EQ(pages.welcomeScroll, l.maxScroll);
  wheel.dy = 1;
  draw({wheel});
  EXPECT_EQ(pages.welcomeScroll, std::max(0.0, l.maxScroll - 48));
}

}  // namespace
}  // namespace mirsel
