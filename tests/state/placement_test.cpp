/*
 * Drives the dock's placement operations on an AppContext and compares the tab lists, hidden
 * records, status text and flags they leave with hand-written expectations. The Placement tests
 * start from the default layout, change it through calls such as moveTab, deleteTab, hideSection
 * and revealPanel, and then read the state back directly, from settings.json, or through an
 * invariant checker shared by the random run and two of the tables. Table tests call SetUp again
 * for each row, so no row sees what the row before it left. The SectionHeaderTest tests draw two
 * section headers over scripted input frames and check how presses, drags, clicks and the section
 * filter change the same AppContext.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "support/ui/frame_helpers.h"
#include "support/ui_fixture.h"
#include "base/jsontree.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "state/placement.h"
#include "testutil.h"

namespace mirsel {
namespace {

using Ids = std::vector<int32_t>;
using SectionsPlacement = std::vector<std::string>;

// moveTab writes settings.json: every test gets its own configuration folder.
class Placement : public ::testing::Test {
 protected:
  // Also called by hand inside tests to start over. The test name does not change within a test,
  // so such a call asks for the same folder name again and replaces app as a whole.
  void SetUp() override {
    dir = test::freshDir(std::string("placement-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The last argument makes setenv overwrite the value that an earlier test in this process has
    // set. Without it this test would use that test's folder.
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    app = AppContext();
    resetDockLayout(app);
    // Cleared last, so that a true value found later comes from the operation under test and not
    // from building the default layout.
    app.dockChanged = false;
  }
  // The "dockLayout" preference as stored in settings.json on disk.
  std::string storedLayout() {
    // The preference is a string that itself holds JSON text, so it is fetched as a string and can
    // be compared directly with what dockLayoutToJson returns.
    Json saved = parseJson(testsupport::readFile(dir + "/mirsel/settings.json"));
    return saved["dockLayout"].get<std::string>();
  }
  // The panes of each side as their tab lists.
  std::vector<Ids> panes(int side) {
    // Keeps only the tab ids. The active index and the weight of a pane are dropped, so tests that
    // care about them read dockSides directly.
    std::vector<Ids> out;
    for (const DockPane& p : app.dockSides[size_t(side)]) out.push_back(p.panels);
    return out;
  }
  // Replaces one side as it is, without touching tabNames or tabSections. A tab left out here
  // keeps its name and sections but is docked nowhere, which brokenInvariant reports.
  void setPanes(int side, std::vector<DockPane> list) { app.dockSides[size_t(side)] = std::move(list); }

  std::string dir;
  AppContext app;
};

// The dock's invariants, and that every section of the table sits in exactly one docked tab or is
// hidden. Empty when all hold, else what broke.
std::string brokenInvariant(const AppContext& app) {
  // One set for both sides, so a tab listed once on the left and once on the right is caught as
  // well. It serves again below for the opposite question, whether each named tab is docked.
  std::set<int32_t> listed;
  for (const auto& side : app.dockSides)
    for (const DockPane& p : side) {
      if (p.panels.empty()) return "empty pane";
      if (p.active < 0 || p.active >= int32_t(p.panels.size())) return "active out of range";
      // Written as a negated comparison so that NaN fails too; a test for weight <= 0 would let it
      // through.
      if (!(p.weight > 0)) return "weight not positive";
      for (int32_t id : p.panels) {
        if (!listed.insert(id).second) return "tab " + std::to_string(id) + " in two places";
        // The Help tab may be docked without having an entry in tabNames. The loop over tabNames
        // below therefore does not demand that it is docked.
        if (id != kHelpTab && !app.tabNames.count(id)) return "pane lists unknown tab " + std::to_string(id);
      }
    }
  for (const auto& [id, name] : app.tabNames)
    if (!listed.count(id)) return "tab " + std::to_string(id) + " not docked";
  std::map<std::string, int> seen;
  for (const auto& [id, list] : app.tabSections) {
    if (!app.tabNames.count(id)) return "sections of unknown tab " + std::to_string(id);
    for (const std::string& s : list) ++seen[s];
  }
  for (int i = 0; i < panelCount(); ++i) {
    std::string id = panelId(i);
    // The sum must be exactly 1. A section lost from both places gives 0; one that sits in a tab
    // while still recorded as hidden, or sits in two tabs, gives 2.
    int count = seen[id] + int(app.hiddenSections.count(id));
    if (count != 1) return id + " placed " + std::to_string(count) + " times";
  }
  // The lookup seen[id] above has added an entry, zero if need be, for each section of the table.
  // Any size beyond panelCount() therefore comes from a name that a tab lists but the table does
  // not have.
  if (seen.size() != size_t(panelCount())) return "unknown section in a tab";
  return {};
}

// Runs 30 seeds of 80 steps each and checks the invariants after each step. The seed and the trail
// of operations are printed on a failure, so that the run can be followed up to the step that
// broke the layout.
TEST_F(Placement, RandomOperationsKeepTheDockConsistent) {
  // Ids that do not name an ordinary tab. They are mixed in so that the refusal paths run between
  // successful operations.
  const int32_t strayIds[] = {-1, 99, kHelpTab};
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    std::mt19937 rng(seed);
    // Both ends of the distribution are inclusive, so pick(n) gives 0 to n - 1, and n must be at
    // least 1.
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    resetDockLayout(app);
    // Every third seed starts with the Help tab docked on the right in a pane of its own, with a
    // weight unlike the usual 1. The other seeds start without it.
    if (seed % 3 == 0) app.dockSides[1].push_back(DockPane{{kHelpTab}, 0, 2.0});
    // One draw in eight gives a stray id, the others a named tab. This needs tabNames not to be
    // empty; it stays so because deleteTab refuses when the receiver is the removed tab itself or
    // is unknown, which keeps the last named tab.
    auto someTab = [&] {
      if (pick(8) == 0) return strayIds[pick(3)];
      auto it = app.tabNames.begin();
      std::advance(it, pick(int(app.tabNames.size())));
      return it->first;
    };
    auto someSection = [&] { return pick(20) == 0 ? std::string("nope") : panelId(pick(panelCount())); };
    std::string trail;
    for (int step = 0; step < 80; ++step) {
      switch (pick(7)) {
        case 0:
          trail += " new";
          // A blank name one time in five, which newTab refuses, and sides from -1 to 2, so that
          // both ends of the clamping are reached.
          newTab(app, pick(5) == 0 ? " " : "T", pick(4) - 1);
          break;
        case 1: {
          // The two tabs are drawn independently, so they can be the same one, which deleteTab
          // must refuse.
          int32_t a = someTab(), b = someTab();
          trail += " delete " + std::to_string(a) + ">" + std::to_string(b);
          deleteTab(app, a, b);
          break;
        }
        case 2: {
          // Help gets a quarter of the moves for itself, as someTab alone would give it only about
          // one draw in 24.
          int32_t tab = pick(4) == 0 ? kHelpTab : someTab();
          std::optional<TabDrop> drop;
          // Pane and index also start at -1 and can run past the end, so the clamping is tried
          // from both sides. Within braces the draws are evaluated from left to right, which fixes
          // which draw goes to which field.
          if (pick(10) > 0) drop = TabDrop{pick(4) - 1, pick(4) - 1, pick(7) - 1, pick(2) == 0};
          trail += " moveTab " + std::to_string(tab);
          moveTab(app, tab, drop);
          break;
        }
        case 3: {
          std::string s = someSection();
          int32_t tab = someTab();
          trail += " moveSection " + s + ">" + std::to_string(tab);
          // Insert positions run from -2 to 9, below the start of a list and beyond the end of a
          // short one.
          moveSection(app, s, tab, pick(12) - 2);
          break;
        }
        case 4:
          trail += " hide";
          hideSection(app, someSection());
          break;
        case 5:
          trail += " restore";
          restoreSection(app, someSection(), someTab());
          break;
        case 6:
          trail += " reveal";
          revealPanel(app, someSection());
          break;
      }
      std::string broken = brokenInvariant(app);
      // An ASSERT, since every later step would work on a layout that is already broken and only
      // bury the first failure.
      ASSERT_EQ(broken, "") << "seed " << seed << ":" << trail;
      // What the dock shows as hidden is exactly what is recorded as hidden.
      std::vector<std::string> hidden = hiddenSectionIds(app);
      // Equal numbers of distinct ids, together with the membership check that follows, mean that
      // both sets hold the same ids.
      ASSERT_EQ(std::set<std::string>(hidden.begin(), hidden.end()).size(), app.hiddenSections.size()) << trail;
      for (const std::string& h : hidden) ASSERT_TRUE(app.hiddenSections.count(h)) << h << trail;
    }
  }
}

// Each row gives both sides before the move, the drop, and the expected tabs, active indexes and
// weights after it. The rows are chosen where removing the tab from its old place shifts the
// positions the drop refers to.
TEST_F(Placement, MoveTabTable) {
  struct Case {
    std::string what;
    std::vector<DockPane> left, right;
    int32_t tab;
    // The drop reads side, pane, index in the strip, and whether to open a new pane. Pane and
    // index refer to the layout as it is before the tab is taken out.
    TabDrop drop;
    std::vector<Ids> leftAfter, rightAfter;
    std::vector<int32_t> activeAfter;  // left panes then right panes
    std::vector<double> weightsAfter;  // of the target side
  };
  // In the first row tab 0 is dropped at index 3 of {0, 1, 2, 3}, that is before tab 3. Taking it
  // out moves tab 3 to index 2, so the result is {1, 2, 0, 3} with index 2 active. In the mean
  // weight row the right side has weights 1 and 3, so the new pane between them gets (1 + 3) / 2 =
  // 2.
  const Case cases[] = {
      {"within one pane, after its own place",
       {{{0, 1, 2, 3}, 0, 1}}, {{{4, 5, 6, 7}, 0, 1}}, 0, {0, 0, 3, false},
       {{1, 2, 0, 3}}, {{4, 5, 6, 7}}, {2, 0}, {1}},
      {"within one pane, before its own place",
       {{{0, 1, 2, 3}, 3, 1}}, {{{4, 5, 6, 7}, 0, 1}}, 3, {0, 0, 1, false},
       {{0, 3, 1, 2}}, {{4, 5, 6, 7}}, {1, 0}, {1}},
      {"emptying a pane above the target",
       {{{0}, 0, 1}, {{1, 2}, 1, 1}, {{3}, 0, 1}}, {{{4, 5, 6, 7}, 0, 1}}, 0, {0, 1, 0, false},
       {{0, 1, 2}, {3}}, {{4, 5, 6, 7}}, {0, 0, 0}, {1, 1}},
      {"the only tab of a pane into a new pane further down keeps the pane count",
       {{{0}, 0, 1}, {{1}, 0, 1}, {{2, 3}, 0, 1}}, {{{4, 5, 6, 7}, 0, 1}}, 0, {0, 2, 0, true},
       {{1}, {0}, {2, 3}}, {{4, 5, 6, 7}}, {0, 0, 0, 0}, {1, 1, 1}},
      {"a new pane takes the mean weight of the side",
       {{{0, 1, 2, 3}, 0, 1}}, {{{4, 5}, 1, 1}, {{6, 7}, 0, 3}}, 1, {1, 1, 0, true},
       {{0, 2, 3}}, {{4, 5}, {1}, {6, 7}}, {0, 1, 0, 0}, {1, 2, 3}},
      {"across sides into a strip, clamped",
       {{{0, 1, 2, 3}, 0, 1}}, {{{4, 5, 6, 7}, 2, 1}}, 6, {0, 5, 9, false},
       {{0, 1, 2, 3, 6}}, {{4, 5, 7}}, {4, 2}, {1}},
      {"onto a side without panes becomes a new pane",
       {{{0, 1, 2, 3}, 0, 1}, {{4, 5, 6, 7}, 0, 1}}, {}, 2, {1, 0, 0, false},
       {{0, 1, 3}, {4, 5, 6, 7}}, {{2}}, {0, 0, 0}, {1}},
      {"the side is clamped",
       {{{0, 1, 2, 3}, 0, 1}}, {{{4, 5, 6, 7}, 0, 1}}, 0, {7, 0, 0, false},
       {{1, 2, 3}}, {{0, 4, 5, 6, 7}}, {0, 0}, {1}},
  };
  for (const Case& c : cases) {
    SetUp();
    setPanes(0, c.left);
    setPanes(1, c.right);
    // setPanes bypasses the dock's own upkeep, so the hand-made panes are normalized before the
    // move.
    normalizeDock(app);
    // Both sides are closed so that the check further down shows that the move itself opened the
    // target side.
    app.settings.leftPanelOpen = app.settings.rightPanelOpen = false;
    moveTab(app, c.tab, c.drop);
    EXPECT_EQ(panes(0), c.leftAfter) << c.what;
    EXPECT_EQ(panes(1), c.rightAfter) << c.what;
    std::vector<int32_t> active;
    for (const auto& side : app.dockSides)
      for (const DockPane& p : side) active.push_back(p.active);
    EXPECT_EQ(active, c.activeAfter) << c.what;
    // The expected side follows the same clamping as the drop: side 7 in the last row becomes 1,
    // the right side.
    int32_t side = std::clamp(c.drop.side, 0, 1);
    std::vector<double> weights;
    for (const DockPane& p : app.dockSides[size_t(side)]) weights.push_back(p.weight);
    EXPECT_EQ(weights, c.weightsAfter) << c.what;
    EXPECT_EQ(app.activeSide, side) << c.what;
    EXPECT_TRUE(side == 0 ? app.settings.leftPanelOpen : app.settings.rightPanelOpen) << c.what;
    EXPECT_EQ(brokenInvariant(app), "") << c.what;
    EXPECT_EQ(storedLayout(), dockLayoutToJson(app)) << c.what;
  }
}

TEST_F(Placement, MoveTabStoresTheLayoutAtOnce) {
  moveTab(app, 4, TabDrop{0, 0, 1, false});
  // Loading into a fresh AppContext shows that the stored text alone is enough to rebuild the
  // moved layout, with nothing taken from app.
  AppContext back;
  ASSERT_TRUE(loadDockLayout(back, storedLayout()));
  EXPECT_EQ(back.dockSides[0].at(0).panels, (Ids{0, 4, 1, 2, 3}));
  EXPECT_EQ(back.dockSides[1].at(0).panels, (Ids{5, 6, 7}));
  EXPECT_EQ(app.settings.dockLayout, storedLayout());

  // Nothing to drop, or a tab that is not docked: nothing changes and nothing is written.
  std::string before = dockLayoutToJson(app);
  // With the file gone, its absence after the two calls shows that neither of them wrote settings.
  std::filesystem::remove(dir + "/mirsel/settings.json");
  moveTab(app, 4, std::nullopt);
  moveTab(app, 42, TabDrop{1, 0, 0, true});
  EXPECT_EQ(dockLayoutToJson(app), before);
  EXPECT_FALSE(std::filesystem::exists(dir + "/mirsel/settings.json"));
}

TEST_F(Placement, DeleteTabTable) {
  // Drawing onto Layers: the sections follow in order, the Layers tab shows.
  app.renamingTab = true;
  // The rename and the last shown tab both point at the tab about to be removed, so deleteTab has
  // to end the one and redirect the other.
  app.renameTabId = 0;
  app.lastShownTab = 0;
  app.hiddenSections.clear();
  ASSERT_TRUE(hideSection(app, "vecprops"));
  EXPECT_TRUE(deleteTab(app, 0, 2));
  // The receiver's own three sections stay in front and those of tab 0 are appended in their
  // order. Since vecprops was hidden beforehand, it is not among them.
  EXPECT_EQ(app.tabSections[2], (SectionsPlacement{"sheets", "layers", "layerprops", "file", "view", "create", "transform",
                                          "edit"}));
  EXPECT_FALSE(app.tabNames.count(0));
  EXPECT_FALSE(app.tabSections.count(0));
  EXPECT_EQ(panes(0), (std::vector<Ids>{{1, 2, 3}}));
  // Index 1 in {1, 2, 3} is tab 2, the receiver, which is brought to the front of its pane.
  EXPECT_EQ(app.dockSides[0][0].active, 1);
  EXPECT_FALSE(app.renamingTab);
  EXPECT_EQ(app.lastShownTab, 2);
  EXPECT_EQ(app.activeSide, 0);
  EXPECT_TRUE(app.dockChanged);
  // The hidden section keeps remembering the removed tab.
  EXPECT_EQ(app.hiddenSections["vecprops"], (HiddenSpot{0, 5}));

  // A rename of another tab goes on; the only tab of a pane takes the pane with it.
  SetUp();
  setPanes(1, {{{4, 5}, 0, 1}, {{6}, 0, 1}, {{7}, 0, 1}});
  app.renamingTab = true;
  app.renameTabId = 5;
  app.lastShownTab = 3;
  EXPECT_TRUE(deleteTab(app, 6, 1));
  EXPECT_EQ(panes(1), (std::vector<Ids>{{4, 5}, {7}}));
  EXPECT_EQ(app.tabSections[1].back(), "runrun");
  EXPECT_TRUE(app.renamingTab);
  // The receiver becomes the last shown tab even though the value before was 3, not the removed
  // tab 6.
  EXPECT_EQ(app.lastShownTab, 1);

  // Refusals change nothing.
  struct Refusal {
    // In order: a tab onto itself, an unknown tab removed, an unknown receiver, and the Help tab
    // in either role.
    int32_t removed, receiver;
  } refusals[] = {{3, 3}, {42, 3}, {3, 42}, {kHelpTab, 3}, {3, kHelpTab}};
  for (const Refusal& r : refusals) {
    SetUp();
    std::string before = dockLayoutToJson(app);
    EXPECT_FALSE(deleteTab(app, r.removed, r.receiver)) << r.removed << ">" << r.receiver;
    EXPECT_EQ(dockLayoutToJson(app), before);
    EXPECT_FALSE(app.dockChanged);
  }
}

TEST_F(Placement, RevealPanelTable) {
  const std::string message = "Toolpath List was hidden: it is back on the Toolpaths tab";
  struct Case {
    std::string what;
    std::function<void(AppContext&)> arrange;
    int32_t tab;
    int32_t index;  // of tplist in that tab's list
    std::string status;
  };
  // The rows go down the order in which revealPanel looks for a place: where the section is now,
  // the recorded spot, the home tab 4, then the first docked tab. In the last row tab 4 is deleted
  // and tab 5 moved to the front of the left side, so 5 is the answer.
  const Case cases[] = {
      {"visible already: no message", [](AppContext&) {}, 4, 2, ""},
      {"back where it was hidden from",
       [](AppContext& a) {
         moveSection(a, "tplist", 3, 1);
         hideSection(a, "tplist");
       },
       3, 1, "Toolpath List was hidden: it is back on the Clipart tab"},
      {"the tab it came from was removed: top of the home tab",
       [](AppContext& a) {
         int32_t t = newTab(a, "Mine", 0);
         moveSection(a, "tplist", t, 0);
         hideSection(a, "tplist");
         deleteTab(a, t, 1);
       },
       4, 0, message},
      {"no record at all: top of the home tab",
       [](AppContext& a) {
         hideSection(a, "tplist");
         a.hiddenSections.clear();
       },
       4, 0, message},
      {"home tab removed too: the first docked tab",
       [](AppContext& a) {
         hideSection(a, "tplist");
         deleteTab(a, 4, 5);
         moveTab(a, 5, TabDrop{0, 0, 0, false});
       },
       5, 0, "Toolpath List was hidden: it is back on the Machine tab"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.arrange(app);
    app.settings.leftPanelOpen = app.settings.rightPanelOpen = false;
    app.status = {};
    app.dockChanged = false;
    // Brings the last tab of each pane to the front. Tabs 4 and 5 stand first in their panes in
    // the rows that expect them, so there the reveal has to change the active index.
    for (auto& side : app.dockSides)
      for (DockPane& p : side) p.active = int32_t(p.panels.size()) - 1;
    EXPECT_EQ(revealPanel(app, "tplist"), c.tab) << c.what;
    const auto& list = app.tabSections[c.tab];
    EXPECT_EQ(std::find(list.begin(), list.end(), "tplist") - list.begin(), c.index) << c.what;
    EXPECT_EQ(app.status.message, c.status) << c.what;
    EXPECT_TRUE(app.sectionOpen["tplist"]) << c.what;
    EXPECT_EQ(app.revealSection, "tplist") << c.what;
    EXPECT_FALSE(app.hiddenSections.count("tplist")) << c.what;
    PanelPlace place = locatePanel(app, c.tab);
    EXPECT_EQ(app.dockSides[size_t(place.side)][size_t(place.pane)].active, place.position) << c.what;
    EXPECT_EQ(app.activeSide, place.side) << c.what;
    EXPECT_TRUE(place.side == 0 ? app.settings.leftPanelOpen : app.settings.rightPanelOpen) << c.what;
    // Expected in the row where the section was visible already, too, not only when it had to be
    // brought back.
    EXPECT_TRUE(app.dockChanged) << c.what;
    EXPECT_EQ(brokenInvariant(app), "") << c.what;
  }

  // No docked tab to take it (only the Help tab is left), or an id outside the table: -1, no change.
  SetUp();
  // Hidden while its tab still exists, so a record is there. The failing reveal must leave that
  // record in place, which is checked below.
  hideSection(app, "tplist");
  app.tabNames.clear();
  app.tabSections.clear();
  setPanes(0, {{{kHelpTab}, 0, 1}});
  setPanes(1, {});
  app.dockChanged = false;
  EXPECT_EQ(revealPanel(app, "tplist"), -1);
  EXPECT_TRUE(app.hiddenSections.count("tplist"));
  EXPECT_EQ(app.status.message, "");
  EXPECT_FALSE(app.dockChanged);
  SetUp();
  EXPECT_EQ(revealPanel(app, "nope"), -1);
  EXPECT_TRUE(app.sectionOpen.empty());
  EXPECT_FALSE(app.dockChanged);
}

// A built-in tab id such as 4 stands for wherever its key section, here tpops, is now. The test
// moves that section away, hides it and finally deletes the tab, checking after each step what the
// id resolves to.
TEST_F(Placement, BuiltInTabsFollowTheirKeySection) {
  int32_t mine = newTab(app, "Mine", 1);
  moveSection(app, "tpops", mine, 0);
  EXPECT_EQ(resolveTab(app, 4), mine);
  EXPECT_EQ(panelTab(app, "tpops"), mine);
  app.formKind = FormKind::polyline;
  showPanel(app, 4);
  EXPECT_EQ(app.lastShownTab, mine);
  EXPECT_EQ(app.lastShownForm, FormKind::polyline);
  EXPECT_EQ(app.dockSides[1][0].panels[size_t(app.dockSides[1][0].active)], mine);

  hideSection(app, "tpops");
  EXPECT_EQ(panelTab(app, "tpops"), -1);
  // With the key section hidden there is nothing to follow, so the id falls back to its own tab as
  // long as that tab exists.
  EXPECT_EQ(resolveTab(app, 4), 4);
  showPanel(app, 4);
  EXPECT_EQ(app.dockSides[1][0].active, 0);
  EXPECT_EQ(app.lastShownTab, 4);

  deleteTab(app, 4, 5);
  EXPECT_EQ(resolveTab(app, 4), -1);
  // Set to -1 by hand so that the check after showPanel can tell that an id resolving to no tab
  // leaves it alone.
  app.lastShownTab = -1;
  showPanel(app, 4);
  EXPECT_EQ(app.lastShownTab, -1);

  EXPECT_EQ(resolveTab(app, kHelpTab), kHelpTab);
  EXPECT_EQ(resolveTab(app, 99), -1);
  EXPECT_EQ(resolveTab(app, mine), mine);
  EXPECT_EQ(tabName(app, kHelpTab), "Help");
  EXPECT_EQ(tabName(app, mine), "Mine");
  EXPECT_EQ(tabName(app, 99), "Tab");
  EXPECT_EQ(locatePanel(app, 99), PanelPlace{});
  setPanes(0, {{{kHelpTab, 3}, 0, 1}});
  normalizeDock(app);
  // Help stands first in the pane but is passed over, so the answer is the first ordinary tab.
  EXPECT_EQ(firstDockedTab(app), 3);
}

TEST_F(Placement, NewTabTable) {
  struct Case {
    std::string name;
    int32_t side;
    bool leftEmpty;
    // The default tabs use ids 0 to 7, so the first new tab gets 8; -1 means that the name was
    // blank after trimming and no tab was made.
    int32_t id;
    std::string stored;
  } cases[] = {
      {"   \t\n", 0, false, -1, ""},
      {"", 1, false, -1, ""},
      {"  Jigs ", 0, false, 8, "Jigs"},
      {"Right", 5, false, 8, "Right"},
      {"Fresh", -3, true, 8, "Fresh"},
  };
  for (const Case& c : cases) {
    SetUp();
    setPanes(0, {{{0, 1}, 0, 1}, {{2, 3}, 0, 1}});
    if (c.leftEmpty) setPanes(0, {});
    std::string before = dockLayoutToJson(app);
    EXPECT_EQ(newTab(app, c.name, c.side), c.id) << c.name;
    if (c.id < 0) {
      EXPECT_EQ(dockLayoutToJson(app), before);
      // A refused name must not use up an id.
      EXPECT_EQ(app.nextTabId, 8);
      EXPECT_FALSE(app.dockChanged);
      continue;
    }
    EXPECT_EQ(app.tabNames[c.id], c.stored);
    EXPECT_TRUE(app.tabSections[c.id].empty());
    EXPECT_EQ(app.nextTabId, 9);
    // The new tab goes to the end of the side's last pane and becomes active there. For "Jigs" the
    // left side {0, 1}, {2, 3} becomes {0, 1}, {2, 3, 8} with index 2 active.
    const DockPane& last = app.dockSides[size_t(std::clamp(c.side, 0, 1))].back();
    EXPECT_EQ(last.panels.back(), c.id);
    EXPECT_EQ(last.active, int32_t(last.panels.size()) - 1);
    EXPECT_TRUE(app.dockChanged);
  }
  // The last id a stored layout keeps is still given; past it no tab is made, so a new tab can never
  // take the Help tab's id.
  app.nextTabId = kMaxStoredTabId;
  EXPECT_EQ(newTab(app, "Last", 0), kMaxStoredTabId);
  EXPECT_EQ(newTab(app, "Over", 0), -1);
  EXPECT_FALSE(app.tabNames.count(kHelpTab));
}

TEST_F(Placement, HideRestoreAndOpenStates) {
  // As if the menu of this section were open; hiding the section must clear it, so that the menu
  // does not refer to a section no longer shown.
  app.sectionMenuSection = "mcjog";
  app.sectionOpen["mcjog"] = false;
  EXPECT_TRUE(hideSection(app, "mcjog"));
  EXPECT_EQ(app.hiddenSections["mcjog"], (HiddenSpot{5, 2}));
  EXPECT_EQ(app.sectionMenuSection, "");
  EXPECT_EQ(hiddenSectionIds(app), (SectionsPlacement{"mcjog"}));
  EXPECT_FALSE(hideSection(app, "mcjog"));
  EXPECT_FALSE(hideSection(app, "nope"));

  EXPECT_FALSE(restoreSection(app, "mcjog", 42));
  EXPECT_FALSE(restoreSection(app, "mcov", 0));  // not hidden
  EXPECT_TRUE(restoreSection(app, "mcjog", 0));
  // An explicit restore puts the section at the top of the given tab and opens it, whatever spot
  // was recorded (here tab 5, index 2) and although it was folded before.
  EXPECT_EQ(app.tabSections[0].front(), "mcjog");
  EXPECT_TRUE(app.sectionOpen["mcjog"]);
  EXPECT_TRUE(hiddenSectionIds(app).empty());
  EXPECT_FALSE(app.hiddenSections.count("mcjog"));

  // A tab that is not docked hides its sections from view.
  hideSection(app, "console");
  // Takes tab 7 out of its pane while its name and section list stay, which makes it a known tab
  // that is not docked.
  app.dockSides[1][0].panels.pop_back();
  EXPECT_EQ(hiddenSectionIds(app), (SectionsPlacement{"console"}));
  EXPECT_FALSE(restoreSection(app, "console", 7));

  moveSection(app, "file", 1, 1);
  EXPECT_EQ(app.tabSections[1][1], "file");
  // An index past the end is clamped, so the section lands last.
  moveSection(app, "file", 1, 99);
  EXPECT_EQ(app.tabSections[1].back(), "file");
  app.dockChanged = false;
  moveSection(app, "file", 42, 0);
  moveSection(app, "nope", 1, 0);
  EXPECT_FALSE(app.dockChanged);

  setTabSectionsOpen(app, 2, false);
  // Folding tab 2 writes an entry for each of its three sections. The entry of mcjog, which sits
  // in tab 0, keeps the value that restoring gave it.
  EXPECT_EQ(app.sectionOpen, (std::map<std::string, bool>{{"layerprops", false}, {"layers", false},
                                                          {"mcjog", true}, {"sheets", false}}));
  EXPECT_TRUE(app.dockChanged);
}

TEST_F(Placement, ResetCancelsDragsAndMenuRequests) {
  // Every field gets a value other than its default, so that the reset has something to clear.
  app.sectionDrag = {true, true, "mcjog", 5, 3, vec2(4, 5), 2.5};
  app.tabDrag = {true, true, 6, vec2(1, 2)};
  app.sectionMenuOpen = app.hiddenMenuRequested = true;
  app.sectionMenuPage = 3;
  app.sectionMenuOffset = 12;
  resetDockLayout(app);
  EXPECT_FALSE(app.sectionDrag.active);
  EXPECT_EQ(app.sectionDrag.section, "");
  EXPECT_FALSE(app.tabDrag.active);
  EXPECT_FALSE(app.sectionMenuOpen || app.hiddenMenuRequested);
  EXPECT_EQ(app.sectionMenuPage + app.sectionMenuOffset, 0);
}

// The side panel of one tab (Machine) with two section headers, over scripted frames.
class SectionHeaderTest : public uitest::UiFixture {
 protected:
  // The base runs first, as it provides the ui that app points to. Unlike in Placement, app is not
  // replaced, so a repeated call relies on resetDockLayout to cancel drags and menu requests.
  void SetUp() override {
    UiFixture::SetUp();
    resetDockLayout(app);
    app.ui = ui;
    app.dockChanged = false;
  }
  void panel(const std::vector<InputEvent>& events, double dt = 1.0 / 60) {
    frame(
        events,
        [&] {
          // Emptied in each frame so that it holds only the headers drawn in that frame; the
          // filter test counts its entries.
          app.sectionRects.clear();
          // sectionHeader is not told its tab. It takes this one as the origin of a drag and as
          // the tab of a menu request, which is why the tests expect 5 there.
          app.drawingTab = 5;
          pushLayoutRect(*ui, {10, 10, 300, 500});
          jogOpen = sectionHeader(app, "Jog", "mcjog", Icon::none, true);
          overridesOpen = sectionHeader(app, "Overrides", "mcov", Icon::none, false);
          popLayout(*ui);
          drawTooltip(*ui);
        },
        dt);
  }
  AppContext app;
  // Both start as the opposite of what the first frame should return, so a header that returned
  // nothing new would be noticed.
  bool jogOpen = false, overridesOpen = true;
};

TEST_F(SectionHeaderTest, PressesStartDragsAndMenusClicksToggle) {
  panel({});
  EXPECT_TRUE(jogOpen);
  EXPECT_FALSE(overridesOpen);
  // The first drawing records the default state of each header, but this does not count as a
  // change of the layout.
  EXPECT_EQ(app.sectionOpen, (std::map<std::string, bool>{{"mcjog", true}, {"mcov", false}}));
  EXPECT_FALSE(app.dockChanged);
  ASSERT_EQ(app.sectionRects.size(), 2u);
  // Copied, because each later frame clears and refills the map.
  const Rect jog = app.sectionRects["mcjog"], overrides = app.sectionRects["mcov"];
  EXPECT_DOUBLE_EQ(jog.h, 26);
  EXPECT_GT(overrides.y, jog.y + jog.h);

  // Resting on a header brings its tooltip.
  for (int i = 0; i < 4; ++i) panel({uitest::moveTo(50, jog.y + 8)}, 0.2);
  EXPECT_EQ(ui->shownTooltip, "Drag to move this section; right-click for options");

  // A primary press starts a section drag from the tab being drawn; a release far enough away is a
  // drop, not a toggle.
  panel({uitest::pressAt(50, jog.y + 8)});
  EXPECT_TRUE(app.sectionDrag.active);
  EXPECT_FALSE(app.sectionDrag.moving);
  EXPECT_EQ(app.sectionDrag.section, "mcjog");
  EXPECT_EQ(app.sectionDrag.fromTab, 5);
  EXPECT_EQ(app.sectionDrag.hoverTab, -1);
  EXPECT_EQ(app.sectionDrag.start, vec2(50, jog.y + 8));
  EXPECT_FALSE(app.sectionMenuOpen);
  // Moves 7 units down and still ends on the same header, which is 26 high. Only the distance from
  // the press keeps the release from being a click.
  panel({uitest::moveTo(50, jog.y + 15)});
  panel({uitest::releaseAt(50, jog.y + 15)});
  EXPECT_TRUE(jogOpen);
  EXPECT_FALSE(app.dockChanged);
  // The shell moved the drag along: a click inside the threshold still does not toggle.
  app.sectionDrag.moving = true;
  panel({uitest::pressAt(50, jog.y + 8)});
  panel({uitest::releaseAt(50, jog.y + 8)});
  EXPECT_TRUE(jogOpen);
  EXPECT_FALSE(app.dockChanged);

  // Without a drag under way a click toggles and marks the layout changed.
  app.sectionDrag = {};
  panel({uitest::pressAt(50, jog.y + 8)});
  panel({uitest::releaseAt(50, jog.y + 8)});
  // The frame that gets the release returns the new state already; no further frame is needed.
  EXPECT_FALSE(jogOpen);
  EXPECT_FALSE(app.sectionOpen["mcjog"]);
  EXPECT_TRUE(app.dockChanged);

  // A secondary press asks for the section's menu.
  app.sectionDrag = {};
  const double y = app.sectionRects["mcov"].y + 8;
  panel({uitest::pressAt(50, y, MouseButton::right)});
  panel({uitest::releaseAt(50, y, MouseButton::right)});
  EXPECT_TRUE(app.sectionMenuOpen);
  EXPECT_EQ(app.sectionMenuSection, "mcov");
  EXPECT_EQ(app.sectionMenuTab, 5);
  EXPECT_FALSE(app.sectionDrag.active);
}

TEST_F(SectionHeaderTest, PressesIgnoredWhileSomethingElseIsUnderWay) {
  struct Case {
    std::string what;
    std::function<void(AppContext&, UiContext&)> arrange;
  } cases[] = {
      // Clicks inside the popup's area, so that they do not close it.
      {"a popup is open",
       [](AppContext&, UiContext& u) {
         u.popupId = 77;
         u.popupRect = {0, 0, 800, 600};
       }},
      {"a tab is being dragged", [](AppContext& a, UiContext&) { a.tabDrag.active = true; }},
      {"a section drag is under way", [](AppContext& a, UiContext&) { a.sectionDrag = SectionDrag{}; a.sectionDrag.active = true; a.sectionDrag.section = "file"; a.sectionDrag.fromTab = 0; }},
  };
  for (const Case& c : cases) {
    SetUp();
    panel({});
    const double y = app.sectionRects["mcov"].y + 8;
    c.arrange(app, *ui);
    // Taken after the row's setup, so in the last row the drag of section "file" from tab 0 is
    // what must survive the presses.
    SectionDrag drag = app.sectionDrag;
    panel({uitest::pressAt(50, y)});
    panel({uitest::releaseAt(50, y)});
    panel({uitest::pressAt(50, y, MouseButton::right)});
    panel({uitest::releaseAt(50, y, MouseButton::right)});
    EXPECT_EQ(app.sectionDrag.active, drag.active) << c.what;
    EXPECT_EQ(app.sectionDrag.section, drag.section) << c.what;
    EXPECT_FALSE(app.sectionMenuOpen) << c.what;
  }
}

TEST_F(SectionHeaderTest, FilterDrawsOnlyOneHeader) {
  app.sectionFilter = "mcjog";
  panel({});
  EXPECT_TRUE(jogOpen);
  EXPECT_FALSE(overridesOpen);
  EXPECT_EQ(app.sectionRects.size(), 1u);
  EXPECT_TRUE(app.sectionRects.count("mcjog"));
  // A header left out by the filter also records no default state, so filtering leaves no trace in
  // the stored open states.
  EXPECT_FALSE(app.sectionOpen.count("mcov"));
  // Counts the rounded shapes filled with the header colour, to show that the second header was
  // not painted, besides having no rectangle.
  EXPECT_EQ(uitest::roundFills(*canvas, ui->theme.headerBg).size(), 1u);
  app.sectionFilter.clear();
  panel({});
  EXPECT_EQ(uitest::roundFills(*canvas, ui->theme.headerBg).size(), 2u);
}

}  // namespace
}  // namespace mirsel
