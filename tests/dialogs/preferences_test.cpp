// Preferences and About over scripted frames on the recording canvas: page navigation in wide and
// narrow windows, the settings the pages change and when "settings.json" is written, the demo
// machines, the keep-awake text, the quote pages' numbers, and About's link through a fake opener.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "chooser_fixture.h"
#include "dialogs/about.h"
#include "dialogs/dialogshooks.h"
#include "dialogs/dialogsstate.h"
#include "dialogs/preferences.h"
#include "machine/keepawake.h"
#include "machine/profiles.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// A settings key read back from "settings.json" with Python's own JSON reader ("" when missing).
std::string prefsJsonValue(const std::string& path, const std::string& key) {
  // The key is a dotted path walked one level at a time, so "quoting.nextNumber" reads
  // d["quoting"]["nextNumber"]. The value is printed as JSON: a bool comes back as true, and a
  // string keeps its quotes.
  const std::string script = "import json,sys; d=json.load(open(sys.argv[1]))\nfor k in sys.argv[2].split('.'): d=d[k]\n"
                             "print(json.dumps(d))";
  std::string out;
  const int status = testsupport::runTool({"/usr/bin/python3", "-c", script, path, key}, &out);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  // A missing file or key makes Python exit with an error, which turns into the empty string here.
  return status == 0 ? out : "";
}

// Both windows are drawn on every frame over default settings, and tests change the settings
// through the widgets. What is in memory and what has reached the file are checked apart, because
// some edits are written at once and others only on Close.
class PreferencesFrames : public dialogstest::DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    app.settings = defaultSettings();
    alsoDraw = [this] {
      preferencesWindow(app);
      aboutWindow(app);
    };
  }
  // A page of -1 reopens the page shown last.
  void openAt(int page) {
    openPreferences(app, false, page);
    settle();
  }
  // Opens a combo row's list and picks its item at the index.
  void pick(const std::string& combo, int index) {
    const Rect r = at(combo);
    // The click lands near the row's right end, on the combo itself. The list opens 2 pixels below
    // the row with a 4 pixel margin, so index 5 is hit 5.5 item heights under that margin.
    clickAt(r.x + r.w - 10, r.y + r.h / 2);
    const double h = itemHeight(*ui);
    clickAt(r.x + r.w - 20, r.y + r.h + 2 + 4 + index * h + h / 2);
  }
  std::string settingsFile() const { return settingsPath(); }
  PreferencesState& prefs() { return preferencesOf(app); }
};

TEST_F(PreferencesFrames, NarrowWindowsChooseThePageFromACombo) {
  openAt(3);
  EXPECT_FALSE(has("Page"));
  EXPECT_TRUE(has("Open the Preview after calculating a toolpath"));
  // The new ui starts without this test's report hook, and the context still points at the old
  // one; both are set before the next frame.
  makeUi(540, 700, 1.0);
  app.ui = ui;
  ui->widgetReport = [this](const std::string&, const std::string& label) { shown[label] = ui->lastRect; };
  // The page chosen in the wide window, 3, carries over to the narrow one.
  openAt(-1);
  ASSERT_TRUE(has("Page"));
  EXPECT_EQ(prefs().page, 3);
  pick("Page", 5);
  EXPECT_EQ(prefs().page, 5);
  EXPECT_TRUE(has("Add the demo machines"));
}

TEST_F(PreferencesFrames, OpeningAtAPage) {
  struct Case {
    bool company;
    int page, expect;
  };
  // The cases run in order on one state, so each starts from the page before it. -1 keeps page 2,
  // the company flag wins over page 3 and gives 6, and 9 is out of range and leaves 6. The last
  // case comes from page 0, which shows that 6 is set and not merely kept.
  const std::vector<Case> cases = {{false, 2, 2}, {false, -1, 2}, {true, 3, 6}, {false, 9, 6}, {false, 0, 0},
                                   {true, -1, 6}};
  for (const Case& c : cases) {
    openPreferences(app, c.company, c.page);
    EXPECT_EQ(prefs().page, c.expect) << c.company << " " << c.page;
    EXPECT_TRUE(prefs().dialog->open);
  }
  settle();
  EXPECT_TRUE(has("Setup sheets") || has("Company name") || has("Units"));
}

