#include "codecs/bitmap.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "base/errors.h"

namespace mirsel {
namespace {

TEST(Bitmap, RecordAndIds) {
  Bitmap a = bitmapFromPixels(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, "src");
  Bitmap b = bitmapFromPixels(0, 0, {}, "empty");
  EXPECT_GE(a->id, 1);
  EXPECT_EQ(b->id, a->id + 1);  // consecutive ids
  EXPECT_EQ(a->width, 2);
  EXPECT_EQ(a->height, 1);
  EXPECT_EQ(a->pixels.size(), 8u);
  EXPECT_EQ(a->source, "src");
  struct Bad {
    int32_t w, h;
    size_t bytes;
  } bad[] = {{2, 2, 8}, {-1, -4, 16}, {1, 1, 3}, {65536, 65536, 0}};
  for (const auto& c : bad)
    EXPECT_THROW(bitmapFromPixels(c.w, c.h, std::vector<uint8_t>(c.bytes), ""), ValueError) << c.w;
}

TEST(Bitmap, IdsAreUniqueAcrossThreads) {
  std::vector<std::vector<int32_t>> got(4);
  std::vector<std::thread> threads;
  for (auto& v : got)
    threads.emplace_back([&v] {
      for (int i = 0; i < 1000; ++i) v.push_back(nextBitmapId());
    });
  for (auto& t : threads) t.join();
  std::set<int32_t> all;
  for (const auto& v : got) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), 4000u);
}

}  // namespace
}  // namespace mirsel
