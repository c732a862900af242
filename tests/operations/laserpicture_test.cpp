// Laser Picture: samples and rows, powers against Pillow's reading of the picture fixtures, the
// power rules of white and black, and pictures that do not hold their pixels.
#include "operations/laserpicture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "base/errors.h"
#include "laser_oracle.h"

namespace mirsel {
namespace {

// Burns small pictures with laserPictureOp and checks which stretches of each row burn and at what
// power. One-colour pictures give powers that can be worked out by hand, and the picture fixtures
// are compared cell by cell with levels computed by the Python oracle. For that comparison the
// burns are spread back over a grid of rows and columns. The remaining tests cover pictures whose
// bytes or sizes do not allow sampling, and the limit on the number of samples.
Tool laserPicture(double interval) {
  Tool t = newTool("laser", ToolKind::laser, 0.1);
  t->power = 50;  // not used: the powers come from the parameters
  t->stepover = interval;
  t->focalLength = 3;
  return t;
}

OpSetup home() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  return s;
}

// A picture of one colour.
PictureInput solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a, double w, double h) {
  PictureInput p;
  p.width = 2;
  p.height = 2;
  // Four pixels of four bytes, red, green, blue and alpha, make the 16 bytes that a 2 x 2 picture
  // needs.
  for (int i = 0; i < 4; ++i) p.rgba += std::string{char(r), char(g), char(b), char(a)};
  p.x = 1;
  p.y = 2;
  p.w = w;
  p.h = h;
  return p;
}

// One burning stretch along a row, from one x to another in the order of travel, so from is larger
// than to on a leftward row.
struct Burn {
  double y, from, to, power;
};

// A row keeps one y, so x is the only coordinate carried from move to move. Rapids update it as
// well, which gives the next burn its start.
std::vector<Burn> burns(const ToolpathData& tp) {
  std::vector<Burn> out;
  double x = tp.homeX;
  for (const Move& m : tp.moves) {
    if (m.kind == MoveKind::feed) out.push_back({m.y, x, m.x, m.power});
    x = m.x;
  }
  return out;
}

TEST(LaserPicture, SamplesRowsAndDirections) {
  LaserPictureParams p;
  p.maxPower = 80;
  const Toolpath tp = laserPictureOp(solid(0, 0, 0, 255, 10, 5), laserPicture(0.1), p, home(), "pic");
  const std::vector<Burn> b = burns(*tp);
  ASSERT_EQ(b.size(), 50u);
  // A height of 5 at 0.1 gives 50 rows. Equal samples along a row join into one burn, so a row is
  // one rapid and one feed.
  ASSERT_EQ(tp->moves.size(), 100u);
  for (size_t r = 0; r < b.size(); ++r) {
    // Rows run through the middle of their strips: the picture starts at y = 2 and half an
    // interval is 0.05.
    EXPECT_NEAR(b[r].y, 2.05 + 0.1 * r, 1e-9);
    EXPECT_EQ(b[r].power, 80);
    // The picture spans x from 1 to 11, and odd rows are burnt from right to left.
    EXPECT_NEAR(b[r].from, r % 2 ? 11 : 1, 1e-9);
    EXPECT_NEAR(b[r].to, r % 2 ? 1 : 11, 1e-9);
  }
  for (const Move& m : tp->moves) EXPECT_EQ(m.z, 3);
  EXPECT_EQ(tp->opKind, "Laser Picture");
  EXPECT_EQ(tp->burnDepth, 0.3);

  // Black squares of one pixel on white, 100 samples: the samples between them burn nothing.
  PictureInput dots;
  dots.width = 10;
  dots.height = 1;
  dots.rgba.assign(40, char(255));
  // Just the colour bytes go to 0 and alpha stays 255, since a transparent pixel would count as
  // white.
  for (int i : {4, 5}) dots.rgba[4 * i] = dots.rgba[4 * i + 1] = dots.rgba[4 * i + 2] = 0;
  dots.w = 10;
  dots.h = 0.1;
  const Toolpath mid = laserPictureOp(dots, laserPicture(0.1), LaserPictureParams{}, home(), "pic");
  ASSERT_EQ(mid->moves.size(), 2u);
  EXPECT_EQ(mid->moves[0].kind, MoveKind::rapid);
  // Pixels 4 and 5 are one unit wide each and cover x from 4 to 6. The ten samples in each of them
  // merge into a single burn.
  EXPECT_NEAR(mid->moves[0].x, 4, 1e-9);
  EXPECT_NEAR(mid->moves[1].x, 6, 1e-9);
  EXPECT_EQ(mid->moves[1].power, 100);
}

