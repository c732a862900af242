/*
 * Checks how settings items get their identity, their change times and their place in a merge. A
 * uid is derived from an item's section and text, or drawn fresh when that value is already taken.
 * The merge tests then rely on those uids, with names as the fallback, to pair local items with
 * incoming ones. The last test covers the section names and the settings keys each section picks
 * out. Change stamping compares against remembered texts that outlive a single call, so that test
 * clears them first.
 */
#include <gtest/gtest.h>

#include <memory>

#include "base/jsontree.h"
#include "state/settingsfile.h"
#include "testutil.h"

namespace mirsel {
namespace {

TEST(ItemUid, MatchesHashlib) {
  // An independent SHA-256 pins the derivation: the prefix, section and text joined by bars, cut
  // to the first 32 hex digits. A change here would give existing items different derived uids.
  // The empty end argument keeps a newline out of the compared text.
  std::string expected = test::run(
      {"/usr/bin/python3", "-c",
       "import hashlib; "
       "print(hashlib.sha256(b\"mirsel-item|tool|End Mill 6mm|End Mill|6\").hexdigest()[:32], end=\"\")"});
  ASSERT_EQ(expected.size(), 32u);
  EXPECT_EQ(itemUid("tool", "End Mill 6mm|End Mill|6"), expected);
  EXPECT_NE(newItemUid(), newItemUid());
  EXPECT_EQ(newItemUid().size(), 32u);
}

struct Named {
  std::string uid;
  std::string name;
};

TEST(ItemUid, AssignTable) {
  std::vector<Named> items = {{"", "a"}, {"", "a"}, {"keep", "b"}, {"keep", "c"}, {"", "d"}, {"", "e"}};
  // A derived uid that an earlier item already holds is drawn fresh too.
  items[5].uid = "";
  // Inserting in front shifts every index by one, so the item named e is now at 6 and finds its
  // derived uid already held by item 0.
  items.insert(items.begin(), Named{itemUid("tool", "e"), "x"});
  assignItemUids(items, "tool", [](const Named& n) { return n.name; });
  EXPECT_EQ(items[0].uid, itemUid("tool", "e"));
  EXPECT_EQ(items[1].uid, itemUid("tool", "a"));
  EXPECT_NE(items[2].uid, itemUid("tool", "a"));
  EXPECT_EQ(items[2].uid.size(), 32u);
  EXPECT_EQ(items[3].uid, "keep");
  EXPECT_NE(items[4].uid, "keep");
  EXPECT_EQ(items[5].uid, itemUid("tool", "d"));
  EXPECT_NE(items[6].uid, itemUid("tool", "e"));
  // A second pass must leave every uid alone, including the freshly drawn ones, which could not be
  // derived again.
  auto before = items;
  assignItemUids(items, "tool", [](const Named& n) { return n.name; });
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i].uid, before[i].uid);
  // Shared pointers are reached through the pointer.
  std::vector<std::shared_ptr<Named>> shared = {std::make_shared<Named>(Named{"", "q"})};
  assignItemUids(shared, "material", [](const std::shared_ptr<Named>& n) { return n->name; });
  EXPECT_EQ(shared[0]->uid, itemUid("material", "q"));
}

TEST(ItemStamp, OnlyChangedTextsAreStamped) {
  forgetItems();
  double t = 0;
  stampItem("tool", "u1", "text", t, 10);  // never remembered: stamped
  EXPECT_EQ(t, 10);
  stampItem("tool", "u1", "text", t, 20);
  EXPECT_EQ(t, 10);
  // Remembering records the text without touching a time, so the same text at 30 leaves 5 in place
  // and only the new text at 40 stamps.
  rememberItem("tool", "u2", "one");
  double t2 = 5;
  stampItem("tool", "u2", "one", t2, 30);
  EXPECT_EQ(t2, 5);
  stampItem("tool", "u2", "two", t2, 40);
  EXPECT_EQ(t2, 40);
  stampItem("material", "u2", "two", t2, 50);  // another section is another key
  EXPECT_EQ(t2, 50);
}

