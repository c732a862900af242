// Widget ids against Debian's FarmHash (util::Fingerprint64) and the mix of the ids with their scope.
#include <farmhash.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/context.h"
#include "base/farmhash.h"

namespace mirsel {
namespace {

TEST(FarmHash, EqualsFingerprint64AtEveryLengthClass) {
  // Every branch of the hash: empty, 1-3, 4-7, 8-16, 17-32, 33-64 and the 64-byte blocks.
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += char((i * 131 + 7) & 255);
  for (size_t n = 0; n <= bytes.size(); ++n) {
    const std::string s = bytes.substr(0, n);
    ASSERT_EQ(farmHash64(s), util::Fingerprint64(s.data(), s.size())) << "length " << n;
  }
}

uint32_t mix(uint32_t seed, const std::string& label) {
  uint32_t x = seed + uint32_t(util::Fingerprint64(label.data(), label.size()));
  x *= 1025;
  x ^= x >> 6;
  x *= 9;
  x ^= x >> 11;
  x *= 32769;
  return x;
}

TEST(WidgetIds, TheMixOverFingerprint64WithScopes) {
  UiContext ui;
  const std::vector<std::string> labels = {"", "OK", "btnSave", "chkShow grid", "li#3", "\x01row#0",
                                           "A label longer than sixty-four bytes, which takes the block loop of the hash"};
  for (const std::string& label : labels) {
    const int64_t want = int64_t(int32_t(mix(0x9E3779B9u, label)));
    EXPECT_EQ(widgetId(ui, label), want) << label;
  }
  pushId(ui, "panel");
  const uint32_t panel = mix(0x9E3779B9u, "panel");
  EXPECT_EQ(ui.idStack.back(), int64_t(int32_t(panel)));
  EXPECT_EQ(widgetId(ui, "OK"), int64_t(int32_t(mix(panel, "OK"))));
  EXPECT_EQ(widgetIdIndexed(ui, "li", 12), int64_t(int32_t(mix(panel, "li#12"))));
  popId(ui);

  // Scopes a and b give different ids; an index scope equals the scope named "#3".
  pushId(ui, "a");
  const WidgetId inA = widgetId(ui, "x");
  popId(ui);
  pushId(ui, "b");
  const WidgetId inB = widgetId(ui, "x");
  popId(ui);
  EXPECT_NE(inA, inB);
  pushIdIndex(ui, 3);
  const WidgetId inIndex = widgetId(ui, "x");
  popId(ui);
  pushId(ui, "#3");
  EXPECT_EQ(widgetId(ui, "x"), inIndex);
  // Ids are sign-extended 32-bit values.
  for (const std::string& label : labels) {
    const WidgetId id = widgetId(ui, label);
    EXPECT_EQ(id, int64_t(int32_t(id)));
  }
}

// Widgets hash a prefix and their label as pieces ("cmb" and a combo's label, "tab", a strip's
// label and "#2"): the id must be that of the joined text, or a widget's state and focus would move
// to another id, short labels and those too long for the stack buffer alike.
TEST(WidgetIds, JoinedPiecesHashAsTheWholeText) {
  UiContext ui;
  const std::string longLabel(200, 'w');
  struct Case {
    std::string prefix, label, suffix;
  };
  const std::vector<Case> cases = {{"cmb", "Units", ""},      {"tab", "Views", "#2"}, {"", "", ""},
                                   {"win", "", "footer"},     {"sec", longLabel, ""}, {"mi", "Paste", "#17"},
                                   {longLabel, longLabel, "x"}};
  pushId(ui, "panel");
  for (const Case& c : cases)
    EXPECT_EQ(widgetIdJoined(ui, c.prefix, c.label, c.suffix), widgetId(ui, c.prefix + c.label + c.suffix))
        << c.prefix << "|" << c.label.size() << "|" << c.suffix;
  popId(ui);
}

}  // namespace
}  // namespace mirsel