TEST(LaserPicture, PowerRules) {
  struct Case {
    PictureInput pic;
    double minP, maxP, gamma;
    bool invert, skipWhite;
    int feeds;
    double power;
    const char* what;
  };
  const PictureInput white = solid(255, 255, 255, 255, 1, 1), black = solid(0, 0, 0, 255, 1, 1);
  const PictureInput grey = solid(128, 128, 128, 255, 1, 1), clear = solid(0, 0, 0, 0, 1, 1);
  // A 1 x 1 picture at 0.1 has 10 rows, so a case burns 10 times or not at all. Grey 128 has a
  // darkness of 127 / 255 = 0.498: gamma 1 gives 49.8, rounded to 50, and gamma 2 gives 0.248 *
  // 100, rounded to 25. Black takes the larger of the two powers, whichever field holds it, and
  // limits outside 0 to 100 are clamped.
  for (const Case& k : std::vector<Case>{
           {white, 0, 100, 1, false, true, 0, 0, "white at 0"},
           {white, 10, 100, 1, false, true, 0, 0, "white skipped"},
           {white, 10, 100, 1, false, false, 10, 10, "white burnt at 10"},
           {black, 90, 30, 1, false, true, 10, 90, "black at the larger power"},
           {white, 90, 30, 1, false, false, 10, 30, "white at the smaller power"},
           {grey, 0, 100, 2, false, true, 10, 25, "gamma 2 on mid grey"},
           {grey, 0, 100, -1, false, true, 10, 50, "gamma below 0 acts as 1"},
           {white, 0, 70, 1, true, true, 10, 70, "inverted white"},
           {clear, 0, 70, 1, true, true, 10, 70, "inverted transparent"},
           {clear, 0, 70, 1, false, true, 0, 0, "transparent is white"},
           {black, -20, 250, 1, false, true, 10, 100, "powers clamped"}}) {
    LaserPictureParams p;
    p.minPower = k.minP;
    p.maxPower = k.maxP;
    p.gamma = k.gamma;
    p.invert = k.invert;
    p.skipWhite = k.skipWhite;
    const std::vector<Burn> b = burns(*laserPictureOp(k.pic, laserPicture(0.1), p, home(), "pic"));
    ASSERT_EQ(static_cast<int>(b.size()), k.feeds) << k.what;
    for (const Burn& x : b) {
      EXPECT_EQ(x.power, k.power) << k.what;
      // The row must burn in one piece across the full width of 1.
      EXPECT_NEAR(std::abs(x.to - x.from), 1, 1e-9) << k.what;
    }
  }
}

TEST(LaserPicture, LevelsMatchPillowsReading) {
  struct Case {
    const char* file;
    double minP, maxP, gamma;
    bool invert;
  };
  for (const Case& k : std::vector<Case>{{"grey.png", 0, 100, 1, false},
                                         {"grey.png", 10, 90, 1.5, false},
                                         {"colour.png", 5, 95, 0.7, false},
                                         {"colour.png", 0, 100, 1, true},
                                         {"alpha.png", 20, 80, 2, false},
                                         {"alpha.png", 0, 100, 1, true}}) {
    const PictureInput pic = camtest::loadPicture(k.file, 3, -2, 7.3, 4.1);
    ASSERT_EQ(pic.rgba.size(), 4u * pic.width * pic.height) << k.file;
    LaserPictureParams p;
    p.minPower = k.minP;
    p.maxPower = k.maxP;
    p.gamma = k.gamma;
    p.invert = k.invert;
    p.bidirectional = true;
    const double interval = 0.25;
    const Toolpath tp = laserPictureOp(pic, laserPicture(interval), p, home(), "pic");
    camtest::LaserOracle o;
    o.word("picture", camtest::fixture(k.file));
    for (auto [n, v] : std::vector<std::pair<const char*, double>>{
             {"x", pic.x}, {"y", pic.y}, {"w", pic.w}, {"h", pic.h}, {"spacing", interval}, {"minPower", k.minP},
             {"maxPower", k.maxP}, {"gamma", k.gamma}, {"invert", k.invert ? 1.0 : 0.0}})
      o.param(n, v);
    std::map<std::string, double> want = o.ask("lpic");
    const int cols = static_cast<int>(want["cols"]), rows = static_cast<int>(want["rows"]);
    // 7.3 / 0.25 = 29.2 gives 29 columns and 4.1 / 0.25 = 16.4 gives 16 rows.
    ASSERT_EQ(cols, 29);
    ASSERT_EQ(rows, 16);
    // The cells every burn covers, with its power; cells no burn covers are left unburnt.
    const double sw = pic.w / cols, sh = pic.h / rows;
    std::map<std::pair<int, int>, double> got;
    for (const Burn& b : burns(*tp)) {
      // A burn's y is the middle of its row, so floor finds the row. Its ends lie on cell borders,
      // where rounding to nearest absorbs floating-point error that floor could turn into a shift
      // by one column.
      const int r = static_cast<int>(std::floor((b.y - pic.y) / sh));
      const double lo = std::min(b.from, b.to), hi = std::max(b.from, b.to);
      for (int i = static_cast<int>(std::lround((lo - pic.x) / sw)); i < std::lround((hi - pic.x) / sw); ++i)
        got[{r, i}] = b.power;
    }
    // The level of pure white is the smaller power, rounded as the powers are. For limits 10 and
    // 90 it is 10, and a cell at 10 must have no burn.
    const double white = std::round(std::min(k.minP, k.maxP));
    int compared = 0;
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < cols; ++i) {
        const double L = want["L_" + std::to_string(r) + "_" + std::to_string(i)];
        auto it = got.find({r, i});
        if (L > white) {
          ASSERT_NE(it, got.end()) << k.file << ' ' << r << ' ' << i;
          // The powers are whole numbers on both sides, so exact equality is meant.
          EXPECT_EQ(it->second, L) << k.file << ' ' << r << ' ' << i;
          ++compared;
        } else {
          EXPECT_EQ(it, got.end()) << k.file << ' ' << r << ' ' << i;
        }
      }
    // Ensures that enough cells really burnt for the comparison to say something.
    EXPECT_GT(compared, 40) << k.file;
  }
}

