// The "Machining time by toolpath" window in scripted frames: what the estimates are based on with
// nothing connected, with a connected controller and after it went away; the side headings of a
// double-sided job; unticked toolpaths shown but not counted; and the empty sheet.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "document/sheets.h"
#include "panels/machiningtime.h"
#include "panels_fixture.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

class MachTimeFrames : public PanelsTest {
 protected:
  MachTimeFrames() {
    Job job = app.document->job;
    job.width = 200;
    job.height = 100;
    job.thickness = 18;
    setJob(*app.document, job);
    app.settings.rapidRate = 3000;
    draw = [this] { machiningTimeWindow(app); };
  }

  Toolpath add(const std::string& name, int32_t side = 0) {
    Toolpath tp = newToolpath(name, "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
    tp->id = newId(*app.document);
    tp->side = side;
    rapidMove(*tp, 0, 0, 5);
    feedMove(*tp, 0, 0, -1, 600);
    feedMove(*tp, 100, 0, -1, 600);  // 10 s at 600 mm/min
    app.document->toolpaths.push_back(tp);
    return tp;
  }

  static std::vector<std::pair<int32_t, std::string>> grblMotion() {
    return {{110, "5000"}, {111, "5000"}, {112, "1000"}, {120, "500"}, {121, "500"}, {122, "200"}, {11, "0.01"}};
  }
  void connectController() {
    app.machineStatus.connState = ConnectionState::connected;
    for (const auto& [k, v] : grblMotion()) app.settingsCopy.values[k] = v;
  }

  std::vector<std::string> headings(const MachiningTimeTable& t) {
    std::vector<std::string> out;
    for (const MachiningTimeRow& r : t.rows) out.push_back(r.heading ? "# " + r.text : r.text);
    return out;
  }
};

const char* const kMachTimeFeeds =
    "From the feed rates: rapids at 3000 mm/min (Preferences). Connect a machine to use its own rates and "
    "accelerations.";
const char* const kMachTimeLive =
    "From the connected controller's settings: its rates and accelerations ($110-$122) and corner speed ($11).";
const char* const kMachTimeSaved =
    "From the controller's settings saved at that machine's last connection: its rates and accelerations "
    "($110-$122) and corner speed ($11).";

TEST_F(MachTimeFrames, NothingConnectedOffersOnlyThePreferences) {
  add("Profile 1");
  const std::vector<TimeSourceChoice> sources = timeSourceChoices(app);
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].label, "Feed rates and Rapid rate (Preferences)");
  EXPECT_EQ(machiningTimeBasis(app), kMachTimeFeeds);
  // A machine whose saved settings lack an acceleration is not offered.
  MachineProfile partial;
  partial.name = "Half known";
  partial.motion = grblMotion();
  partial.motion.erase(partial.motion.begin() + 4);
  partial.motionSaved = "2026-01-01";
  app.machines.push_back(partial);
  EXPECT_EQ(timeSourceChoices(app).size(), 1u);
  openMachiningTimeWindow(app);
  frame();
  EXPECT_TRUE(shown.count(kMachTimeFeeds));
  EXPECT_TRUE(shown.count("Estimate from"));
}

TEST_F(MachTimeFrames, LiveWhileConnectedThenTheFallbackAfterADisconnect) {
  add("Profile 1");
  MachineProfile saved;
  saved.name = "Router";
  saved.motion = grblMotion();
  saved.motionSaved = "2026-03-04";
  app.machines.push_back(saved);
  connectController();
  app.timeSource = "live";
  EXPECT_EQ(currentTimeSource(app), "live");
  EXPECT_EQ(machiningTimeBasis(app), kMachTimeLive);
  openMachiningTimeWindow(app);
  frame();
  EXPECT_TRUE(shown.count(kMachTimeLive));

  // The controller goes: the next frame uses the machine's saved settings and says so.
  app.machineStatus.connState = ConnectionState::disconnected;
  frame();
  EXPECT_EQ(currentTimeSource(app), "machine:Router");
  EXPECT_TRUE(shown.count(kMachTimeSaved));
  EXPECT_FALSE(shown.count(kMachTimeLive));
  // Without saved settings either, the preferences' feed rates.
  app.machines.clear();
  frame();
  EXPECT_TRUE(shown.count(kMachTimeFeeds));
  // The choice survives, and is used again once offered.
  EXPECT_EQ(app.timeSource, "live");
  connectController();
  EXPECT_EQ(currentTimeSource(app), "live");
}

TEST_F(MachTimeFrames, DoubleSidedListsTheOtherSideFirstWithBothHeadings) {
  app.document->job.doubleSided = true;
  app.document->activeSide = 0;
  add("Top A", 0);
  add("Top B", 0);
  add("Bottom A", 1);
  EXPECT_EQ(headings(machiningTimeTable(app)),
            (std::vector<std::string>{"# Bottom side", "Bottom A", "# Top side", "Top A", "Top B"}));
  // A side without toolpaths keeps its heading.
  app.document->toolpaths.pop_back();
  EXPECT_EQ(headings(machiningTimeTable(app)), (std::vector<std::string>{"# Bottom side", "# Top side", "Top A", "Top B"}));
  // A one-sided job has no headings.
  app.document->job.doubleSided = false;
  EXPECT_EQ(headings(machiningTimeTable(app)), (std::vector<std::string>{"Top A", "Top B"}));
  openMachiningTimeWindow(app);
  frame();
  EXPECT_FALSE(shown.count("Top side"));
}

TEST_F(MachTimeFrames, UntickedRowsShowTheirTimeButAreNotCounted) {
  Toolpath a = add("A");
  Toolpath b = add("B");
  b->visible = false;
  const MachiningTimeTable t = machiningTimeTable(app);
  ASSERT_EQ(t.rows.size(), 2u);
  EXPECT_GT(t.rows[1].seconds, 10);
  EXPECT_FALSE(t.rows[1].counted);
  EXPECT_NEAR(t.total, t.rows[0].seconds, 1e-9);
  openMachiningTimeWindow(app);
  frame();
  EXPECT_TRUE(shown.count("A time"));
  EXPECT_TRUE(shown.count("B time"));
  EXPECT_TRUE(shown.count("Total time"));
  EXPECT_FALSE(shown.count("No toolpaths yet."));
  // "Close" closes the window; the next frame draws nothing.
  click("Close");
  EXPECT_FALSE(machiningTimeWindowOpen(app));
  frame();
  EXPECT_FALSE(shown.count("Total time"));
}

TEST_F(MachTimeFrames, EmptySheetSaysNoToolpathsAndTotalsZero) {
  const MachiningTimeTable t = machiningTimeTable(app);
  EXPECT_EQ(t.toolpathRows, 0);
  EXPECT_EQ(t.total, 0);
  // Closed: nothing is drawn.
  frame();
  EXPECT_FALSE(shown.count("No toolpaths yet."));
  openMachiningTimeWindow(app);
  frame();
  EXPECT_TRUE(shown.count("No toolpaths yet."));
  EXPECT_TRUE(shown.count("Total (ticked toolpaths)"));
}

}  // namespace
}  // namespace mirsel
