// Height-field filters: the Gaussian against scipy.ndimage.convolve1d (data/blur_oracle.py), the
// normalised blur, smoothing inside and across the outline, fade, tilt with a shared removal map,
// the height reduction search and the strength-to-width rule.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "support/testsupport.h"
#include "base/floattext.h"
#include "helpers.h"
#include "relief/filters.h"

namespace mirsel {
namespace {

using relieftest::gridOf;

std::vector<double> numbersOf(const std::string& text) {
  std::vector<double> v;
  std::istringstream in(text);
  std::string tok;
  while (in >> tok) {
    double x = 0;
    if (!parseFloat(tok, x)) ADD_FAILURE() << "not a number: " << tok;
    v.push_back(x);
  }
  return v;
}

// Heights that vary in both directions, with a few steps.
HeightGrid testField(int32_t w, int32_t h) {
  HeightGrid g = *gridOf(w, h, std::vector<float>(static_cast<size_t>(w) * static_cast<size_t>(h)));
  for (int32_t j = 0; j < h; ++j)
    for (int32_t i = 0; i < w; ++i)
      g.data[static_cast<size_t>(j * w + i)] =
          static_cast<float>(std::sin(i * 0.7) * 3 + std::cos(j * 0.45) * 2 + ((i * 7 + j * 3) % 11 == 0 ? 5 : 0));
  return g;
}

TEST(BlurMasked, MatchesScipyConvolveRowsThenColumns) {
  const int32_t w = 37, h = 23;
  const HeightGrid input = testField(w, h);
  Mask mask(static_cast<size_t>(w * h), 1);
  for (size_t k = 0; k < mask.size(); k += 5) mask[k] = 0;
  mask[7] = 128;
  const std::string file = testsupport::scratchPath("blur.txt");
  for (double radius : {0.5, 1.3, 2.0, 4.7, 8.0}) {
    std::string text = std::to_string(w) + " " + std::to_string(h) + " " + formatFloat(radius) + "\n";
    for (float v : input.data) text += formatFloat(v) + "\n";
    testsupport::writeFile(file, text);
    std::string out;
    ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", std::string(MIRSEL_TEST_DATA) + "/blur_oracle.py", file}, out), 0)
        << out;
    std::vector<double> want = numbersOf(out);
    ASSERT_EQ(want.size(), input.data.size());
    HeightGrid g = input;
    blurMasked(g, radius, mask);
    HeightGrid all = input;
    blurMasked(all, radius, {});
    for (size_t k = 0; k < want.size(); ++k) {
      EXPECT_NEAR(all.data[k], want[k], 1e-5) << radius << " " << k;
      if (mask[k])
        EXPECT_NEAR(g.data[k], want[k], 1e-5) << radius << " " << k;
      else
        EXPECT_EQ(g.data[k], input.data[k]) << radius << " " << k;
    }
  }
  std::remove(file.c_str());
}

TEST(BlurMasked, SmallRadii) {
  HeightGrid impulse = *gridOf(7, 1, {0, 0, 0, 9, 0, 0, 0});
  HeightGrid g = impulse;
  blurMasked(g, 0.1, {});
  EXPECT_EQ(g.data, impulse.data);
  blurMasked(g, 0.5, {});  // three taps: only the direct neighbours are reached
  EXPECT_EQ(g.data[1], 0);
  EXPECT_GT(g.data[2], 0);
  EXPECT_GT(g.data[3], g.data[2]);
  EXPECT_EQ(g.data[4], g.data[2]);
  EXPECT_EQ(g.data[5], 0);
  EXPECT_NEAR(g.data[2] * 2 + g.data[3], 9, 1e-5);
  // A mask of another size counts as no mask.
  HeightGrid m = impulse;
  blurMasked(m, 0.5, Mask{0, 0});
  EXPECT_EQ(m.data, g.data);
}

TEST(MaskedBlur, NormalisedByTheWeights) {
  // Inside cells hold 5; the outside cells' 100 never reaches them.
  HeightGrid f = *gridOf(12, 1, {100, 5, 5, 5, 5, 5, 5, 5, 100, 100, 100, 100});
  Mask mask{0, 1, 255, 128, 1, 1, 1, 1, 0, 0, 0, 0};
  HeightGridPtr out = maskedBlur(f, mask, 1.5);
  for (int i = 1; i <= 7; ++i) EXPECT_NEAR(out->data[static_cast<size_t>(i)], 5, 1e-5) << i;
  EXPECT_NEAR(out->data[8], 5, 1e-5);      // an outside cell next to the inside takes the inside's mean
  EXPECT_EQ(out->data[11], 100);           // too far from any weight: the input height
  EXPECT_EQ(f.data[0], 100);               // the input is not changed
  HeightGridPtr same = maskedBlur(f, mask, 0.1);
  EXPECT_EQ(same->data, f.data);
}

TEST(SmoothComponent, KeepingTheOutline) {
  auto c = relieftest::fieldComponent(1, 9, 9, std::vector<float>(81, 50));
  c->mask.assign(81, 0);
  for (int j = 1; j < 8; ++j)
    for (int i = 1; i < 8; ++i) {
      c->mask[static_cast<size_t>(j * 9 + i)] = 1;
      c->field->data[static_cast<size_t>(j * 9 + i)] = 2;
    }
  Mask before = c->mask;
  smoothComponent(*c, 1.2, true);
  EXPECT_EQ(c->mask, before);
  for (size_t k = 0; k < 81; ++k) {
    if (!before[k]) {
      EXPECT_EQ(c->field->data[k], 50);
    } else {
      EXPECT_LE(c->field->data[k], 2 + 1e-5);  // outside heights count as 0, never as 50
    }
  }
  EXPECT_NEAR(c->field->data[4 * 9 + 4], 2, 1e-5);
  EXPECT_LT(c->field->data[4 * 9 + 1], 1.8);
}

TEST(SmoothComponent, BlendingOutGrowsThenCrops) {
  auto c = relieftest::fieldComponent(1, 10, 10, std::vector<float>(100, 1), 20, 30);
  smoothComponent(*c, 2.5, false);
  // Padded by ceil(2.5) + 1 = 4 cells; the three-tap-deep blur reaches 3 of them, the crop drops the 4th.
  EXPECT_EQ(c->cellX, 17);
  EXPECT_EQ(c->cellY, 27);
  ASSERT_EQ(c->field->w, 16);
  ASSERT_EQ(c->field->h, 16);
  EXPECT_EQ(c->field->ox, 17);
  auto maskAt = [&](int i, int j) { return c->mask[static_cast<size_t>(j * 16 + i)]; };
  for (int i = 3; i <= 12; ++i) {  // along the old sides; the new corners fall below 0.01
    EXPECT_GE(maskAt(i, 0), 2);
    EXPECT_LE(maskAt(i, 0), 254);
    EXPECT_GE(maskAt(0, i), 2);
    EXPECT_LE(maskAt(0, i), 254);
  }
  EXPECT_EQ(maskAt(8, 8), 255);
  EXPECT_NEAR(c->field->data[8 * 16 + 8], 1, 1e-5);
  EXPECT_LT(c->field->data[8 * 16], 0.2);  // heights slope down to the new edge, not divided by the weight

  // Groups and widths of 0.1 or less are left alone.
  auto g = relieftest::groupOf(2, {relieftest::fieldComponent(3, 2, 2, {1, 1, 1, 1})});
  g->field = gridOf(2, 2, {1, 1, 1, 1});
  smoothComponent(*g, 3, false);
  EXPECT_EQ(g->field->w, 2);
  auto d = relieftest::fieldComponent(4, 2, 2, {1, 2, 3, 4});
  smoothComponent(*d, 0.1, false);
  EXPECT_EQ(d->field->w, 2);
}

TEST(SmoothingWidth, StrengthToCells) {
  EXPECT_EQ(smoothingWidth(50), 3);
  EXPECT_EQ(smoothingWidth(100), 12);
  EXPECT_EQ(smoothingWidth(150), 12);
  EXPECT_EQ(smoothingWidth(-5), 0);
}

TEST(Ramps, FadeAndTilt) {
  EXPECT_EQ(rampWeight(5, 5, 1, 1, 1, 1, false), 0);
  EXPECT_DOUBLE_EQ(rampWeight(2.5, 7, 0, 0, 10, 0, false), 0.25);
  EXPECT_DOUBLE_EQ(rampWeight(2.5, 7, 0, 0, 10, 0, true), 0.15625);

  // Cells at x = 0, 1, ..., 5 (cell centres from cx = 0); the ramp runs from x = 1 to x = 4.
  HeightGrid f = *gridOf(6, 1, {4, 4, 4, 4, 4, 4});
  Mask mask{1, 1, 1, 1, 1, 0};
  HeightGridPtr faded = fadeField(f, mask, 0, 0, 1, 0, 4, 0, 1, false);
  EXPECT_EQ(faded->data, (std::vector<float>{4, 4, static_cast<float>(4 * (1 - 1 / 3.0)), static_cast<float>(4 * (1 - 2 / 3.0)), 0, 4}));
  EXPECT_EQ(fadeField(f, mask, 0, 0, 1, 0, 4, 0, 0, false)->data, f.data);
  EXPECT_EQ(fadeField(f, mask, 0, 0, 2, 0, 2, 0, 1, false)->data, f.data);

  // Tilt: 3 mm past the end of a 5 mm tilt is gone, and the removal map learns what was taken.
  HeightGrid t = *gridOf(2, 1, {3, 1.5});
  std::vector<float> removal(4, 0);
  HeightGridPtr tilted = tiltField(t, {}, 0, 0, -10, 0, -5, 0, 5, false, 1, &removal, 2, 0, 1);
  EXPECT_EQ(tilted->data, (std::vector<float>{0, 0}));
  EXPECT_EQ(removal, (std::vector<float>{0, 0, 3, 1.5}));
  // A second component over the same cells loses at most 5 - 3 = 2 more there.
  HeightGrid second = *gridOf(2, 1, {4, 4});
  HeightGridPtr after = tiltField(second, {}, 0, 0, -10, 0, -5, 0, 5, false, 1, &removal, 2, 0, 1);
  EXPECT_EQ(after->data, (std::vector<float>{2, 0.5f}));
  EXPECT_EQ(removal, (std::vector<float>{0, 0, 5, 5}));
  // Heights in mm are raw x zScale; cells off the map tilt on their own.
  HeightGridPtr scaled = tiltField(*gridOf(1, 1, {2}), {}, 0, 0, -10, 0, -5, 0, 3, false, 2, &removal, 2, 5, 5);
  EXPECT_EQ(scaled->data, std::vector<float>{0.5f});
  EXPECT_EQ(tiltFieldSingle(t, {}, 0, 0, 0, 0, 0, 0, 5, false, 1)->data, t.data);
}

TEST(ReduceHeight, WrittenCases) {
  HeightGrid f = *gridOf(2, 1, {10, 6});
  HeightGrid base = *gridOf(2, 1, {8, 2});
  // Unchanged: fraction 1, or nothing above 0.
  ReduceResult same = reduceHeight(f, base, {}, 1);
  EXPECT_EQ(same.grid->data, f.data);
  EXPECT_EQ(same.keep, 1);
  ReduceResult flat = reduceHeight(*gridOf(2, 1, {-1, 0}), base, {}, 0.5);
  EXPECT_EQ(flat.keep, 1);

  // The search: 10 - 8 (1 - t) = 5 at t = 0.375, and the other cell stays below.
  ReduceResult r = reduceHeight(f, base, {}, 0.5);
  EXPECT_NEAR(r.keep, 0.375, 1e-8);
  EXPECT_NEAR(r.grid->data[0], 5, 1e-6);
  EXPECT_NEAR(r.grid->data[1], 6 - 0.625 * 2, 1e-6);
  EXPECT_NEAR(peakAfterReduce(f, base, {}, 0), 4, 1e-12);

  // The details alone reach above the target: scaled down, negative cells at 0, keep 0.
  HeightGrid g = *gridOf(3, 1, {10, 2, 0.5});
  HeightGrid b = *gridOf(3, 1, {1, 1, 1});
  ReduceResult d = reduceHeight(g, b, {}, 0.5);
  EXPECT_EQ(d.keep, 0);
  EXPECT_NEAR(d.grid->data[0], 5, 1e-6);
  EXPECT_NEAR(d.grid->data[1], 5.0 / 9, 1e-6);
  EXPECT_EQ(d.grid->data[2], 0);

  // Only included cells steer the search, but every cell is written.
  HeightGrid m = *gridOf(2, 1, {10, 20});
  HeightGrid z = *gridOf(2, 1, {0, 0});
  ReduceResult masked = reduceHeight(m, z, Mask{1, 0}, 0.5);
  EXPECT_EQ(masked.grid->data, (std::vector<float>{5, 10}));
  EXPECT_TRUE(maskIncludes({}, 2, 1));
  EXPECT_FALSE(maskIncludes(Mask{1, 0}, 2, 1));
  EXPECT_TRUE(maskIncludes(Mask{0}, 2, 1));  // a mask of another size is no mask
}

}  // namespace
}  // namespace mirsel