TEST_F(PreferencesFrames, UnitsAndScale) {
  // Changing the distance unit resets the speed to the new unit per minute, even from a per-second
  // choice: mm/s becomes inch/min here, and inch/s becomes mm/min below.
  app.settings.speedUnits = FeedUnits::mmPerSec;
  openAt(0);
  pick("Distance", 1);
  EXPECT_TRUE(app.settings.inches);
  EXPECT_EQ(app.settings.speedUnits, FeedUnits::inchPerMin);
  app.settings.speedUnits = FeedUnits::inchPerSec;
  pick("Distance", 0);
  EXPECT_FALSE(app.settings.inches);
  EXPECT_EQ(app.settings.speedUnits, FeedUnits::mmPerMin);

  // 1.2 is not one of the steps; the nearest is 1.25. The setting itself keeps 1.2 until a button
  // changes it.
  app.settings.uiScale = 1.2;
  openAt(1);
  EXPECT_EQ(uiScaleStep(nearestUiScale(1.2)), 1.25);
  click("Default");
  EXPECT_EQ(app.settings.uiScale, 1.0);
  // The scale would read 1.0 whether or not the second click acted, so the redraw flag is the
  // witness that it did nothing.
  app.redrawRequested = false;
  click("Default");  // disabled at exactly 1.0
  EXPECT_FALSE(app.redrawRequested);
}