TEST(MergePlan, Table) {
  using V = std::vector<MergeItem>;
  struct Case {
    const char* what;
    V here, incoming;
    bool replace;
    // Each action holds the kind, the index in here and the index in incoming, with -1 for a side
    // that has no item. Actions follow the incoming order, and removals come after them.
    std::vector<MergeAction> plan;
  };
  // Comparisons with NaN are false, so such an incoming time never counts as newer.
  const double nan = std::nan("");
  const Case cases[] = {
      {"uid pairs despite other name",
       V{{"u1", "A", 1, "x"}},
       V{{"u1", "B", 2, "y"}},
       false,
       {{MergeKind::mkUpdate, 0, 0}}},
      {"same text", V{{"u1", "A", 5, "x"}}, V{{"u9", "A", 1, "x"}}, false, {{MergeKind::mkSame, 0, 0}}},
      {"older incoming kept",
       V{{"u1", "A", 5, "x"}},
       V{{"u1", "A", 4, "y"}},
       false,
       {{MergeKind::mkKeep, 0, 0}}},
      {"equal times keep",
       V{{"u1", "A", 5, "x"}},
       V{{"u1", "A", 5, "y"}},
       false,
       {{MergeKind::mkKeep, 0, 0}}},
      {"equal times replace",
       V{{"u1", "A", 5, "x"}},
       V{{"u1", "A", 5, "y"}},
       true,
       {{MergeKind::mkUpdate, 0, 0}}},
      {"nan time keeps",
       V{{"u1", "A", 5, "x"}},
       V{{"u1", "A", nan, "y"}},
       false,
       {{MergeKind::mkKeep, 0, 0}}},
      {"duplicate uid pairs by name",
       V{{"u1", "A", 0, "x"}, {"u2", "B", 0, "z"}},
       V{{"u1", "A", 1, "x"}, {"u1", "B", 1, "z"}},
       false,
       {{MergeKind::mkSame, 0, 0}, {MergeKind::mkSame, 1, 1}}},
      {"duplicate uid without name partner added",
       V{{"u1", "A", 0, "x"}},
       V{{"u1", "A", 1, "x"}, {"u1", "C", 1, "q"}},
       false,
       {{MergeKind::mkSame, 0, 0}, {MergeKind::mkAdd, -1, 1}}},
      {"name pairs first free",
       V{{"", "A", 0, "1"}, {"", "A", 0, "2"}},
       V{{"", "A", 9, "2"}, {"", "A", 9, "3"}},
       false,
       {{MergeKind::mkUpdate, 0, 0}, {MergeKind::mkUpdate, 1, 1}}},
      {"empty name never pairs",
       V{{"", "", 0, "1"}},
       V{{"", "", 0, "1"}},
       false,
       {{MergeKind::mkAdd, -1, 0}}},
      {"remove only in replace",
       V{{"u1", "A", 0, "1"}, {"u2", "B", 0, "2"}},
       V{{"u2", "B", 0, "2"}},
       true,
       {{MergeKind::mkSame, 1, 0}, {MergeKind::mkRemove, 0, -1}}},
      {"no remove in add mode",
       V{{"u1", "A", 0, "1"}, {"u2", "B", 0, "2"}},
       V{{"u2", "B", 0, "2"}},
       false,
       {{MergeKind::mkSame, 1, 0}}},
  };
  // In "name pairs first free", the first incoming A takes local 0 although its text equals local
  // 1, so both pairs become updates.
  for (const Case& c : cases) EXPECT_EQ(planMerge(c.here, c.incoming, c.replace), c.plan) << c.what;
}

TEST(MergePlan, Summary) {
  std::vector<MergeAction> plan = {{MergeKind::mkAdd, -1, 0}, {MergeKind::mkAdd, -1, 1}, {MergeKind::mkKeep, 0, 2}};
  // The counts run added, updated, kept, same, removed, while the summary text puts removed before
  // kept.
  EXPECT_EQ(mergeCounts(plan), (MergeCounts{2, 0, 1, 0, 0}));
  EXPECT_EQ(mergeSummary(mergeCounts(plan)), "2 added, 1 kept (newer here)");
  EXPECT_EQ(mergeSummary({0, 1, 2, 0, 3}), "1 updated, 3 removed, 2 kept (newer here)");
  // Items that are all the same still give a message; only all-zero counts give empty text.
  EXPECT_EQ(mergeSummary({0, 0, 0, 4, 0}), "no changes");
  EXPECT_EQ(mergeSummary({}), "");
}

TEST(Sections, NamesAndKeys) {
  SettingsSectionKind k{};
  EXPECT_TRUE(sectionFromName("machines", k));
  EXPECT_EQ(k, ssMachines);
  EXPECT_FALSE(sectionFromName("Machines", k));
  EXPECT_EQ(sectionName(7), "clipart");
  EXPECT_EQ(sectionName(8), "");
  // These sizes pin the key lists, so adding or dropping a key in either section means changing
  // the number here.
  EXPECT_EQ(sectionSettingsKeys(ssPreferences).size(), 37u);
  EXPECT_EQ(sectionSettingsKeys(ssMachines).size(), 23u);
  EXPECT_TRUE(sectionSettingsKeys(ssClipart).empty());
  Json s = parseJson(R"({"toolbar": [], "uiScale": 1.1, "gridSpacing": 3})");
  // gridSpacing is left out because it is not a layout key, and the input order does not carry
  // over.
  EXPECT_EQ(jsonText(sectionSettings(ssLayout, s)), R"({"uiScale":1.1,"toolbar":[]})");
  EXPECT_EQ(jsonText(sectionSettings(ssLayout, Json(3))), "{}");
}

}  // namespace
}  // namespace mirsel
