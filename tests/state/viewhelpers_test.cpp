/*
 * Checks the lookups and small state changes that the views rely on: names and icons, phase
 * timings, recent files, tab names, materials and UI fonts. The profiler runs on a hand-driven
 * clock, so its averages can be worked out exactly. Tests on the Helpers fixture each get a fresh
 * folder, which serves as the configuration home and holds the assets, and a new context that they
 * fill with just the state a lookup needs. Several of them step through a chain of fallbacks, and
 * the order of the calls matters where a result is cached or an average carries over.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/jsontree.h"
#include "gpu/glyphatlas.h"
#include "gpu/gpu_recording.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/viewhelpers.h"
#include "testutil.h"
#include "toolpaths/toolpath.h"
#include "ui/context.h"

namespace fs = std::filesystem;

namespace mirsel {
namespace {

// The operation kind is matched with regard to case: "pocket" and the empty text both fall back to
// the profile icon.
TEST(Vocabularies, NamesAndIcons) {
  ToolpathData tp;
  struct Case {
    const char* kind;
    Icon icon;
  } icons[] = {{"Pocket", Icon::pocket}, {"pocket", Icon::profile}, {"Profile", Icon::profile}, {"3D Finishing", Icon::finish3D},
               {"Laser Cut", Icon::laser}, {"Photo V-Carve", Icon::photoVCarve}, {"", Icon::profile}};
  for (const Case& c : icons) {
    tp.opKind = c.kind;
    EXPECT_EQ(operationIcon(tp), c.icon) << c.kind;
  }
  EXPECT_EQ(toolModeName(ToolMode::select), "Select");
  EXPECT_EQ(toolModeName(ToolMode::fillet), "Fillet");
  // The count is one past the last mode, so the cast makes a value that names none, and the answer
  // is an empty text.
  EXPECT_EQ(toolModeName(static_cast<ToolMode>(kToolModeCount)), "");
  EXPECT_EQ(preferencesPageTitle(8), "Quotes and invoices");
  EXPECT_EQ(preferencesPageTitle(9), "");
  // Pins saved numbers to their names: a kind inserted in the middle of the list would shift the
  // later ones and fail here.
  EXPECT_EQ(formKindName(toFormKind(21)), "fkProfile");
  EXPECT_EQ(formKindName(FormKind::laserCut), "fkLaserCut");
  EXPECT_EQ(formKindName(toFormKind(64)), "fkTiltFade");
  // A saved number that names no kind (a damaged or newer file) reads as no form.
  for (int n : {65, 255, -1}) EXPECT_EQ(toFormKind(n), FormKind::none) << n;
  EXPECT_EQ(tabIcon(0), Icon::select);
  EXPECT_EQ(tabIcon(7), Icon::console);
  EXPECT_EQ(tabIcon(8), Icon::folder);  // the first tab made by the user
  EXPECT_EQ(tabIcon(kHelpTab), Icon::help);
}

// The fake time in nanoseconds, so 1'000'000 is one millisecond. It is never set back, which does
// no harm because only differences are measured.
int64_t fakeNow = 0;
int64_t fakeClock() {
  return fakeNow;
}

TEST(Profiler, MarkPhaseTable) {
  Profiler p;
  p.clock = fakeClock;
  auto frame = [&](std::vector<std::pair<const char*, int>> phases) {
    beginProfilerFrame(p);
    for (auto [name, ms] : phases) {
      fakeNow += int64_t(ms) * 1'000'000;
      markPhase(p, name);
    }
  };
  frame({{"A", 10}, {"B", 20}, {"C", 30}});
  EXPECT_EQ(p.names, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(p.averages, (std::vector<double>{10, 20, 30}));
  // A phase seen again at the same position is averaged as 0.9 * old + 0.1 * new: 0.9 * 10 + 0.1 *
  // 20 = 11. C now comes where B was, so the list is rebuilt from there and C starts afresh at 5;
  // with its history it would be 27.5.
  frame({{"A", 20}, {"C", 5}});
  EXPECT_EQ(p.names, (std::vector<std::string>{"A", "C"}));
  EXPECT_DOUBLE_EQ(p.averages[0], 11);
  EXPECT_DOUBLE_EQ(p.averages[1], 5);
  // B takes the position of C, so C loses its history again: it reads 3 and not 0.9 * 5 + 0.1 * 3
  // = 4.8. A keeps its own: 0.9 * 11 + 0 = 9.9.
  frame({{"A", 0}, {"B", 7}, {"C", 3}});
  EXPECT_EQ(p.names, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_DOUBLE_EQ(p.averages[0], 9.9);
  EXPECT_DOUBLE_EQ(p.averages[1], 7);
  EXPECT_DOUBLE_EQ(p.averages[2], 3);
  // The time between frames and before a restart is not charged to the first phase.
  fakeNow += 1'000'000'000;
  beginProfilerFrame(p);
  fakeNow += 50'000'000;
  restartPhaseTimer(p);
  fakeNow += 1'000'000;
  markPhase(p, "A");
  // Only the 1 ms after the restart counts: 0.9 * 9.9 + 0.1 * 1 = 9.01.
  EXPECT_DOUBLE_EQ(p.averages[0], 0.9 * 9.9 + 0.1);
  // This frame has marked only A so far, and B still has its 7 from the frame before, so it comes
  // second.
  auto slow = slowestPhases(p, 2);
  ASSERT_EQ(slow.size(), 2u);
  EXPECT_EQ(slow[0].first, "A");
  EXPECT_EQ(slow[1].first, "B");
  // Asking for 5 of 3 phases gives the 3 there are.
  p.averages = {1, 4, 4};
  slow = slowestPhases(p, 5);
  EXPECT_EQ(slow[0].first, "B");  // equal averages keep their order
  EXPECT_EQ(slow[1].first, "C");
  EXPECT_EQ(slow.size(), 3u);
}

// Gives each test a folder named after it, so that files left by one test cannot change the result
// of another.
class Helpers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::freshDir(std::string("helpers-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Saving the settings writes below this folder and leaves the preferences of whoever runs the
    // tests alone.
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    app = std::make_shared<AppContext>();
  }
  std::string dir;
  AppContextRef app;
};

TEST_F(Helpers, RecentFilesKeepEight) {
  for (int i = 1; i <= 8; ++i) app->settings.recentFiles.push_back("/f" + std::to_string(i));
  // A file already in the list moves to the front and the others keep their order, so the length
  // stays 8.
  addRecentFile(*app, "/f3");
  EXPECT_EQ(app->settings.recentFiles,
            (std::vector<std::string>{"/f3", "/f1", "/f2", "/f4", "/f5", "/f6", "/f7", "/f8"}));
  // A ninth file pushes out the last one, /f8, which leaves /f7 at the end.
  addRecentFile(*app, "/new");
  EXPECT_EQ(app->settings.recentFiles.size(), 8u);
  EXPECT_EQ(app->settings.recentFiles.front(), "/new");
  EXPECT_EQ(app->settings.recentFiles.back(), "/f7");
  // The list is saved by addRecentFile itself; nothing here asks for a save.
  Json saved = parseJson(testsupport::readFile(dir + "/config/mirsel/settings.json"));
  EXPECT_EQ(saved["recentFiles"][0], "/new");
  std::ofstream(dir + "/here.mirsel") << "x";
  app->settings.recentFiles = {"/nowhere", dir + "/here.mirsel", dir, dir + "/here.mirsel"};
  // The limit counts the files found, not the entries looked at: the missing /nowhere comes first,
  // and a limit of 1 still gives here.mirsel.
  EXPECT_EQ(recentExistingFiles(*app, 1), std::vector<std::string>{dir + "/here.mirsel"});
  EXPECT_EQ(recentExistingFiles(*app, 5).size(), 2u);
}

TEST_F(Helpers, TabsAndSections) {
  app->tabNames = {{0, "Drawing"}, {8, "Mine"}};
  // A name of blanks is refused and does not mark the dock as changed. Tab 9 is refused because it
  // has no entry in tabNames. A good name is trimmed before it is stored.
  EXPECT_FALSE(renameTab(*app, 8, "  \t "));
  EXPECT_FALSE(app->dockChanged);
  EXPECT_FALSE(renameTab(*app, 9, "Other"));
  EXPECT_TRUE(renameTab(*app, 8, "  Jigs  "));
  EXPECT_EQ(app->tabNames[8], "Jigs");
  EXPECT_TRUE(app->dockChanged);
  // The result is a reference to the stored flag, so the assignment below is remembered. The last
  // argument is only the starting value: the second call passes false again and still gets true.
  bool& open = sectionOpenFlag(*app, "layers", false);
  EXPECT_FALSE(open);
  open = true;
  EXPECT_TRUE(sectionOpenFlag(*app, "layers", false));
  EXPECT_FALSE(addToSelectionActive(*app));
  app->addToSelection = true;
  EXPECT_TRUE(addToSelectionActive(*app));
}

TEST_F(Helpers, SheetMaterialKind) {
  app->document = std::make_shared<DocumentData>();
  auto material = [](const char* name, MaterialSkin skin) {
    auto m = std::make_shared<MaterialData>();
    m->name = name;
    m->skin = skin;
    return m;
  };
  app->materials = {material("Red Oak", MaterialSkin::oak), material("Black Walnut", MaterialSkin::walnut)};
  // Written in lower case on purpose: materials are found in the library without regard to case,
  // as is "RED OAK" below.
  app->document->job.material = "black walnut";
  app->document->sheetStock.resize(3);
  app->document->sheetStock[0].skin = "MDF";
  app->document->sheetStock[1].material = "RED OAK";
  // Sheet 0 is decided by its own skin and sheet 1 by its material, looked up in the library.
  EXPECT_EQ(sheetMaterialKind(*app, 0), parseMaterialSkin("MDF"));
  EXPECT_EQ(sheetMaterialKind(*app, 1), MaterialSkin::oak);
  EXPECT_EQ(sheetMaterialKind(*app, 2), MaterialSkin::walnut);  // neither: the job's rule
  EXPECT_EQ(sheetMaterialKind(*app, 7), MaterialSkin::walnut);  // out of range: the job's rule
  EXPECT_EQ(sheetMaterialKind(*app, -1), MaterialSkin::walnut);
  // materialKind follows the active sheet, while jobLibraryMaterial still goes by the job's
  // material.
  app->document->activeSheet = 1;
  EXPECT_EQ(materialKind(*app), MaterialSkin::oak);
  EXPECT_EQ(jobLibraryMaterial(*app)->name, "Black Walnut");
  // The job's skin wins over its material, which is still black walnut. With the skin cleared, a
  // name the library does not have ends at pine.
  app->document->job.skin = "Oak";
  EXPECT_EQ(jobMaterialKind(*app), parseMaterialSkin("Oak"));
  app->document->job.skin.clear();
  app->document->job.material = "Unobtainium";
  EXPECT_EQ(jobMaterialKind(*app), MaterialSkin::pine);
  EXPECT_EQ(materialNames(*app), (std::vector<std::string>{"Red Oak", "Black Walnut"}));
}

TEST_F(Helpers, UiFontFallsBackOnce) {
  app->ui = std::make_shared<UiContext>();
  app->ui->font = std::make_shared<GlyphAtlas>();
  app->ui->boldFont = std::make_shared<GlyphAtlas>();
  app->assetsDir = dir + "/assets";
  fs::create_directories(app->assetsDir + "/fonts");
  // The fonts folder is still empty, so style 2 falls back to the regular font and style 3 to the
  // bold one.
  EXPECT_EQ(uiFont(*app, 0), app->ui->font);
  EXPECT_EQ(uiFont(*app, 2), app->ui->font);
  EXPECT_EQ(uiFont(*app, 3), app->ui->boldFont);
  // Once kept, the file is not tried again: a damaged one put there later changes nothing.
  std::ofstream(app->assetsDir + "/fonts/DejaVuSans-Oblique.ttf") << "not a font";
  EXPECT_EQ(uiFont(*app, 2), app->ui->font);
  EXPECT_EQ(app->uiFonts[2], app->ui->font);
  // A damaged file leaves the fallback, without an exception.
  std::ofstream(app->assetsDir + "/fonts/DejaVuSansMono.ttf") << "not a font";
  // Style 4 was not asked for before, so nothing is kept for it and the damaged file really is
  // tried.
  EXPECT_EQ(uiFont(*app, 4), app->ui->font);
  EXPECT_EQ(uiFont(*app, 5), nullptr);
  // With neither assets nor UI fonts set there is nothing to fall back to, so the result is null.
  AppContext bare;
  EXPECT_EQ(uiFont(bare, 1), nullptr);
}

// The oblique faces are loaded onto the UI fonts' page, so that a line mixing faces draws from one
// texture; without a UI they get a page of their own.
TEST_F(Helpers, UiFontFacesJoinTheUiFontsPage) {
  RecordingGpu gpu;
  RecordingGpuScope scope(gpu);
  app->assetsDir = dir + "/assets";
  fs::create_directories(app->assetsDir + "/fonts");
  // Needs the DejaVu fonts installed at this path: copy_file throws when the source is missing,
  // and the test then fails.
  for (const char* face : {"DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"})
    fs::copy_file(std::string("/usr/share/fonts/truetype/dejavu/") + face, app->assetsDir + "/fonts/" + face);
  AppContext alone;
  alone.assetsDir = app->assetsDir;
  const GlyphAtlasPtr own = uiFont(alone, 2);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->page->width, 1024);

  app->ui = std::make_shared<UiContext>();
  app->ui->font = loadGlyphAtlas("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  // The regular font gets its page before the other faces are asked for, since uiFont puts them on
  // the page it finds there.
  useGlyphPage(*app->ui->font, newGlyphPage(kUiGlyphPageSide));
  // Placing this glyph first gives the loop a taken spot to compare with.
  const GlyphEntry regular = glyphEntry(*app->ui->font, glyphIndex(*app->ui->font->font, 'A'), 13);
  for (int style : {2, 3}) {
    const GlyphAtlasPtr face = uiFont(*app, style);
    ASSERT_TRUE(face) << style;
    // The fallback would share the page trivially, so the face has to be a font of its own for the
    // next check to mean anything.
    EXPECT_NE(face, app->ui->font) << style;
    EXPECT_EQ(face->page, app->ui->font->page) << style;
    // Its glyphs go beside the regular face's, not over them.
    const GlyphEntry e = glyphEntry(*face, glyphIndex(*face->font, 'A'), 13);
    EXPECT_GE(e.uMin, regular.uMax) << style;
  }
}

}  // namespace
}  // namespace mirsel
