/*
 * Checks that an installed DejaVu Sans file loads with its family name.
 */
#include <gtest/gtest.h>
#include "fonts/ttf.h"
TEST(Smoke, Opens) {
  auto f = mirsel::loadFontFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  EXPECT_EQ(f->family, "DejaVu Sans");
}
