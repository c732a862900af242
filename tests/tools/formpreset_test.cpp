// The designer's preset sections against a numpy working of their rules, and the tidying every
// drawn section goes through.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "support/testsupport.h"
#include "tools/formpreset.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// Shortest round-trip text; "nan" for a NaN, which Python reads too.
std::string presetNumber(double v) {
  // The shortest text of a double needs at most 24 characters, so 64 cannot run out and the error
  // code goes unchecked. to_chars writes no terminating zero, hence the string is built from the
  // end pointer.
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
  return std::string(buf, end);
}

struct PresetCase {
  std::string name;
  int32_t kind;
  double diameter, second, neck, angle;
};

TEST(FormPresets, SectionsFollowTheirRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Besides ordinary sizes, the list holds kinds outside 0 to 5 (9 and -1), a zero neck, negative
  // lengths, angles of 0 and 80, and NaN for every size. Names must be unique and free of spaces,
  // as they key the answers and are the first field of a space-separated line.
  const std::vector<PresetCase> cases = {
      {"tslot", 0, 20, 6, 8, 14},        {"keyhole", 1, 12, 3, 30, 14},   {"dovetail", 2, 12.7, 12.7, 6.35, 14},
      {"steepDove", 2, 20, 10, 4, 80},   {"flatDove", 2, 20, 10, 4, 0},   {"cove", 3, 16, 16, 6, 14},
      {"coveNoNeck", 3, 16, 10, 0, 14},  {"bullnose", 4, 20, 8, 8, 14},   {"smallBull", 4, 2, 1, 0.5, 14},
      {"roundover", 5, 25.4, 6.35, 0, 14}, {"bigRound", 5, 10, 40, 3, 14}, {"unknown", 9, 10, 4, 2, 14},
      {"negative", -1, 10, 4, 2, 14},    {"tiny", 0, 0.01, -3, -5, 14},   {"nanSizes", 2, nan, nan, nan, nan},
  };
  std::string question;
  for (const PresetCase& c : cases)
    question += c.name + " " + std::to_string(c.kind) + " " + presetNumber(c.diameter) + " " +
                presetNumber(c.second) + " " + presetNumber(c.neck) + " " +
                presetNumber(c.angle) + "\n";
  // One call answers all the cases. For each name the map holds the point count under ".n" and
  // each point under its index, as in "tslot.0.r" and "tslot.0.z".
  const std::map<std::string, double> want =
      testsupport::askOracle(testsupport::dataPath("form_presets.py"), "profile", question, "form_presets");
  for (const PresetCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Vec2> got = formPresetProfile(c.kind, c.diameter, c.second, c.neck, c.angle);
    // Both checks must stop the test: at() throws on an absent key, and a longer result would ask
    // for points the map lacks.
    ASSERT_TRUE(want.count(c.name + ".n"));
    ASSERT_EQ(double(got.size()), want.at(c.name + ".n"));
    for (size_t i = 0; i < got.size(); ++i) {
      const std::string key = c.name + "." + std::to_string(i);
      // EXPECT_NEAR fails on a NaN, so any points returned for nanSizes have to be finite.
      EXPECT_NEAR(got[i].x, want.at(key + ".r"), 1e-9) << i;
      EXPECT_NEAR(got[i].y, want.at(key + ".z"), 1e-9) << i;
    }
  }
}

TEST(FormPresets, NamesByKind) {
  const std::vector<std::string> names = {"T-slot cutter",          "Keyhole cutter",
                                          "Dovetail",               "Undercut cove (barrel)",
                                          "Half-round edge (bullnose)", "Round-over"};
  // Kinds 0 to 5 follow the order of the names; the values just outside either end give an empty
  // string.
  for (int32_t k = 0; k < 6; ++k) EXPECT_EQ(formPresetName(k), names[size_t(k)]);
  EXPECT_EQ(formPresetName(6), "");
  EXPECT_EQ(formPresetName(-1), "");
}

TEST(FormPresets, TidyingReversesAnUpsideDownSectionAndDropsRepeats) {
  // Drawn from the top down, with a point repeated within a micrometre and one left of the axis.
  const std::vector<Vec2> drawn = {{4, 15}, {5, 12}, {5, 12.0000005}, {-1, 3}, {0, 2}};
  // Reversed, the section starts at {0, 2}, and lowering it all by 2 puts the tip at height 0.
  // {-1, 3} is moved onto the axis as {0, 1}. Of the near-equal pair {5, 12} is the one kept:
  // 12.0000005 would end up 5e-7 too high, far outside the 1e-12 tolerance below.
  const std::vector<Vec2> got = normalizeFormProfile(drawn);
  const std::vector<Vec2> want = {{0, 0}, {0, 1}, {5, 10}, {4, 13}};
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-12) << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-12) << i;
  }
}

}  // namespace
}  // namespace mirsel
