/*
 * Checks how the dock layout is turned into JSON text and back, how it is reset and how it is
 * saved with the preferences. A round trip proves that nothing is lost, and a table then feeds
 * stored texts to loadDockLayout, each with a fresh AppContext. Texts that cannot be used must
 * leave the default layout. Usable ones are repaired while loading: values are brought into range,
 * unknown names dropped, and sections or tabs without a place given one.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/jsontree.h"
#include "state/appcontext.h"
#include "state/dock.h"
#include "testutil.h"
#include "ui/context.h"

namespace mirsel {
namespace {

using Sections = std::vector<std::string>;

// A stored layout in the current form with the default panes and the given tabs and extras.
std::string layout(const std::string& tabs, const std::string& extra = "", const std::string& version = "2") {
  // tabs must be a whole JSON array with its closing bracket, and extra must begin with a comma,
  // as in ,"widths":2. version is inserted unquoted, so it can be a number of any size.
  return R"({"version":)" + version +
         R"(,"sides":[[{"panels":[0,1,2,3],"active":0,"weight":1}],[{"panels":[4,5,6,7],"active":0,"weight":1}]],"tabs":)" +
         tabs + extra + "}";
}

// Fields are set to values other than the defaults before writing, so that a field lost on the way
// shows up after loading.
TEST(Dock, DefaultLayoutRoundTrips) {
  AppContext app;
  resetDockLayout(app);
  EXPECT_TRUE(app.dockChanged);
  EXPECT_EQ(app.tabSections[1], (Sections{"components", "modeltools", "comptransform", "comporganise", "compprops",
                                          "modelpos"}));
  EXPECT_EQ(app.tabSections[5].size(), 7u);
  app.sectionOpen["layers"] = false;
  app.leftWidth = 310.5;
  app.settings.rightPanelOpen = false;
  std::string text = dockLayoutToJson(app);
  AppContext back;
  // Starts as the opposite of the stored value, so the false seen later can only come from the
  // text.
  back.settings.rightPanelOpen = true;
  EXPECT_TRUE(loadDockLayout(back, text));
  EXPECT_FALSE(back.dockChanged);
  EXPECT_EQ(back.dockSides, app.dockSides);
  EXPECT_EQ(back.tabNames, app.tabNames);
  EXPECT_EQ(back.tabSections, app.tabSections);
  EXPECT_EQ(back.sectionOpen, app.sectionOpen);
  EXPECT_EQ(back.leftWidth, 310.5);
  EXPECT_FALSE(back.settings.rightPanelOpen);
  // Writing the loaded layout again must give the same text, which also covers fields not compared
  // one by one.
  EXPECT_EQ(dockLayoutToJson(back), text);

  std::string dir = test::freshDir("dock-json");
  std::ofstream(dir + "/layout.json") << text;
  // Python's reader keeps keys in file order, so the printed lists fix the order of the keys as
  // well as their names. It also shows that another JSON parser accepts the text.
  std::string out = test::run(
      {"/usr/bin/python3", "-c",
       "import json,sys; d=json.load(open(sys.argv[1])); "
       "print(list(d), list(d[\"sides\"][0][0]), list(d[\"tabs\"][0]), [t[\"id\"] for t in d[\"tabs\"]], "
       "d[\"tabs\"][3][\"sections\"])",
       dir + "/layout.json"});
  EXPECT_EQ(out,
            "['version', 'sides', 'tabs', 'open', 'hidden', 'leftOpen', 'rightOpen', 'leftWidth', 'rightWidth', "
            "'widths', 'order'] ['panels', 'active', 'weight'] ['id', 'name', 'sections'] [0, 1, 2, 3, 4, 5, 6, 7] "
            "['clipsearch', 'clipfolders', 'clipitems']\n");
}

TEST(Dock, StoredTextsTable) {
  // The Modeling tab, id 1, is left out, and so is the closing bracket, so that a case can append
  // more tabs before closing the array.
  const std::string sevenTabs =
      R"([{"id":0,"name":"Drawing","sections":["file","view","create","transform","edit","vecprops"]},)"
      R"({"id":2,"name":"Layers","sections":["sheets","layers","layerprops"]},)"
      R"({"id":3,"name":"Clipart","sections":["clipsearch","clipfolders","clipitems"]},)"
      R"({"id":4,"name":"Toolpaths","sections":["material","tpops","tplist"]},)"
      R"({"id":5,"name":"Machine","sections":["mcconn","mcstatus","mcjog","mcspindle","mcov","mcprobe","mcmacros"]},)"
      R"({"id":6,"name":"Run","sections":["runjob","runrun"]},{"id":7,"name":"Console","sections":["console"]})";
  const std::string oldModeling =
      R"({"id":1,"name":"Modeling","sections":["components","compprops","layers","modeltools","comptransform","comporganise","modelpos"]})";
  struct Case {
    std::string what, text;
    bool used;
    std::function<bool(const AppContext&)> check;
  };
  // Compares with a freshly reset layout and also wants dockChanged set, which a successful load
  // leaves false.
  auto isDefault = [](const AppContext& a) {
    AppContext d;
    resetDockLayout(d);
    return a.dockSides == d.dockSides && a.tabNames == d.tabNames && a.tabSections == d.tabSections && a.dockChanged;
  };
  // The large version is 2^32 + 2 and would pass for 2 if cut to 32 bits. In the same way the tab
  // id 4294967296 would turn into 0 and collide with the real tab 0.
  const Case cases[] = {
      {"empty", "", false, isDefault},
      {"not JSON", "{\"version\":2,", false, isDefault},
      {"version 1", layout(sevenTabs + "," + oldModeling + "]", "", "1"), false, isDefault},
      {"version past 32 bits", layout(sevenTabs + "]", "", "4294967298"), false, isDefault},
      {"one side", R"({"version":2,"sides":[[{"panels":[0]}]],"tabs":[{"id":0,"name":"A"}]})", false, isDefault},
      {"empty tabs", layout("[]"), false, isDefault},
      {"no usable tab", layout(R"([{"id":-1,"name":"A"},{"id":3,"name":"  "}])"), false, isDefault},
      {"side not an array", R"({"version":2,"sides":[5,[]],"tabs":[{"id":0,"name":"A"}]})", false, isDefault},
      {"number root", "7", false, isDefault},
      {"bare array keeps default tabs",
       R"([[{"panels":[3,0],"active":1}],[{"panels":[4,5,6,7,1,2],"active":9,"weight":-2}]])", true,
       [](const AppContext& a) {
         // A bare array is read as the sides alone. Active index 9 is lowered to 5, the last of
         // six panels, and the weight of -2 becomes 1.
         return a.dockSides[0] == std::vector<DockPane>{{{3, 0}, 1, 1.0}} &&
                a.dockSides[1] == std::vector<DockPane>{{{4, 5, 6, 7, 1, 2}, 5, 1.0}} && a.tabNames.size() == 8 &&
                a.tabSections.at(0).size() == 6 && !a.dockChanged;
       }},
      {"duplicate tab id: the first wins",
       layout(R"([{"id":0,"name":"First","sections":["file"]},{"id":0,"name":"Second","sections":["view"]}])"), true,
       [](const AppContext& a) {
         // All 31 known sections have to be somewhere, so they gather in the only tab left, behind
         // the one it listed itself.
         return a.tabNames.size() == 1 && a.tabNames.at(0) == "First" && a.tabSections.at(0).front() == "file" &&
                a.tabSections.at(0).size() == 31;
       }},
      {"help id in tabs skipped, kept in panes",
       R"({"version":2,"sides":[[{"panels":[1000001,0]}],[]],"tabs":[{"id":1000001,"name":"H"},{"id":0,"name":" Main "}]})",
       true,
       [](const AppContext& a) {
         // The id missing from the tabs keeps its place in the pane, and the spaces around the
         // name are trimmed.
         return a.tabNames.size() == 1 && a.tabNames.at(0) == "Main" &&
                a.dockSides[0] == std::vector<DockPane>{{{1000001, 0}, 0, 1.0}} && a.dockSides[1].empty();
       }},
      {"integer past 32 bits as a tab id",
       layout(R"([{"id":4294967296,"name":"Big"},{"id":0,"name":"A"}])"), true,
       [](const AppContext& a) { return a.tabNames.size() == 1 && a.nextTabId == 8; }},
      {"widths clamped",
       layout(sevenTabs + "]", R"(,"widths":2,"leftWidth":20000,"rightWidth":-5,"leftOpen":false)"), true,
       [](const AppContext& a) {
         // Widths are held between 0 and 10000, so 20000 and -5 end on the limits. The right panel
         // stays open because the text says nothing about it.
         return a.leftWidth == 10000 && a.rightWidth == 0 && !a.settings.leftPanelOpen && a.settings.rightPanelOpen;
       }},
      {"widths ignored without the flag", layout(sevenTabs + "]", R"(,"leftWidth":300)"), true,
       [](const AppContext& a) { return a.leftWidth == 0; }},
      {"old Modeling order migrated", layout("[" + oldModeling + "," + sevenTabs.substr(1) + "]", R"(,"order":1)"), true,
       [](const AppContext& a) {
         // "layers" keeps its third place although it does not belong to the default Modeling set;
         // the six others fill the remaining places in their new order.
         return a.tabSections.at(1) == Sections{"components", "modeltools", "layers", "comptransform",
                                                "comporganise", "compprops", "modelpos"};
       }},
      {"old Modeling order kept at order 2", layout("[" + oldModeling + "," + sevenTabs.substr(1) + "]", R"(,"order":2)"), true,
       [](const AppContext& a) {
         // Same sections as in the case before; only the order number differs, and 2 stops the
         // migration.
         return a.tabSections.at(1) == Sections{"components", "compprops", "layers", "modeltools", "comptransform",
                                                "comporganise", "modelpos"};
       }},
      {"another order kept",
       layout(sevenTabs + R"(,{"id":1,"name":"Modeling","sections":["modelpos","components","compprops","modeltools","comptransform","comporganise"]}])"),
       true,
       [](const AppContext& a) {
         // This arrangement is neither the old one nor the default and has to come back exactly as
         // stored.
         return a.tabSections.at(1) == Sections{"modelpos", "components", "compprops", "modeltools", "comptransform",
                                                "comporganise"};
       }},
      {"missing sections come home or to the smallest tab", layout(sevenTabs + "]"), true,
       [](const AppContext& a) {
         // Tab 1 is gone: the six Modeling sections go to tab 0, at the end.
         const Sections& t0 = a.tabSections.at(0);
         // Six sections of its own plus six from Modeling make 12, at indexes 6 to 11. The
         // smallest tab is the one with the lowest id, not the one with the fewest sections:
         // Console holds just one and gets none of them.
         return t0.size() == 12 && t0[6] == "components" && t0[11] == "modelpos";
       }},
      {"console back in its home tab",
       layout(R"([{"id":7,"name":"Console","sections":[]},{"id":0,"name":"D","sections":["console"]}])",
              R"(,"hidden":{"console":{"tab":3}})"),
       true,
       [](const AppContext& a) {
         // The text both lists the section in tab 0 and calls it hidden. The listing wins: the
         // hidden entry is dropped, and tab 7 stays empty.
         return a.tabSections.at(0).front() == "console" && a.hiddenSections.empty() &&
                a.tabSections.at(7).empty();
       }},
      {"hidden section of a vanished tab",
       layout(R"([{"id":0,"name":"D"}])", R"(,"hidden":{"tplist":{"tab":42,"index":-3},"nosuch":{}})"), true,
       [](const AppContext& a) {
         // The spot keeps tab 42 although no such tab exists, and index -3 is raised to 0. The
         // unknown name is dropped, and the 30 sections that are not hidden go to tab 0.
         return a.hiddenSections.size() == 1 && a.hiddenSections.at("tplist") == HiddenSpot{42, 0} &&
                a.tabSections.at(0).size() == 30;
       }},
      {"tab in no pane docks on its side",
       R"({"version":2,"sides":[[],[{"panels":[0]}]],"tabs":[{"id":0,"name":"A"},{"id":5,"name":"M"},{"id":9,"name":"U"}]})",
       true,
       [](const AppContext& a) {
         // Tab 5 joins the pane on the right, while tab 9 gets a new pane on the empty left side.
         // The next id is one above the highest in use, 10 here; with low ids only, it stays at 8,
         // clear of the built-in 0 to 7.
         return a.dockSides[0] == std::vector<DockPane>{{{9}, 0, 1.0}} &&
                a.dockSides[1] == std::vector<DockPane>{{{0, 5}, 0, 1.0}} && a.nextTabId == 10;
       }},
      {"open states", layout(sevenTabs + "]", R"(,"open":{"layers":false,"tplist":3,"nosuch":true})"), true,
       [](const AppContext& a) {
         // The unknown name is dropped, and 3, which is no boolean, comes out as open.
         return a.sectionOpen.size() == 2 && !a.sectionOpen.at("layers") && a.sectionOpen.at("tplist");
       }},
  };
  for (const Case& c : cases) {
    AppContext app;
    bool used = false;
    // used starts as false, so a call that throws is reported here with the name of its case and
    // the table carries on.
    EXPECT_NO_THROW(used = loadDockLayout(app, c.text)) << c.what;
    EXPECT_EQ(used, c.used) << c.what;
    EXPECT_TRUE(c.check(app)) << c.what;
  }
}

TEST(Dock, ResetEmptiesOpenStatesAndScrolls) {
  AppContext app;
  app.ui = std::make_shared<UiContext>();
  auto scroll = std::make_shared<ScrollState>();
  scroll->offset = 120;
  scroll->dragging = true;
  // The test keeps its own pointer to this state. Reset has to change the object itself; merely
  // dropping it from the map would leave the offset at 120.
  app.ui->states[42] = scroll;
  app.sectionOpen["layers"] = true;
  app.hiddenSections["tplist"] = {4, 2};
  app.renamingTab = true;
  app.lastShownTab = 3;
  resetDockLayout(app);
  EXPECT_TRUE(app.sectionOpen.empty());
  EXPECT_TRUE(app.hiddenSections.empty());
  EXPECT_EQ(scroll->offset, 0);
  EXPECT_FALSE(scroll->dragging);
  EXPECT_FALSE(app.renamingTab);
  EXPECT_EQ(app.lastShownTab, -1);
  EXPECT_EQ(panelTitle("tplist"), "Toolpath List");
  // An unknown id serves as its own title. The home tab lookup is case-sensitive, so "Console"
  // finds nothing and gives -1.
  EXPECT_EQ(panelTitle("zzz"), "zzz");
  EXPECT_EQ(panelHomeTab("Console"), -1);
}

TEST(Dock, SaveStoresTheLayoutInThePreferences) {
  std::string dir = test::freshDir("dock-save");
  // Set before saving, so that the settings file is written to the test folder and not to the
  // user's own configuration.
  setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
  AppContext app;
  resetDockLayout(app);
  // A changed name tells the stored layout apart from the default one that a refused text would
  // leave behind.
  app.tabNames[0] = "Vectors";
  saveDockLayout(app);
  Json saved = parseJson(testsupport::readFile(dir + "/mirsel/settings.json"));
  AppContext back;
  // The layout is stored as a string inside the settings JSON, so it is taken out as text and
  // parsed a second time by the loader.
  EXPECT_TRUE(loadDockLayout(back, saved["dockLayout"].get<std::string>()));
  EXPECT_EQ(back.tabNames[0], "Vectors");
}

}  // namespace
}  // namespace mirsel
