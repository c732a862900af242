// The Import and Export Settings dialog over scripted frames on the recording canvas: what each page
// shows (read back through the toolkit's widget report, which names every box, button, label and
// heading with its rectangle), the boxes and buttons as a user clicks them, and the results.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <map>

#include "support/ui_fixture.h"
#include "machine/profiles.h"
#include "state/appcontext.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "state/settingsdialog.h"
#include "state/settingsseams.h"
#include "state/settingstransfer.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// Stands in for the system's file chooser: it keeps the arguments of the latest call and counts
// the calls, but never picks a path. A test therefore hands the path over itself.
struct Chooser {
  int calls = 0;
  FilePurpose purpose = FilePurpose::exportSettings;
  std::vector<std::string> filters;
  std::string suggested, title;
};

// Draws the real dialog into frames fed with scripted input. Each frame fills a map from label to
// rectangle, and clicks are aimed with the rectangles of the frame before.
class SettingsDialog : public uitest::UiFixture {
 protected:
  void SetUp() override {
    makeUi(1000, 900, 1.0);
    if (configDir().rfind(root.path.string(), 0) != 0) std::abort();  // never the real configuration
    // Makes the C library take up the TZ value set by the member below, so dates come out in UTC
    // on any computer.
    tzset();
    // The reset has to come before the stubs below, or it would throw them away again.
    resetSettingsSeams();
    initSettingsTransfer();
    forgetItems();
    // This moment is 5 March 2025, 14:03 UTC, which reappears in the suggested file name and in
    // the text about the file's origin.
    settingsSeams().now = [] { return 1741183380.0; };
    settingsSeams().chooseFile = [this](AppContext&, FilePurpose p, const std::vector<std::string>& filters,
                                        const std::string& suggested, const std::string& title) {
      chooser = {chooser.calls + 1, p, filters, suggested, title};
    };
    loadSettings(app);
    loadTools(app);
    loadMaterials(app);
    app.machines = {newMachineProfile("One"), newMachineProfile("Two"), newMachineProfile("Three")};
    app.ui = ui;
    fs::create_directories(configDir() + "/posts");
    testsupport::writeFile(configDir() + "/posts/a.pp", "(a)");
    // Upper case on purpose: both posts must be counted, so the extension is matched without
    // regard to case.
    testsupport::writeFile(configDir() + "/posts/B.PP", "(b)");
    fs::create_directories(configDir() + "/clipart/shapes");
    // Four files of 655360 bytes make 2621440 bytes, exactly the 2.5 MB shown in the clipart
    // label.
    for (int i = 0; i < 4; ++i)
      testsupport::writeFile(configDir() + "/clipart/shapes/c" + std::to_string(i) + ".svg",
                             std::string(655360, char('a' + i)));
    // The toolkit calls this for each widget as it is drawn, while lastRect still belongs to that
    // widget. Two widgets with the same label would leave only the later rectangle.
    ui->widgetReport = [this](const std::string&, const std::string& label) { shown[label] = ui->lastRect; };
  }
  void TearDown() override {
    resetSettingsSeams();
    releaseSettingsTransfer();
  }
  void draw(const std::vector<InputEvent>& events = {}) {
    // Cleared first, so has() speaks of the latest frame only and a widget that has gone does not
    // linger.
    shown.clear();
    frame(events, [this] { settingsTransferDialog(app); });
  }
  // Two frames, so that the dialog is placed and visible.
  void settle() {
    draw();
    draw();
  }
  bool has(const std::string& label) const { return shown.count(label) > 0; }
  void click(const std::string& label) {
    // A failed ASSERT returns from click() alone; the calling test carries on with its next line.
    ASSERT_TRUE(has(label)) << label;
    // Taken by value, because the draws below clear the map and a reference would dangle.
    Rect r = shown.at(label);
    // Aims 8 units in from the left edge, or at the middle of anything narrower than 16: a width
    // of 300 gives 8, a width of 10 gives 5.
    double x = r.x + std::min(r.w / 2, 8.0), y = r.y + r.h / 2;
    // Move, press and release each get a frame of their own, as they would with a real mouse. The
    // last empty frame shows the result of the click.
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    draw();
  }

