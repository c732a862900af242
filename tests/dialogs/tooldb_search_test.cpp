// The Advanced Search page over scripted frames: range texts read in the chosen units, tool types
// and the angle range, the search words, unreadable texts and Clear; and the reading of one range
// text as a table.
#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/tooldbpages.h"
#include "tooldb_fixture.h"

namespace mirsel::tooldbtest {
namespace {

class ToolDbSearchPage : public ToolDbFixture {
 protected:
  Tool add(const std::string& name, ToolKind kind, double diameter, double angle = 0, bool inch = false) {
    Tool t = newTool(name, kind, diameter);
    t->id = int32_t(app.tools.size()) + 1;
    t->includedAngle = angle;
    t->inchUnits = inch;
    app.tools.push_back(t);
    return t;
  }
  void openSearch() {
    open();
    click("Advanced search");
    ASSERT_TRUE(db().advancedOpen);
  }
  // Scrolls the page to its end, where its buttons are.
  void scrollPageDown() {
    const Rect r = at("Tool types");
    draw({uitest::moveTo(r.x + 20, r.y + 100)});
    for (int i = 0; i < 4; ++i) draw({uitest::wheel(-10)});
    draw();
    ASSERT_LT(at("Done").y + at("Done").h, at("Close").y) << "the page's buttons stay hidden";
  }
  // The tool names the tree shows this frame.
  std::vector<std::string> treeNames() {
    std::vector<std::string> out;
    for (const Tool& t : app.tools)
      if (has(t->name)) out.push_back(t->name);
    return out;
  }
};

TEST_F(ToolDbSearchPage, RangesTypesAndUnitsNarrowTheTree) {
  struct Case {
    std::string what;
    bool inches;
    std::vector<ToolKind> ticked;
    int range;
    std::u32string from, to;
    std::vector<std::string> kept;
    std::string count;
  };
  const std::vector<Case> cases = {
      {"inches: a quarter inch keeps 6.35 mm", true, {}, 0, U"0.25", U"0.25", {"Quarter"}, "1 tool matches."},
      {"mm with an inch mark reads the same", false, {}, 0, U"1/4\"", U"1/4\"", {"Quarter"}, "1 tool matches."},
      {"a typed unit wins over the inches choice", true, {}, 0, U"6.35mm", U"", {"Quarter", "V90", "V120"},
       "3 tools match."},
      {"V-bits of 60 to 90 degrees", false, {ToolKind::vBit}, 4, U"60", U"90", {"V60", "V90"}, "2 tools match."},
      {"an end mill has no angle", false, {ToolKind::endMill}, 4, U"0", U"180", {}, "0 tools match."},
  };
  add("Quarter", ToolKind::endMill, 6.35);
  add("Six", ToolKind::endMill, 6);
  add("V30", ToolKind::vBit, 3, 30);
  add("V60", ToolKind::vBit, 3, 60);
  add("V90", ToolKind::vBit, 12.7, 90);
  add("V120", ToolKind::vBit, 20, 120);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearAdvancedSearch(app);
    db().advancedOpen = false;
    openSearch();
    db().rangeInches = c.inches;
    for (ToolKind kind : c.ticked) click(toolKindName(kind));
    EXPECT_EQ(has("None ticked: every type."), c.ticked.empty());
    typeInto("tdbrlo" + std::to_string(c.range), c.from);
    if (!c.to.empty()) typeInto("tdbrhi" + std::to_string(c.range), c.to);
    draw();
    EXPECT_EQ(treeNames(), c.kept);
    EXPECT_TRUE(has(c.count)) << c.count;
    EXPECT_TRUE(has("Advanced search on"));
    EXPECT_FALSE(has("Not a number: diameter."));
  }
  // Clear empties the criteria and the texts; every tool shows again.
  scrollPageDown();
  click("Clear");
  draw();
  EXPECT_FALSE(filterHasCriteria(db().query));
  EXPECT_TRUE(db().rangeTexts[4][0].empty());
  EXPECT_EQ(treeNames().size(), app.tools.size());
  EXPECT_TRUE(has("6 tools match."));
  // Done closes the page and keeps the criteria.
  db().query.kinds = toolKindBit(ToolKind::vBit);
  click("Done");
  EXPECT_FALSE(db().advancedOpen);
  EXPECT_TRUE(has("Advanced search on"));
}

TEST_F(ToolDbSearchPage, WordsAndUnreadableTexts) {
  add("Zed", ToolKind::ballNose, 6);
  add("Zed inch", ToolKind::ballNose, 6, 0, true);
  add("Plain", ToolKind::endMill, 6);
  add("Round 3", ToolKind::ballNose, 3);
  openSearch();
  db().search = "6mm ball";
  draw();
  EXPECT_EQ(treeNames(), (std::vector<std::string>{"Zed", "Zed inch"}));
  // The units choice narrows to tools kept in millimetres.
  db().query.units = 1;
  draw();
  EXPECT_EQ(treeNames(), (std::vector<std::string>{"Zed"}));
  EXPECT_TRUE(has("1 tool matches."));
  db().query.units = 0;
  db().search.clear();
  typeInto("tdbrlo1", U"abc");
  draw();
  EXPECT_TRUE(has("Not a number: flute length.")) << db().rangeTexts[1][0];
  EXPECT_FALSE(db().query.ranges[1].minOn);
  EXPECT_TRUE(has("4 tools match."));
  typeInto("tdbrhi5", U"x");
  draw();
  EXPECT_TRUE(has("Not a number: flute length, number of flutes."));
  // Emptied, the text no longer counts as unreadable.
  typeInto("tdbrlo1", U"");
  typeInto("tdbrhi5", U"");
  draw();
  EXPECT_TRUE(unreadableRanges(app).empty());
  // Overall length from 0 drops the tools whose overall length is not known.
  app.tools[2]->overallLength = 50;
  typeInto("tdbrlo3", U"0");
  draw();
  EXPECT_EQ(treeNames(), (std::vector<std::string>{"Plain"}));
}

TEST(ToolDbRangeText, ReadsNumbersUnitsAndNothing) {
  struct Case {
    std::string text;
    bool inches, length;
    double mm;  // NaN: no bound
  };
  const double none = std::nan("");
  const std::vector<Case> cases = {
      {" 0.25 ", true, true, 6.35},   {"1/4\"", false, true, 6.35}, {"6.35mm", true, true, 6.35},
      {"6.35 mm", false, true, 6.35}, {"60", true, false, 60},     {"2", true, false, 2},
      {"3 * 2", false, true, 6},      {"", false, true, none},      {" \t\v\f\r\n", true, true, none},
      {"abc", false, true, none},     {"1e999", false, false, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const double v = parseRangeValue(c.text, c.inches, c.length);
    if (std::isnan(c.mm)) EXPECT_TRUE(std::isnan(v)) << v;
    else EXPECT_NEAR(v, c.mm, 1e-9);
  }
}

}  // namespace
}  // namespace mirsel::tooldbtest
