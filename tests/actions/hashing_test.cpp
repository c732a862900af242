// The stamp hashes against a big-integer reference in Python, and the properties that keep stale
// toolpaths from passing as current.
#include <gtest/gtest.h>

#include <bit>
#include <random>

#include "actions/hashing.h"
#include "base/farmhash.h"
#include "base/jsontree.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Checks the hash primitives against a Python reference, then the properties of floats, texts and
// byte strings directly. The reference run is batched: the items are collected as JSON, sent in
// one call, and the answers matched to ours by name, so an item's name must be unique within the
// batch.
std::map<std::string, double> askHashOracle(const Json& items) {
  Json q = Json::object();
  q["items"] = items;
  return testsupport::askOracle(testsupport::dataPath("calc_oracle.py"), "hash", jsonText(q), "hashes");
}

TEST(Hashing, PrimitivesEqualTheBigIntegerReference) {
  std::mt19937_64 rng(72);
  Json items = Json::array();
  std::map<std::string, uint32_t> ours;
  // The operands travel as int64_t, so an unsigned 32-bit value above INT32_MAX does not turn
  // negative on the way.
  auto ask = [&](const std::string& name, const char* op, int64_t a, int64_t b, uint32_t got) {
    items.push_back(Json::array({name, op, a, b}));
    ours[name] = got;
  };
  const int32_t edgeInts[] = {0, 1, -1, INT32_MAX, INT32_MIN, 1536};
  for (int32_t v : edgeInts) ask("int" + std::to_string(v), "int", v, 0, hashInt(v));
  for (int i = 0; i < 200; ++i) {
    const auto v = static_cast<int32_t>(static_cast<uint32_t>(rng()));
    ask("rint" + std::to_string(i), "int", v, 0, hashInt(v));
    const auto h = static_cast<uint32_t>(rng()), w = static_cast<uint32_t>(rng());
    ask("mix" + std::to_string(i), "mix", h, w, mixHash(h, w));
    ask("fin" + std::to_string(i), "finish", h, 0, finishHash(h));
    // Doubles of every kind: ordinary, huge, tiny, whole millimetres.
    const double x = i % 3 == 0 ? static_cast<double>(i * 10) : std::bit_cast<double>(rng() & 0x7fefffffffffffffULL);
    const uint64_t bits = std::bit_cast<uint64_t>(x + 0.0);
    // The pattern goes over as two 32-bit halves. For 10.0, which is 0x4024000000000000, they are
    // 0x40240000 and 0.
    ask("flt" + std::to_string(i), "bits", int64_t(bits >> 32), int64_t(bits & 0xffffffffu), hashFloat(x));
  }
  const auto want = askHashOracle(items);
  ASSERT_EQ(want.size(), ours.size());
  // A double holds any 32-bit integer exactly, so this comparison needs no tolerance.
  for (const auto& [name, got] : ours) EXPECT_EQ(static_cast<double>(got), want.at(name)) << name;
}

TEST(Hashing, FloatsHashByTheirWholePattern) {
  EXPECT_EQ(hashFloat(-0.0), hashFloat(0.0));
  // Values with few significant bits differ only in the high half of their pattern.
  const std::pair<double, double> apart[] = {{10.0, 20.0}, {600.0, 610.0}, {1.0, 2.0}, {0.5, 0.25}, {-3.0, 3.0}};
  for (auto [a, b] : apart) EXPECT_NE(hashFloat(a), hashFloat(b)) << a << " " << b;
}

TEST(Hashing, TextsAndBytes) {
  EXPECT_EQ(hashText("flip"), static_cast<uint32_t>(farmHash64("flip")));
  EXPECT_EQ(hashBytes(""), 0u);
  uint32_t h = 0;
  // Bytes enter as unsigned values, 0xff as 255 and not as -1, whatever the sign of char on the
  // platform.
  for (unsigned char c : std::string("\x01\xff\x80")) h = mixHash(h, c);
  EXPECT_EQ(hashBytes("\x01\xff\x80"), finishHash(h));
  EXPECT_NE(hashBytes("ab"), hashBytes("ba"));
}

}  // namespace
}  // namespace mirsel