TEST(LaserPicture, PicturesWithoutTheirPixels) {
  PictureInput shortPic = solid(0, 0, 0, 255, 10, 10);
  shortPic.rgba.resize(15);  // four pixels need 16 bytes
  LaserPictureParams p;
  // White would burn at 10 under these settings, so the empty move lists below come from refusing
  // the picture and not from skipping white.
  p.skipWhite = false;
  p.minPower = 10;
  EXPECT_TRUE(laserPictureOp(shortPic, laserPicture(0.1), p, home(), "pic")->moves.empty());
  // The point lies on the black area, yet a picture short of its bytes reads as white, which is
  // darkness 0.
  EXPECT_EQ(sampleDarkness(shortPic, 2, 3, false), 0);
  PictureInput huge = shortPic;
  // Four times 2^60 wraps to 0 in 32 bits, and a byte count of 0 would let the 15-byte buffer pass
  // the size check.
  huge.width = 1 << 30;
  huge.height = 1 << 30;  // 2^62 bytes of pixels, not a 32-bit product
  EXPECT_TRUE(laserPictureOp(huge, laserPicture(0.1), p, home(), "pic")->moves.empty());
  EXPECT_EQ(sampleDarkness(huge, 2, 3, false), 0);
  // The pixels are complete here, but a placed width of 0 leaves nothing to burn.
  PictureInput none = solid(0, 0, 0, 255, 0, 10);
  EXPECT_TRUE(laserPictureOp(none, laserPicture(0.1), p, home(), "pic")->moves.empty());
  // Outside the picture a sample is white.
  EXPECT_EQ(sampleDarkness(solid(0, 0, 0, 255, 10, 10), 0.5, 5, false), 0);
  // This picture spans x from 1 to 11 and y from 2 to 12, so (5, 5) falls on black, where the
  // darkness is 1, while x = 0.5 above lies left of it.
  EXPECT_EQ(sampleDarkness(solid(0, 0, 0, 255, 10, 10), 5, 5, false), 1);
}

TEST(LaserPicture, TooManySamplesFail) {
  const PictureInput wide = solid(0, 0, 0, 255, 20000, 1);  // 2,000,000 columns at 0.01
  try {
    laserPictureOp(wide, laserPicture(0.001), LaserPictureParams{}, home(), "pic");
    FAIL() << "no error";
  } catch (const ValueError& e) {
    // The message has to name the limit, so an error of the same type raised for another reason
    // does not pass.
    EXPECT_NE(std::string(e.what()).find("1,000,000"), std::string::npos);
  }
  // An infinite height has no finite row count and must end in the same error type before it is
  // used as an integer.
  EXPECT_THROW(laserPictureOp(solid(0, 0, 0, 255, 1, INFINITY), laserPicture(0.1), LaserPictureParams{}, home(), "pic"),
               ValueError);
}

}  // namespace
}  // namespace mirsel