  // The page tabs share the strip at the top of the dialog's body: 0 Export, 1 Import.
  void clickTab(int index) {
    const Rect& r = app.settingsTransferWindow->rect;
    // The strip is inset by 8 on both sides and split into two equal tabs, so a quarter and three
    // quarters of it are their middles. In a window 416 wide they lie 108 and 308 from its left
    // edge.
    double x = r.x + 8 + (r.w - 16) * (index == 0 ? 0.25 : 0.75), y = r.y + 32 + 8 + 8;
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
    draw();
  }

  // Declared ahead of the variables because home is built from its path; members are constructed
  // in this order and destroyed in reverse.
  testsupport::ScratchDir root{"settingsdialog"};
  testsupport::EnvVar home{"XDG_CONFIG_HOME", root.str()};
  testsupport::EnvVar host{"HOSTNAME", "Shop PC"};
  testsupport::EnvVar tz{"TZ", "UTC"};
  AppContext app;
  Chooser chooser;
  std::map<std::string, Rect> shown;
};

TEST_F(SettingsDialog, ExportPageCountsBoxesAndTheChooser) {
  openSettingsTransfer(app, "");
  settle();
  // The sizes come from the loaded libraries, so the test does not depend on how many tools and
  // materials they start with.
  int32_t tools = int32_t(app.tools.size()), materials = int32_t(app.materials.size());
  for (const std::string& label :
       {std::string("Preferences"), std::string("Toolbar and panel layout"), std::string("Setup sheet details"),
        std::string("Machines (3 machines)"), std::string("Post processors (2 of your own)"),
        "Tool Database (" + std::to_string(tools) + " tools)",
        "Materials (" + std::to_string(materials) + " materials)", std::string("My clipart (4 files, 2.5 MB)"),
        std::string("Include"), std::string("Export..."), std::string("Close")})
    EXPECT_TRUE(has(label)) << label;
  SettingsTransferState& st = settingsTransfer();
  EXPECT_EQ(st.page, 0);
  // Seven sections start ticked. Clipart, the last, starts unticked.
  EXPECT_EQ(st.exportInclude, (std::array<bool, 8>{true, true, true, true, true, true, true, false}));

  click("Export...");
  EXPECT_EQ(chooser.calls, 1);
  EXPECT_EQ(chooser.purpose, FilePurpose::exportSettings);
  EXPECT_EQ(chooser.filters, std::vector<std::string>{".mirselsettings"});
  EXPECT_EQ(chooser.suggested, "Mirsel settings Shop PC 2025-03-05.mirselsettings");
  EXPECT_EQ(chooser.title, "Export Settings");
  // The shell hands the chosen path back.
  std::string out = root.str("x.mirselsettings");
  exportSettingsTo(app, out);
  EXPECT_EQ(st.message, "Saved x.mirselsettings. Open it with Import on your other devices.");
  // The count falls by one with each drawn frame, so the two frames of settle() take it from 3 to
  // 1.
  EXPECT_EQ(st.revealFrames, 3);
  settle();
  EXPECT_EQ(st.revealFrames, 1);

  // With every box unticked, "Export..." does nothing.
  click("My clipart (4 files, 2.5 MB)");
  EXPECT_TRUE(st.exportInclude[ssClipart]);
  for (int k = 0; k < 8; ++k) st.exportInclude[size_t(k)] = false;
  settle();
  click("Export...");
  // Still the one call from before: the click reached the button but opened no chooser.
  EXPECT_EQ(chooser.calls, 1);
  click("Close");
  EXPECT_FALSE(app.settingsTransferWindow->open);
  settle();
  EXPECT_FALSE(has("Export..."));
  // The state notices the closing only when a frame is drawn with the window closed, hence the
  // settle() above.
  EXPECT_FALSE(st.wasOpen);
}