TEST_F(PreferencesFrames, DemoMachinesAddOnlyTheMissingOne) {
  // Only the laser is present, so the CNC profile is appended after it, and the file must then
  // hold the whole list, not just the addition.
  app.machines = {demoLaserProfile()};
  openAt(5);
  click("Add the demo machines");
  ASSERT_EQ(app.machines.size(), 2u);
  EXPECT_EQ(app.machines[1].name, demoCncProfile().name);
  const std::string file = (fs::path(configDir()) / "machines.json").string();
  ASSERT_TRUE(fs::exists(file));
  const std::string saved = testsupport::readFile(file);
  EXPECT_NE(saved.find(demoCncProfile().name), std::string::npos);
  EXPECT_NE(saved.find(demoLaserProfile().name), std::string::npos);
  // With the file gone, a second write would bring it back, so its absence proves that the
  // disabled button saved nothing.
  fs::remove(file);
  click("Add the demo machines");  // both present: disabled
  EXPECT_EQ(app.machines.size(), 2u);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(PreferencesFrames, CloseSavesAndTheTitleBarDoesNot) {
  openAt(2);
  click("Switch tab to the picked object");
  EXPECT_TRUE(app.settings.switchTabOnPick);
  // Escape closes the window without writing. The switch acted on the live settings when clicked,
  // so the change survives in memory, and the later Close writes it without a new edit.
  draw({uitest::keyEvent(Key::escape)});
  draw();
  EXPECT_FALSE(prefs().dialog->open);
  EXPECT_FALSE(fs::exists(settingsFile()));
  EXPECT_TRUE(app.settings.switchTabOnPick);  // kept in memory for the next save
  openAt(-1);
  click("Close");
  EXPECT_FALSE(prefs().dialog->open);
  EXPECT_EQ(prefsJsonValue(settingsFile(), "switchTabOnPick"), "true");
}

TEST_F(PreferencesFrames, QuoteNumbersAndWhenTheyAreWritten) {
  openAt(8);
  // A fraction is rounded to the nearest whole number, 7.6 to 8, and 0 is raised to 1. This field
  // is written to the file as soon as it is entered.
  typeInto("Next number", U"7.6");
  EXPECT_EQ(app.settings.quoting.nextNumber, 8);
  EXPECT_EQ(prefsJsonValue(settingsFile(), "quoting.nextNumber"), "8");
  typeInto("Next number", U"0");
  EXPECT_EQ(app.settings.quoting.nextNumber, 1);

  // The number above has already created the file; it is removed so that the check below can show
  // that the company name is not written at once.
  fs::remove(settingsFile());
  openAt(6);
  typeInto("Company name", U"Oak & Iron");
  EXPECT_EQ(app.settings.companyName, "Oak & Iron");
  EXPECT_FALSE(fs::exists(settingsFile()));
  openAt(7);
  typeInto("Markup", U"45");
  EXPECT_EQ(app.settings.quoting.rates.markup, 45);
  const std::string markup = prefsJsonValue(settingsFile(), "quoting.rates.markup");
  ASSERT_FALSE(markup.empty());
  // Compared as a number, since the JSON text may be 45 or 45.0.
  EXPECT_EQ(std::stod(markup), 45.0);
}

// The rates by the hour and the currency and tax rows are the ones the Quote window's form shows
// over a quote's own rates; here they edit the shop's and save them in the same frame.
TEST_F(PreferencesFrames, TheSharedRateRowsSaveTheShopsRates) {
  openAt(7);
  typeInto("Overhead rate", U"12.5");
  EXPECT_EQ(app.settings.quoting.rates.overheadRate, 12.5);
  const std::string overhead = prefsJsonValue(settingsFile(), "quoting.rates.overheadRate");
  ASSERT_FALSE(overhead.empty());
  EXPECT_EQ(std::stod(overhead), 12.5);
  typeInto("Tax number", U"81234 5678");
  // The quotes belong to the expected value: the tax number is stored as text, which keeps its
  // space.
  EXPECT_EQ(prefsJsonValue(settingsFile(), "quoting.rates.taxNumber"), "\"81234 5678\"");
  typeInto("Second tax rate", U"140");
  EXPECT_EQ(app.settings.quoting.rates.tax2Rate, 100) << "a rate stops at 100 %";
}

TEST_F(PreferencesFrames, BrowseForALogo) {
  openAt(6);
  click("Browse...");
  EXPECT_EQ(chooser().purpose, FilePurpose::chooseLogo);
  // The vectors are compared in order, so reordering the chooser's endings fails this too.
  EXPECT_EQ(chooser().filters,
            (std::vector<std::string>{".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".webp", ".bmp"}));
}

// The way of keeping awake is found once per process, so each PATH is tried in a child of its own.
TEST(PreferencesKeepAwake, TextForEachModeAndWay) {
  // A fresh process for each child: the way found by this process is already fixed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string program;  // put on PATH as a script that does nothing
    std::string method;
  };
  const std::vector<Case> cases = {{"systemd-inhibit", "systemd is asked not to sleep (systemd-inhibit)"},
                                   {"gnome-session-inhibit",
                                    "GNOME is asked not to suspend or blank (gnome-session-inhibit)"}};
  const std::string start = "From Start until the job ends or is stopped, held too: ";
  // A threadsafe child runs the test body again from the top, so this line runs there before PATH
  // is changed. Mode 0 must therefore give its text without settling the way of keeping awake.
  EXPECT_EQ(keepAwakeStatusText(0),
            start + "the computer sleeps and its screen turns off as your power settings say. A computer that sleeps "
                    "during a job stops the stream, and the machine stops mid-cut with the spindle on.");
  for (const Case& c : cases) {
    testsupport::ScratchDir bin("keepawake");
    const std::string script = bin.str(c.program);
    std::ofstream(script) << "#!/bin/sh\nexit 0\n";
    // The script needs the execute bit to be found as a program. PATH then holds this folder
    // alone, so no installed inhibitor can be picked instead.
    fs::permissions(script, fs::perms::owner_all);
    testsupport::EnvVar path("PATH", bin.path.string());
    // A failed expectation inside the child would not reach this process, so the comparison
    // travels as the exit status: 0 for a match, 1 otherwise. _Exit ends the child at once,
    // without running destructors.
    EXPECT_EXIT(
        {
          const bool ok = keepAwakeStatusText(1) == start + "the computer does not go to sleep: " + c.method +
                                                        ". The screen may still turn off." &&
                          keepAwakeStatusText(2) ==
                              start + "neither the computer nor its screen goes to sleep: " + c.method + ".";
          std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << c.program;
  }
  // An empty folder as PATH hides the helper programs. Some way may still be available, so the
  // child first asks which case holds: with one, the text for mode 1 names it; with none, both
  // modes give the reason in its place.
  testsupport::ScratchDir empty("keepawake-none");
  testsupport::EnvVar path("PATH", empty.path.string());
  EXPECT_EXIT(
      {
        const std::string method = keepAwakeMethodText();
        const bool ok = keepAwakeAvailable()
                            ? keepAwakeStatusText(1) == start + "the computer does not go to sleep: " + method +
                                                            ". The screen may still turn off."
                            : keepAwakeStatusText(1) == start + method + "." &&
                                  keepAwakeStatusText(2) == start + "the screen is kept on, but " + method + ".";
        std::_Exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PreferencesFrames, AboutNamesTheProgramAndOpensItsAddress) {
  testsupport::ScratchDir bin("opener");
  const std::string log = bin.str("args");
  const std::string script = bin.str("xdg-open");
  // The fake opener writes the argument count and then each argument to a temporary name, and
  // moves it into place only when complete. The wait below looks only for the final name, so it
  // cannot read a half-written log.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << log << ".tmp' && mv '" << log << ".tmp' '"
                        << log << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  // The fake comes first, so it is found before an installed xdg-open; the system folders stay
  // because the script needs mv.
  testsupport::EnvVar path("PATH", bin.path.string() + ":/usr/bin:/bin");
  openAbout(app);
  settle();
  EXPECT_TRUE(has("Mirsel 1.1.2"));
  click(aboutWebAddress());
  // The opener runs as a process of its own, so the file is awaited for up to 100 x 50 ms, or 5
  // seconds.
  for (int i = 0; i < 100 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(log);
  std::string count, address;
  std::getline(in, count);
  std::getline(in, address);
  // A count of 1 shows that the address arrived as a single argument, not split.
  EXPECT_EQ(count, "1");
  EXPECT_EQ(address, aboutWebAddress());
  int agreementOpened = 0;
  // The hook is global and holds a reference to a local counter, so it is replaced with an empty
  // one before the test returns.
  dialogsHooks().openAgreement = [&](AppContext&) { ++agreementOpened; };
  click("Licence Agreement");
  dialogsHooks().openAgreement = [](AppContext&) {};
  EXPECT_EQ(agreementOpened, 1);
  click("Close");
  EXPECT_FALSE(aboutDialogOf(app)->open);
}

}  // namespace
}  // namespace mirsel
