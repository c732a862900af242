// After the program's own set-up, every replaceable call of the shell that is still at its neutral
// default must belong to a part that is not in this build (the help and printing): a command connected to nothing cannot ship unseen. Each record's slots are listed here,
// and the list is held to the record's size, so a slot added to a record cannot be left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/seams.h"
#include "setupprogram.h"

namespace mirsel {
namespace {

// Whether two slots hold the same function: the same callable type and, for plain functions, the
// same function. A lambda put in by a part is a type of its own, so it never equals the default.
template <typename Sig>
bool sameSlot(const std::function<Sig>& a, const std::function<Sig>& b) {
  if (!a || !b) return !a && !b;
  if (a.target_type() != b.target_type()) return false;
  if (const auto* pa = a.template target<Sig*>()) return *pa == *b.template target<Sig*>();
  return true;
}

template <typename Record>
struct SlotRow {
  const char* name;
  std::function<bool(const Record&, const Record&)> same;
};

#define MIRSEL_SLOT(Record, member) \
  SlotRow<Record> { #member, [](const Record& a, const Record& b) { return sameSlot(a.member, b.member); } }

const std::vector<SlotRow<seams::Print>> kPrint = {
    MIRSEL_SLOT(seams::Print, quoteState),
    MIRSEL_SLOT(seams::Print, quoteWindow),
};

#undef MIRSEL_SLOT

// Every slot of a record is a std::function of one size; a record larger than its rows has a slot
// this test does not know.
template <typename Record>
size_t slotCount() {
  return sizeof(Record) / sizeof(std::function<void()>);
}

// The slots of a record that the set-up left at their defaults, as "part.slot".
template <typename Record>
void addDefaults(std::vector<std::string>& out, const char* part, const Record& now,
                 const std::vector<SlotRow<Record>>& rows) {
  const Record neutral{};
  for (const SlotRow<Record>& row : rows)
    if (row.same(now, neutral)) out.push_back(std::string(part) + "." + row.name);
}

template <typename Record>
std::vector<std::string> allOf(const char* part, const std::vector<SlotRow<Record>>& rows) {
  std::vector<std::string> out;
  for (const SlotRow<Record>& row : rows) out.push_back(std::string(part) + "." + row.name);
  return out;
}

class SeamDefaults : public apptest::SetUpProgramTest {
 protected:
  SeamDefaults() : SetUpProgramTest("seamdefaults") {}
};

TEST_F(SeamDefaults, EveryRowListsASlotOfItsRecord) {
  EXPECT_EQ(slotCount<seams::Print>(), kPrint.size());
  // The comparison tells a replaced slot from a default one.
  seams::Print replaced;
  replaced.quoteWindow = [](AppContext&) {};
  std::vector<std::string> left;
  addDefaults(left, "print", replaced, kPrint);
  EXPECT_EQ(left, std::vector<std::string>{"print.quoteState"});
}

// After the real set-up, what is still neutral is exactly the slots of the parts not built yet.
TEST_F(SeamDefaults, AfterTheSetUpOnlyThePartsNotBuiltAreLeftAtTheirDefaults) {
  AppContextRef app = startProgram();
  ASSERT_TRUE(app);
  std::vector<std::string> left;
  addDefaults(left, "print", seams::print(), kPrint);
  EXPECT_EQ(left, allOf("print", kPrint));
}

}  // namespace
}  // namespace mirsel
