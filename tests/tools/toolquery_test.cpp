/*
 * Checks how a tool library is searched and laid out as folders: path handling first, then number
 * and search texts, filters, the folder list, the tree rows and last a kept search index. The
 * later tests rest on the earlier rules, since a tree row appears when its tool passes the text or
 * filter match and its folder path sorts into place. Each test builds its own tools, so the tests
 * can run in any order. The tree and index tests turn rows into plain text with one shared helper,
 * and the index test takes the rows computed from scratch as its reference.
 */
#include "tools/toolquery.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/cutter.h"

namespace mirsel {
namespace {

// Stands for a range bound left open, and in the fraction table for a width that must give an
// empty text.
constexpr double kNanToolquery = std::numeric_limits<double>::quiet_NaN();

TEST(ToolQuery, FolderPaths) {
  struct Norm {
    const char* in;
    const char* out;
  };
  // Empty levels vanish, a line break counts as a blank, and blanks beside a slash go. The
  // division sign in the last row is not the ASCII slash, so it stays inside its level's name and
  // does not split it.
  const Norm norms[] = {
      {" Cutters//V-Bits/", "Cutters/V-Bits"},      {"   ", ""}, {"a\nb / c\r", "a b/c"}, {"/x/", "x"},
      {"Router Bits/1∕2 in", "Router Bits/1∕2 in"},
  };
  for (const Norm& n : norms) EXPECT_EQ(normaliseFolder(n.in), n.out) << n.in;

  struct Move {
    const char *path, *from, *to, *out;
  };
  // A prefix matches whole levels only, so "Cut" leaves "Cutters/V-Bits" alone. Moving to an empty
  // target drops the level, which leaves "V-Bits" with no leading slash.
  const Move moves[] = {
      {"Cutters/V-Bits", "Cutters", "Bits", "Bits/V-Bits"},
      {"Cutters/V-Bits", "Cut", "Bits", "Cutters/V-Bits"},
      {"Cutters", "Cutters", "Bits/Old", "Bits/Old"},
      {"Cutters/V-Bits", "Cutters", "", "V-Bits"},
  };
  for (const Move& m : moves) EXPECT_EQ(moveFolderPrefix(m.path, m.from, m.to), m.out) << m.path;

  EXPECT_TRUE(folderContains("a/b", "a"));
  EXPECT_TRUE(folderContains("a", "a"));
  EXPECT_FALSE(folderContains("ab", "a"));
  // The empty path means "in no folder" and is not a root that holds the others. That is why the
  // count for "" below is 1, the one loose tool, while "a" counts 2 with the tool in "a/b".
  EXPECT_FALSE(folderContains("a", ""));
  EXPECT_TRUE(folderContains("", ""));
  EXPECT_EQ(joinFolder("", "b"), "b");
  EXPECT_EQ(joinFolder("a", ""), "a");
  EXPECT_EQ(joinFolder("a", "b"), "a/b");
  EXPECT_EQ(folderLeaf("a/b/c"), "c");
  EXPECT_EQ(folderLeaf("c"), "c");
  EXPECT_EQ(folderParent("a/b/c"), "a/b");
  EXPECT_EQ(folderParent("c"), "");

  std::vector<Tool> tools = {newTool("1", ToolKind::endMill, 1), newTool("2", ToolKind::endMill, 1),
                             newTool("3", ToolKind::endMill, 1)};
  tools[0]->folder = "a";
  tools[1]->folder = "a/b";
  EXPECT_EQ(countToolsInFolder(tools, "a"), 2);
  EXPECT_EQ(countToolsInFolder(tools, ""), 1);
}

TEST(ToolQuery, NumberTexts) {
  struct Frac {
    double mm;
    const char* text;
  };
  // The match allows a small error: 3.1755 is 0.0005 mm off 1/8 inch and still gets its text,
  // while 3.177 is 0.002 mm off and gets none. 0.396875 is 25.4 / 64. Zero, negative, huge and NaN
  // widths must give an empty text.
  const Frac fracs[] = {
      {3.175, "1/8\""}, {31.75, "1-1/4\""}, {25.4, "1\""},        {12.7, "1/2\""}, {6, ""},
      {0, ""},          {-3.175, ""},       {0.396875, "1/64\""}, {kNanToolquery, ""},      {1e300, ""},
      {50.8, "2\""},    {3.1755, "1/8\""},  {3.177, ""},
  };
  for (const Frac& f : fracs) EXPECT_EQ(inchFractionText(f.mm), f.text) << f.mm;
  EXPECT_EQ(searchDecimal(6), "6.0");
  EXPECT_EQ(searchDecimal(3.175), "3.175");
  EXPECT_EQ(searchDecimal(12.7), "12.7");
  EXPECT_EQ(searchDecimal(0.25), "0.25");
  // Rounding to three decimals leaves 0.000, and one decimal is kept when trailing zeros are cut.
  EXPECT_EQ(searchDecimal(0.0004), "0.0");
}

TEST(ToolQuery, SearchAndNames) {
  Tool ball = newTool("Ball Nose 3.175mm (1/8\")", ToolKind::ballNose, 3.175);
  ball->folder = "Router/Finishing";
  ball->toolNumber = 4;
  ball->notes = "Two flute, Carbide";
  Tool end6 = newTool("Flat", ToolKind::endMill, 6);
  end6->toolNumber = 0;
  Tool named6 = newTool("End mill 6mm", ToolKind::endMill, 6.35);
  struct Case {
    const char* query;
    bool ball, end6, named6;
  };
  // Words may stand in any order and case, and each must be found. "6.0mm" finds only the tool
  // that measures 6, while "6mm" also finds the 6.35 mm tool through its name. That tool answers
  // to 1/4" and 0.25in as well, since 6.35 / 25.4 = 0.25.
  const Case cases[] = {
      {"1/8 ball", true, false, false},
      {"6.0mm", false, true, false},
      {"6mm", false, true, true},
      {"  ", true, true, true},
      {"", true, true, true},
      {"FINISHING\tcarbide", true, false, false},
      {"t4", true, false, false},
      {"t1", false, false, true},
      {"metric end", false, true, true},
      {"1/4\"", false, false, true},
      {"0.25in", false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(toolMatchesText(*ball, c.query), c.ball);
    EXPECT_EQ(toolMatchesText(*end6, c.query), c.end6);
    EXPECT_EQ(toolMatchesText(*named6, c.query), c.named6);
  }
  // Empty parts keep their separating blank: the missing folder leaves two blanks after "flat",
  // and more empty parts leave the two at the end. Tool number 0 adds no "t0", and 6 / 25.4 gives
  // 0.236.
  EXPECT_EQ(toolSearchText(*end6), "flat  end mill metric 6.0mm 6mm 0.236in  ");

  Tool v = newTool("V", ToolKind::vBit, 12);
  v->includedAngle = 60;
  EXPECT_EQ(toolDisplayName(*v), "V (60.0°)");
  Tool laser = newTool("Beam", ToolKind::laser, 0.1);
  laser->power = 35.5;
  EXPECT_EQ(toolDisplayName(*laser), "Beam (36%)");
  Tool tslot = newTool("T", ToolKind::formTool, 20);
  // Points run as radius and height. Here the radius falls from 10 back to 4 at height 5, so the
  // cutter overhangs; the next profile only widens, 0 to 5 to 10, and gets no suffix.
  setFormProfile(*tslot, {{0, 0}, {10, 0}, {10, 5}, {4, 5}});
  tslot->shankDiameter = 8;
  EXPECT_EQ(toolDisplayName(*tslot), "T (undercut)");
  Tool round = newTool("R", ToolKind::formTool, 20);
  setFormProfile(*round, {{0, 0}, {5, 0}, {10, 5}});
  EXPECT_EQ(toolDisplayName(*round), "R");
  EXPECT_EQ(toolDisplayName(*ball), ball->name);
}

TEST(ToolQuery, Filters) {
  ToolFilter blank;
  blank.text = " \t ";
  EXPECT_FALSE(filterActive(blank));
  EXPECT_FALSE(filterHasCriteria(blank));

  EXPECT_EQ(filterFieldLabel(2), "Shank diameter");
  EXPECT_EQ(filterFieldLabel(7), "");
  EXPECT_TRUE(isLengthField(3));
  EXPECT_FALSE(isLengthField(4));
  // A NaN bound is switched off and stored as 0, so no NaN is left in the range to upset
  // comparisons.
  FilterRange r = makeRange(kNanToolquery, 5);
  EXPECT_FALSE(r.minOn);
  EXPECT_EQ(r.min, 0);
  EXPECT_TRUE(r.maxOn);
  EXPECT_TRUE(rangeOn(r));
  EXPECT_FALSE(rangeOn(makeRange(kNanToolquery, kNanToolquery)));

  std::vector<Tool> all;
  for (int k = 0; k < kToolKindCount; ++k) all.push_back(newTool("t", toToolKind(k), 6));
  auto kept = [&](const ToolFilter& f) {
    std::vector<ToolKind> out;
    for (const Tool& t : all)
      if (toolMatchesFilter(*t, f)) out.push_back(t->kind);
    return out;
  };
  ToolFilter flute;
  // A range this wide turns down no ordinary value, so what drops out are the kinds for which the
  // field does not apply or is not known.
  flute.ranges[1] = makeRange(0, 1000);
  EXPECT_EQ(kept(flute), (std::vector<ToolKind>{ToolKind::endMill, ToolKind::ballNose, ToolKind::vBit, ToolKind::taperedBallNose,
                                                ToolKind::engraving, ToolKind::radiusedEndMill, ToolKind::drill,
                                                ToolKind::threadMill, ToolKind::formTool}));
  ToolFilter angle;
  angle.ranges[4] = makeRange(0, 1000);
  EXPECT_EQ(kept(angle), (std::vector<ToolKind>{ToolKind::vBit, ToolKind::taperedBallNose, ToolKind::engraving, ToolKind::drill, ToolKind::threadMill}));
  ToolFilter kinds;
  kinds.kinds = toolKindBit(ToolKind::ballNose) | toolKindBit(ToolKind::laser);
  EXPECT_EQ(kept(kinds), (std::vector<ToolKind>{ToolKind::ballNose, ToolKind::laser}));
  ToolFilter overall;
  // An unknown length fails a range even when only the upper bound is on; it must not pass as a 0
  // that is below 100.
  overall.ranges[3] = makeRange(kNanToolquery, 100);
  EXPECT_TRUE(kept(overall).empty());  // no overall length known

  Tool inch = newTool("i", ToolKind::endMill, 6.35);
  inch->inchUnits = true;
  Tool mm = newTool("m", ToolKind::endMill, 6);
  // The values are not a bit mask: 0 lets both units through, 2 keeps inch tools, and 3 acts like
  // 1 and keeps metric ones.
  for (uint8_t units : {0, 1, 2, 3}) {
    ToolFilter u;
    u.units = units;
    EXPECT_EQ(toolMatchesFilter(*inch, u), units == 0 || units == 2) << int(units);
    EXPECT_EQ(toolMatchesFilter(*mm, u), units != 2) << int(units);
  }

  ToolFilter dia;
  // Equal bounds still need some slack: 0.0005 mm over passes, 0.002 mm either way does not.
  dia.ranges[0] = makeRange(6, 6);
  EXPECT_TRUE(toolMatchesFilter(*newTool("a", ToolKind::endMill, 6.0005), dia));
  EXPECT_FALSE(toolMatchesFilter(*newTool("b", ToolKind::endMill, 6.002), dia));
  EXPECT_FALSE(toolMatchesFilter(*newTool("c", ToolKind::endMill, 5.998), dia));
  ToolFilter shank;
  shank.ranges[2] = makeRange(8, 8);
  Tool s = newTool("s", ToolKind::endMill, 6);
  EXPECT_FALSE(toolMatchesFilter(*s, shank));  // the shank counts as the cutter's width when unknown
  s->shankDiameter = 8;
  EXPECT_TRUE(toolMatchesFilter(*s, shank));
  ToolFilter flutes;
  flutes.ranges[5] = makeRange(3, kNanToolquery);
  EXPECT_FALSE(toolMatchesFilter(*s, flutes));
}

TEST(ToolQuery, FolderListOrder) {
  std::vector<Tool> tools = {newTool("1", ToolKind::endMill, 1), newTool("2", ToolKind::endMill, 1),
                             newTool("3", ToolKind::endMill, 1)};
  tools[0]->folder = "a/b";
  tools[1]->folder = "A";
  // Normalises to "a/b", so it adds no second entry. The parent "a" is listed although no tool
  // sits in it, and "A" stays a folder of its own because case only matters as a tie-break in the
  // order.
  tools[2]->folder = " a / b ";
  EXPECT_EQ(folderList(tools, {}), (std::vector<std::string>{"a", "A", "a/b"}));
  EXPECT_EQ(folderList(tools, {"Zed/x", "b", "b"}),
            (std::vector<std::string>{"a", "A", "a/b", "b", "Zed", "Zed/x"}));
  EXPECT_TRUE(compareFolderPaths("a", "a/b"));
  EXPECT_FALSE(compareFolderPaths("a/b", "a"));
  // Compared as plain text the blank would sort before the slash and turn this round.
  EXPECT_TRUE(compareFolderPaths("A/z", "a b"));  // levels compare first, then the level count
}

// The index means two things: for a folder row the number of tools shown in it and below, for a
// tool row its place in the tools vector. A loose tool has an empty path, hence the two blanks in
// "tool  0".
std::string rowsText(const std::vector<ToolTreeRow>& rows) {
  std::string s;
  for (const ToolTreeRow& r : rows)
    s += std::string(size_t(r.depth) * 2, ' ') + (r.isTool ? "tool " : "dir ") + r.path + " " +
         std::to_string(r.index) + "\n";
  return s;
}

TEST(ToolQuery, TreeRows) {
  std::vector<Tool> tools = {newTool("top", ToolKind::endMill, 3), newTool("vee", ToolKind::vBit, 12),
                             newTool("ball", ToolKind::ballNose, 6), newTool("deep", ToolKind::vBit, 6)};
  tools[1]->folder = "Bits";
  tools[2]->folder = "Bits/Round";
  tools[3]->folder = "Bits/Round/Deep";
  std::vector<std::string> extra = {"Empty"};
  EXPECT_EQ(rowsText(textTreeRows(tools, extra, "", {})),
            "dir Bits 3\n"
            "  dir Bits/Round 2\n"
            "    dir Bits/Round/Deep 1\n"
            "      tool Bits/Round/Deep 3\n"
            "    tool Bits/Round 2\n"
            "  tool Bits 1\n"
            "dir Empty 0\n"
            "tool  0\n");
  // Collapsed folders stay shut in normal view, and with only blanks typed.
  EXPECT_EQ(rowsText(textTreeRows(tools, extra, "  ", {"Bits/Round"})),
            "dir Bits 3\n"
            "  dir Bits/Round 2\n"
            "  tool Bits 1\n"
            "dir Empty 0\n"
            "tool  0\n");
  // While searching, folders without a match disappear and the normal collapsed list does not apply.
  ToolFilter vbits;
  vbits.kinds = toolKindBit(ToolKind::vBit);
  // Only tools 1 and 3 are V-bits. "Bits/Round" holds no match itself but stays as the way to
  // "Deep", and the counts cover matches only.
  EXPECT_EQ(rowsText(toolTreeRows(tools, extra, vbits, {"Bits/Round"}, {})),
            "dir Bits 2\n"
            "  dir Bits/Round 1\n"
            "    dir Bits/Round/Deep 1\n"
            "      tool Bits/Round/Deep 3\n"
            "  tool Bits 1\n");
  // The last argument is the collapsed list used while searching. Shutting "Bits/Round" hides the
  // rows below it, yet its count still says 1.
  EXPECT_EQ(rowsText(toolTreeRows(tools, extra, vbits, {}, {"Bits/Round"})),
            "dir Bits 2\n"
            "  dir Bits/Round 1\n"
            "  tool Bits 1\n");
}

// The kept index answers as the library does now, whatever was changed in it and through which
// holder of a tool; an unchanged library keeps it (and its revision) as it was.
TEST(ToolQuery, SearchIndexFollowsEveryChangeOfTheLibrary) {
  std::vector<Tool> tools = {newTool("Flat 6", ToolKind::endMill, 6), newTool("Vee", ToolKind::vBit, 12),
                             newTool("Ball 3", ToolKind::ballNose, 3)};
  tools[1]->folder = "Bits";
  tools[2]->folder = "Bits/Round";
  std::vector<std::string> extra = {"Empty"};
  ToolSearchIndex index;
  // Chosen so that changes show up in the answers: "t7" for the tool number, "inches" for the
  // units, "1/4" for the 6.35 mm width, and the empty query for the whole tree and its order.
  const std::vector<std::string> queries = {"", "6", "bits", "t7", "ball 3mm", "inches", "kept", "1/4", "round"};
  auto agrees = [&] {
    for (const std::string& q : queries)
      EXPECT_EQ(rowsText(indexedTextTreeRows(index, tools, q)), rowsText(textTreeRows(tools, extra, q, {}))) << q;
  };
  EXPECT_TRUE(refreshToolSearchIndex(index, tools, extra));
  agrees();
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  // The changes pile up, so their order matters: once the first tool is erased, tools[0] means the
  // former second one in the cases after it.
  const std::vector<Case> cases = {
      {"renamed in place", [&] { tools[0]->name = "Kept 6"; }},
      {"moved to another folder", [&] { tools[0]->folder = "Bits/Round"; }},
      {"notes written", [&] { tools[2]->notes = "keep for oak"; }},
      {"another diameter", [&] { tools[2]->diameter = 6.35; }},
      {"another kind", [&] { tools[1]->kind = ToolKind::ballNose; }},
      {"inch units", [&] { tools[1]->inchUnits = true; }},
      {"a tool number", [&] { tools[0]->toolNumber = 7; }},
      {"a tool added", [&] { tools.push_back(newTool("Round 8", ToolKind::ballNose, 8)); }},
      {"a tool removed", [&] { tools.erase(tools.begin()); }},
      {"a tool replaced by a copy renamed", [&] {
         // Puts a different object in the same slot, while the number of tools stays the same.
         tools[0] = cloneTool(*tools[0]);
         tools[0]->name = "Round copy";
       }},
      {"the order changed", [&] { std::swap(tools[0], tools[1]); }},
      {"an empty folder added", [&] { extra.push_back("Round/Empty"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const uint64_t before = index.revision;
    c.change();
    EXPECT_TRUE(refreshToolSearchIndex(index, tools, extra));
    EXPECT_GT(index.revision, before);
    agrees();
    EXPECT_FALSE(refreshToolSearchIndex(index, tools, extra));
  }
  // A diameter that is no number is the same on every look.
  tools[0]->diameter = std::nan("");
  EXPECT_TRUE(refreshToolSearchIndex(index, tools, extra));
  // NaN is unequal to itself, so a plain comparison of diameters would report a change on every
  // refresh and raise the revision without end.
  const uint64_t settled = index.revision;
  EXPECT_FALSE(refreshToolSearchIndex(index, tools, extra));
  EXPECT_EQ(index.revision, settled);
}

}  // namespace
}  // namespace mirsel