TEST_F(SettingsDialog, AFileOpenedFromOutsideShowsTheImportPage) {
  // A file made on a phone, with a section of a later version.
  SettingsFile f;
  f.appVersion = "2.0";
  f.createdAt = 1741183380;
  f.deviceName = "Pocket";
  f.system = "android";
  // The fixture runs on a desktop screen, and this difference is what leaves the layout box
  // unticked further down.
  f.screen = "mobile";
  f.sections[ssPreferences] = newSection(ssPreferences);
  f.sections[ssPreferences].settings["showGrid"] = false;
  f.sections[ssLayout] = newSection(ssLayout);
  f.sections[ssLayout].settings["leftPanelOpen"] = false;
  f.sections[ssMachines] = newSection(ssMachines);
  f.sections[ssMachines].items.push_back({"u1", "Phone Router", 5, false, std::make_shared<Json>(Json::object()), {}});
  std::string path = root.str("phone.mirselsettings");
  testsupport::writeFile(path, packSettingsFile(f));

  // Nothing opens the dialog here. The next frame finds the waiting path, clears it, opens the
  // window and turns to the Import page.
  app.pendingSettingsFile = path;
  settle();
  SettingsTransferState& st = settingsTransfer();
  EXPECT_TRUE(app.pendingSettingsFile.empty());
  EXPECT_EQ(st.page, 1);
  ASSERT_TRUE(st.importLoaded) << st.importError;
  EXPECT_EQ(madeWithText(st.importFile), "Made with Mirsel 2.0 on Pocket (Android), 5 Mar 2025, 14:03.");
  for (const char* label : {"phone.mirselsettings", "Preferences", "Toolbar and panel layout", "Machines (1 machine)",
                            "Include", "Items on both devices", "Add and update: keep the newer of each",
                            "Replace: make this device match the file", "Import", "Choose file..."})
    EXPECT_TRUE(has(label)) << label;
  // Sections the file does not hold get no box at all.
  EXPECT_FALSE(has("Setup sheet details"));
  EXPECT_TRUE(st.importInclude[ssPreferences]);
  EXPECT_FALSE(st.importInclude[ssLayout]);  // made on another kind of screen

  click("Choose file...");
  EXPECT_EQ(chooser.purpose, FilePurpose::importSettings);
  EXPECT_EQ(chooser.suggested, "");
  EXPECT_EQ(chooser.title, "Import Settings");

  click("Replace: make this device match the file");
  EXPECT_TRUE(st.replaceMode);
  click("Import");
  // Replace mode removes the three machines of this device and adds the one from the file. The
  // layout was not ticked and so has no line.
  EXPECT_EQ(st.message, "Imported from phone.mirselsettings:\nPreferences: taken\nMachines: 1 added, 3 removed");
  EXPECT_FALSE(app.settings.showGrid);
  EXPECT_TRUE(app.settings.leftPanelOpen);  // its box was unticked
  // The copy made before the import is what the undo works from, so the button depends on this
  // path.
  ASSERT_FALSE(st.backupPath.empty());
  settle();
  ASSERT_TRUE(has("Undo import"));
  click("Undo import");
  EXPECT_EQ(st.message, "The import was undone: everything is back as it was before it.");
  EXPECT_TRUE(app.settings.showGrid);
  EXPECT_EQ(app.machines.size(), 3u);
  EXPECT_FALSE(has("Undo import"));

  // Switching pages clears the message.
  clickTab(0);
  EXPECT_EQ(st.page, 0);
  EXPECT_TRUE(st.message.empty());

  // Unticking every box of the file disables Import.
  clickTab(1);
  EXPECT_EQ(st.page, 1);
  for (int k = 0; k < 8; ++k) st.importInclude[size_t(k)] = false;
  settle();
  // Compares the settings as one text, so a change to any stored setting would show, not just the
  // ones this test has touched.
  std::string before = settingsText(app.settings);
  click("Import");
  EXPECT_TRUE(st.message.empty());
  EXPECT_EQ(settingsText(app.settings), before);
}

TEST_F(SettingsDialog, ABrokenFileShowsTheReadersMessage) {
  std::string path = root.str("broken.mirselsettings");
  testsupport::writeFile(path, "not a zip at all");
  // Opening with a path goes straight to the Import page and reads the file at once.
  openSettingsTransfer(app, path);
  settle();
  SettingsTransferState& st = settingsTransfer();
  EXPECT_FALSE(st.importLoaded);
  EXPECT_EQ(st.importError, "This is not a Mirsel settings file (it is not a ZIP archive, or it is damaged).");
  // The name of the chosen file stays visible beside the error, but there are no sections to tick.
  EXPECT_TRUE(has("broken.mirselsettings"));
  EXPECT_FALSE(has("Include"));
  // A section without a title is named by its id, as "fonts" is here; "tools" has one and appears
  // as Tool Database.
  std::vector<SectionInfo> skipped{{"fonts", "", 2, 2, 0, 0, 0}, {"tools", "Tool Database", 2, 2, 0, 0, 0}};
  EXPECT_EQ(leftOutText(skipped),
            "Left out, this version of Mirsel cannot read them: fonts, Tool Database. Update Mirsel to import them.");
}

}  // namespace
}  // namespace mirsel
