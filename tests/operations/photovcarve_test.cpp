// Photo V-Carve: depth fractions and the box blur against numpy, the depth table, the line spacing,
// rows and boundaries, lifting, and pictures that do not hold their pixels.
#include "operations/photovcarve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "geometry/path.h"
#include "laser_oracle.h"

namespace mirsel {
namespace {

// A sharp 90 degree cone cuts as wide as twice its depth: 1 mm deep gives a 2 mm groove. The
// depths and line spacings expected below follow from that, so another angle or a flat tip would
// change them.
Tool vbit(double angle, double diameter) {
  Tool t = newTool("v", ToolKind::vBit, diameter);
  t->includedAngle = angle;
  t->tipDiameter = 0;
  t->fluteLength = 0;
  return t;
}

// The two heights differ on purpose, so a check for 5 proves that a move went to the safe height
// and not to the home height.
OpSetup homePhotovcarve() {
  OpSetup s;
  s.safeZ = 5;
  s.homeZ = 20;
  return s;
}

// The same 4 x 4 opaque pixels are stretched over whatever w x h the test asks for, so size in
// millimetres and pixel count vary independently. One even colour also means that smoothing has
// nothing to change.
PictureInput solidPhotovcarve(uint8_t grey, double x, double y, double w, double h) {
  PictureInput p;
  p.width = 4;
  p.height = 4;
  // Braces build the string from a list of bytes, so its length comes from the list and a grey of
  // 0 is kept as data. The casts are required, because narrowing inside braces does not compile.
  for (int i = 0; i < 16; ++i) p.rgba += std::string{char(grey), char(grey), char(grey), char(255)};
  p.x = x;
  p.y = y;
  p.w = w;
  p.h = h;
  return p;
}

// The carving's cuts: a plunge and the feeds after it.
std::vector<std::vector<Vec3>> cutsOf(const ToolpathData& tp) {
  std::vector<std::vector<Vec3>> out;
  for (const Move& m : tp.moves) {
    if (m.kind == MoveKind::plunge) out.push_back({});
    // A feed before the first plunge has no cut to join and is skipped. Rapids do not close a cut;
    // the next plunge opens a new one. Every cut therefore holds at least its plunge point, and
    // front() and back() exist.
    if ((m.kind == MoveKind::plunge || m.kind == MoveKind::feed) && !out.empty()) out.back().push_back({m.x, m.y, m.z});
  }
  return out;
}

TEST(PhotoDepth, FractionsMatchNumpy) {
  struct Case {
    const char* file;
    double smoothing, brightness, contrast, gamma;
    bool invert, autoLevels;
  };
  // The first row leaves every adjustment neutral, so it tests the plain grey conversion alone;
  // the others combine smoothing, strong tone settings, inversion and automatic levels on grey,
  // coloured and transparent pictures.
  for (const Case& k : std::vector<Case>{{"grey.png", 0, 0, 0, 1, false, false},
                                         {"grey.png", 1, 10, 30, 1.5, false, false},
                                         {"grey.png", 0.4, -20, -50, 0, true, true},
                                         {"colour.png", 2, 0, 99, 0.5, false, true},
                                         {"colour.png", 0, 150, -99, 2, true, false},
                                         {"alpha.png", 1, 0, 0, 1, false, true},
                                         {"alpha.png", 0, -5, 20, 3, true, false}}) {
    const PictureInput pic = camtest::loadPicture(k.file, 0, 0, 10, 5);
    PhotoVCarveParams p;
    p.smoothing = k.smoothing;
    p.brightness = k.brightness;
    p.contrast = k.contrast;
    p.gamma = k.gamma;
    p.invert = k.invert;
    p.autoLevels = k.autoLevels;
    const PhotoGrid grid = photoDepthGrid(pic, p);
    // The loops below index row by row as j * width + i, so a grid of the wrong size has to end
    // the test first.
    ASSERT_EQ(grid.values.size(), static_cast<size_t>(pic.width) * pic.height) << k.file;
    camtest::LaserOracle o;
    o.word("picture", camtest::fixture(k.file));
    for (auto [n, v] : std::vector<std::pair<const char*, double>>{{"smoothing", k.smoothing},
                                                                   {"brightness", k.brightness},
                                                                   {"contrast", k.contrast},
                                                                   {"gamma", k.gamma},
                                                                   {"invert", k.invert ? 1.0 : 0.0},
                                                                   {"autoLevels", k.autoLevels ? 1.0 : 0.0}})
      o.param(n, v);
    std::map<std::string, double> want = o.ask("photo");
    for (int j = 0; j < pic.height; ++j)
      for (int i = 0; i < pic.width; ++i)
        EXPECT_NEAR(grid.values[j * pic.width + i], want["f_" + std::to_string(j) + "_" + std::to_string(i)], 2e-6)
            << k.file << ' ' << j << ' ' << i;
  }
}

// The window is cut off at the picture's edge and the mean taken over the pixels that remain. In
// the 4 x 3 case with r = 10 each window covers the whole picture, so all 12 results are the mean
// of the 12 values.
TEST(PhotoDepth, BoxBlurIsTheShrinkingWindowMean) {
  for (auto [w, h, r] : std::vector<std::tuple<int, int, int>>{
           {7, 5, 1}, {9, 6, 2}, {4, 3, 10}, {1, 8, 3}, {11, 19, 3}, {6, 17, 40}, {13, 24, 1}}) {
    std::vector<float> v(static_cast<size_t>(w) * h);
    // The squared term makes the values jump irregularly within 0 to 1, so a window one pixel off
    // gives a visibly different mean.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(0.5 + 0.5 * std::sin(1.7 * i * i + 0.3 * i));
    camtest::LaserOracle o;
    o.param("width", w);
    o.param("height", h);
    o.param("r", r);
    // The oracle must be given the values before boxBlur runs, since the blur overwrites v in
    // place.
    o.values(v);
    std::map<std::string, double> want = o.ask("blur");
    boxBlur(v, w, h, r);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i)
        EXPECT_NEAR(v[j * w + i], want["b_" + std::to_string(j) + "_" + std::to_string(i)], 1e-6) << w << ' ' << r;
  }
}

// The running mean along one line, stepping by `step`: the window's sum in double, the value
// entering added and then the value leaving taken away, as the blur promises to do it.
void referenceRunningMean(const std::vector<float>& in, std::vector<float>& out, int64_t start, int64_t step,
                          int64_t n, int64_t r) {
  double sum = 0;
  // This is the window of the first value: itself and up to r values after it. With n = 5 and r =
  // 1 the sum starts as v0 + v1 and is divided by 2; the next window holds v0 + v1 + v2 and is
  // divided by 3.
  for (int64_t k = 0; k <= std::min(r, n - 1); ++k) sum += in[start + k * step];
  for (int64_t i = 0; i < n; ++i) {
    const int64_t a = std::max<int64_t>(0, i - r), b = std::min<int64_t>(n - 1, i + r);
    // Only the stored mean is rounded to float. The sum carries on in double, so the rounding of
    // one result does not leak into the next.
    out[start + i * step] = static_cast<float>(sum / static_cast<double>(b - a + 1));
    // Double additions round, so taking the old value away before adding the new one could change
    // the last bits and break the comparison with memcmp.
    if (i + r + 1 < n) sum += in[start + (i + r + 1) * step];
    if (i - r >= 0) sum -= in[start + (i - r) * step];
  }
}

// Every way through the blur (rows eight at a time and alone, blocks of eight columns and the
// columns after them, windows wider than the picture) gives the same bits as plain running sums,
// on values of very different sizes, where the order of the additions shows in the result.
TEST(PhotoDepth, BoxBlurIsTheRunningSumToTheBit) {
  for (auto [w, h, r] : std::vector<std::tuple<int, int, int>>{{8, 8, 1},
                                                               {16, 9, 2},
                                                               {37, 29, 3},
                                                               {64, 17, 8},
                                                               {5, 40, 7},
                                                               {23, 16, 30},
                                                               {103, 61, 25},
                                                               {19, 70, 1},
                                                               {1, 1, 1},
                                                               {9, 8, 1000}}) {
    std::vector<float> v(static_cast<size_t>(w) * h);
    // The seed depends only on the case, so each run repeats the same values and a failure can be
    // reproduced.
    uint32_t seed = 12345u + static_cast<uint32_t>(w * 31 + h * 7 + r);
    for (float& x : v) {
      // Unsigned arithmetic wraps modulo 2^32 by definition, which this generator relies on.
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits fit a float exactly and give a value from 0 up to but not including 1,
      // which is then scaled by 2^0 down to 2^-39. The bits can thus reach from just below 1 to
      // 2^-63, more than the 53 bits of a double hold, so sums really do round.
      x = std::ldexp(static_cast<float>(seed >> 8) / 16777216.0f, -static_cast<int>(seed % 40));
    }
    std::vector<float> across(v.size()), want(v.size());
    // Rows go first and columns second; each pass rounds to float, so the other order could give
    // other bits. Limiting r changes no window: for 9 x 8 with r = 1000 it becomes 9, and still no
    // value enters or leaves after the first sum.
    for (int j = 0; j < h; ++j) referenceRunningMean(v, across, int64_t{j} * w, 1, w, std::min(r, std::max(w, h)));
    for (int i = 0; i < w; ++i) referenceRunningMean(across, want, i, w, h, std::min(r, std::max(w, h)));
    boxBlur(v, w, h, r);
    size_t differ = 0;
    // Comparing bytes lets no tolerance in, and even tells 0 from -0. Counting the differences
    // gives one message per case instead of one per pixel.
    for (size_t i = 0; i < v.size(); ++i)
      if (std::memcmp(&v[i], &want[i], sizeof(float)) != 0) ++differ;
    EXPECT_EQ(differ, 0u) << w << " x " << h << " r " << r;
  }
}

TEST(PhotoDepth, SamplingAndShortPictures) {
  PictureInput pic = solidPhotovcarve(0, 0, 0, 8, 8);
  const PhotoGrid g = photoDepthGrid(pic, PhotoVCarveParams{});
  EXPECT_NEAR(samplePhotoGrid(g, 4, 4), 1, 1e-6);
  EXPECT_EQ(samplePhotoGrid(g, -0.01, 4), 0);  // just outside
  EXPECT_EQ(samplePhotoGrid(g, 4, 8.01), 0);
  PictureInput clear = pic;
  // Alpha is the fourth byte of each pixel, so the colour stays black and only the opacity goes.
  for (size_t i = 3; i < clear.rgba.size(); i += 4) clear.rgba[i] = 0;
  EXPECT_EQ(photoDepthGrid(clear, PhotoVCarveParams{}).values[5], 0.0f);  // transparent is white
  // One byte less than the 64 that 4 x 4 pixels need is enough to get an empty grid, and sampling
  // that grid answers 0 everywhere.
  pic.rgba.resize(pic.rgba.size() - 1);
  const PhotoGrid none = photoDepthGrid(pic, PhotoVCarveParams{});
  EXPECT_TRUE(none.values.empty());
  EXPECT_EQ(samplePhotoGrid(none, 4, 4), 0);
}

TEST(PhotoDepth, TablesAndSpacing) {
  PhotoVCarveParams p;
  const PhotoDepthTable v = photoDepthTable(vbit(90, 6), p);
  // The table has 257 entries, entry i standing for the fraction i / 256. For a 90 degree cone the
  // width grows evenly with the depth, so the entries rise in a straight line to the default full
  // depth of 1.
  for (int i = 0; i <= 256; ++i) EXPECT_NEAR(v[i], i / 256.0, 1e-9);
  EXPECT_NEAR(depthFromTable(v, 0.5), 0.5, 1e-9);
  // 0.3 * 256 = 76.8 lies between two entries, so this needs interpolation, while 0.5 lands
  // exactly on entry 128. The next two checks cover a fraction above 1, which is held at the full
  // depth, and NaN, which counts as 0.
  EXPECT_NEAR(depthFromTable(v, 0.3), 0.3, 1e-9);
  EXPECT_NEAR(depthFromTable(v, 7), 1, 1e-9);
  EXPECT_NEAR(depthFromTable(v, std::nan("")), 0, 1e-9);

  Tool ball = newTool("b", ToolKind::ballNose, 6);
  p.maxDepth = 3;
  // The fraction sets the width of the cut, not its depth. Half the full radius of 3 is 1.5, and a
  // ball of radius 3 is that wide at 3 - sqrt(9 - 1.5 * 1.5), about 0.402 deep.
  EXPECT_NEAR(depthFromTable(photoDepthTable(ball, p), 0.5), 3 - std::sqrt(9 - 2.25), 1e-6);
  EXPECT_TRUE(photoToolVariesWidth(ball, p));

  Tool end = newTool("e", ToolKind::endMill, 6);
  const PhotoDepthTable e = photoDepthTable(end, p);
  // An end mill cuts equally wide at any depth, so here the fraction scales the depth itself: 128
  // / 256 * 3 = 1.5.
  EXPECT_NEAR(e[128], 1.5, 1e-12);
  EXPECT_FALSE(photoToolVariesWidth(end, p));

  // Limits given the wrong way round are swapped, and a negative minimum is raised to 0.
  p.minDepth = 2;
  p.maxDepth = 1;
  EXPECT_EQ(photoDepthRange(p), (std::pair<double, double>{1, 2}));
  p.minDepth = -1;
  EXPECT_EQ(photoDepthRange(p).first, 0);

  // Fresh parameters are needed because p now carries changed depths. The default spacing gives 2,
  // the width of a 90 degree groove 1 mm deep; a setting of 5 and NaN both end at a tenth of that.
  PhotoVCarveParams d;
  EXPECT_NEAR(photoLineSpacing(vbit(90, 2), d), 2, 1e-9);
  d.spacing = 5;
  EXPECT_NEAR(photoLineSpacing(vbit(90, 2), d), 0.2, 1e-9);
  d.spacing = std::nan("");
  EXPECT_NEAR(photoLineSpacing(vbit(90, 2), d), 0.2, 1e-9);
}

TEST(PhotoVCarve, RowsTwoMillimetresApart) {
  const Toolpath tp = photoVCarveOp(solidPhotovcarve(0, 0, 0, 20, 20), {}, vbit(90, 6), PhotoVCarveParams{}, homePhotovcarve(), "photo");
  EXPECT_EQ(tp->opKind, "Photo V-Carve");
  const std::vector<std::vector<Vec3>> cuts = cutsOf(*tp);
  // Rows at 0, 2, ... 18 about the centre line y = 10: the top edge is outside (half-open bands).
  ASSERT_EQ(cuts.size(), 10u);
  // The index predicts both the height and the direction of a row, so this also requires the cuts
  // to come in order from y = 0 upwards.
  for (size_t i = 0; i < cuts.size(); ++i) {
    for (const Vec3& q : cuts[i]) {
      EXPECT_NEAR(q.y, 2.0 * i, 1e-6);
      EXPECT_NEAR(q.z, -1, 1e-9);  // black: the full depth
    }
    // Alternate rows run the other way.
    EXPECT_EQ(cuts[i].front().x < cuts[i].back().x, i % 2 == 0) << i;
  }
  EXPECT_FALSE(tp->clearedRegion.empty());
  EXPECT_EQ(tp->moves.back().z, 5);
}

TEST(PhotoVCarve, RowOverAHoleGivesTwoCuts) {
  // The inner rectangle, x 8 to 12 and y 4 to 6, is a hole in the outer one, x 2 to 18. The row
  // along the centre line y = 5 is therefore split into 2 to 8 and 12 to 18.
  const std::vector<Path> boundary{rectPath(2, 2, 16, 6), rectPath(8, 4, 4, 2)};
  const Toolpath tp = photoVCarveOp(solidPhotovcarve(0, 0, 0, 20, 10), boundary, vbit(90, 6), PhotoVCarveParams{}, homePhotovcarve(), "p");
  const std::vector<std::vector<Vec3>> cuts = cutsOf(*tp);
  std::vector<std::pair<double, double>> middle;
  for (const auto& c : cuts)
    if (std::abs(c.front().y - 5) < 1e-9) middle.push_back({c.front().x, c.back().x});
  ASSERT_EQ(middle.size(), 2u);
  // A cut may run either way, so the pieces are sorted by their left end, whichever end was cut
  // first.
  std::sort(middle.begin(), middle.end(), [](auto a, auto b) { return std::min(a.first, a.second) < std::min(b.first, b.second); });
  const double eps = 1e-3;
  EXPECT_NEAR(std::min(middle[0].first, middle[0].second), 2, eps);
  EXPECT_NEAR(std::max(middle[0].first, middle[0].second), 8, eps);
  EXPECT_NEAR(std::min(middle[1].first, middle[1].second), 12, eps);
  EXPECT_NEAR(std::max(middle[1].first, middle[1].second), 18, eps);
  // A boundary away from the picture carves nothing.
  EXPECT_TRUE(
      photoVCarveOp(solidPhotovcarve(0, 0, 0, 20, 10), {rectPath(40, 40, 5, 5)}, vbit(90, 6), PhotoVCarveParams{}, homePhotovcarve(), "p")
          ->moves.empty());
}

TEST(PhotoVCarve, LiftingOverLightAreas) {
  // Left half black, right half white.
  PictureInput pic;
  // Two pixels over 20 mm have their centres at x = 5 and x = 15, and the depth blends between
  // them.
  pic.width = 2;
  pic.height = 1;
  pic.rgba = std::string{0, 0, 0, char(255), char(255), char(255), char(255), char(255)};
  pic.w = 20;
  pic.h = 2;
  PhotoVCarveParams p;
  // Smoothing would mix the two pixels and move the point where the tool lifts.
  p.smoothing = 0;
  std::vector<std::vector<Vec3>> cuts = cutsOf(*photoVCarveOp(pic, {}, vbit(90, 6), p, homePhotovcarve(), "p"));
  ASSERT_FALSE(cuts.empty());
  // Between the pixel centres the depth is (15 - x) / 10, which falls to 0.02 at x = 14.8.
  for (const auto& c : cuts)
    for (const Vec3& q : c) EXPECT_LE(q.x, 14.81);  // where the blend to white gets lighter than 0.02 mm
  // White is now cut 0.5 deep, so no part is light enough to lift over and each row runs the full
  // 20 mm. The shallower end, whichever comes first, is the white one.
  p.minDepth = 0.5;
  cuts = cutsOf(*photoVCarveOp(pic, {}, vbit(90, 6), p, homePhotovcarve(), "p"));
  ASSERT_FALSE(cuts.empty());
  for (const auto& c : cuts) {
    EXPECT_NEAR(std::abs(c.front().x - c.back().x), 20, 1e-3);  // boundary to boundary
    EXPECT_NEAR(std::max(c.front().z, c.back().z), -0.5, 1e-6);
  }
  // retract 0: every lift goes to the safe height.
  p.retract = 0;
  const Toolpath safe = photoVCarveOp(pic, {}, vbit(90, 6), p, homePhotovcarve(), "p");
  for (const Move& m : safe->moves)
    if (m.kind == MoveKind::rapid) {
      EXPECT_EQ(m.z, 5);
    }
}

TEST(PhotoVCarve, HatchContinuesTheAlternation) {
  std::vector<Polyline> lines;
  Bounds b{0, 0, 6, 6};
  parallelLines(b, 0, 2, 0.5, 0, 0, 0, true, lines);
  const size_t first = lines.size();
  // The check below needs an odd count: after 3 rows, say, the next has index 3 and is reversed,
  // whereas after an even count it would run forwards.
  ASSERT_EQ(first % 2, 1u);
  parallelLines(b, 90, 2, 0.5, 0, 0, static_cast<int64_t>(first), true, lines);
  // The second set's first row is reversed: it runs down.
  EXPECT_GT(lines[first].front().y, lines[first].back().y);
  std::vector<Polyline> circles;
  concentricCircles(b, 1, 0.5, circles);
  ASSERT_FALSE(circles.empty());
  EXPECT_EQ(circles[0].front().x, circles[0].back().x);
  EXPECT_GE(circles[0].size(), 13u);
}

TEST(PhotoVCarve, VectorsAndPatternsStayInside) {
  const PictureInput pic = solidPhotovcarve(0, 0, 0, 20, 20);
  for (PhotoLines pattern : {PhotoLines::hatch, PhotoLines::wave, PhotoLines::circles, PhotoLines::spiral, PhotoLines::vectors}) {
    PhotoVCarveParams p;
    p.lines = pattern;
    // For the line patterns the closed square is the boundary and the open line encloses nothing.
    // For vectors both paths are carved themselves, limited only by the picture, so the line from
    // x = 30 to 15 keeps just its part from 15 to 20.
    const std::vector<Path> vectors{rectPath(5, 5, 4, 4), pathFromPoints({{30, 1}, {15, 1}}, false)};
    const Toolpath tp = photoVCarveOp(pic, vectors, vbit(90, 6), p, homePhotovcarve(), "p");
    const std::vector<std::vector<Vec3>> cuts = cutsOf(*tp);
    // Without this a pattern that made no cuts would pass the loops below unnoticed.
    ASSERT_FALSE(cuts.empty()) << int(pattern);
    for (const auto& c : cuts)
      for (const Vec3& q : c) {
        const bool inVectorSquare = q.x >= 5 - 1e-3 && q.x <= 9 + 1e-3 && q.y >= 5 - 1e-3 && q.y <= 9 + 1e-3;
        if (pattern == PhotoLines::vectors)
          EXPECT_TRUE(q.x >= -1e-3 && q.x <= 20 + 1e-3 && q.y >= -1e-3 && q.y <= 20 + 1e-3) << int(pattern);
        else
          EXPECT_TRUE(inVectorSquare) << int(pattern) << ' ' << q.x << ' ' << q.y;
      }
    if (pattern == PhotoLines::vectors) {
      ASSERT_EQ(cuts.size(), 2u);
      // The square first (its first point is nearer home), then the line from the end nearer the square.
      EXPECT_NEAR(cuts[1].front().x, 15, 1e-3);
      EXPECT_NEAR(cuts[1].back().x, 20, 1e-3);
    }
  }
}

TEST(PhotoVCarve, BadPicturesGiveNoMoves) {
  PictureInput shortPic = solidPhotovcarve(0, 0, 0, 20, 20);
  shortPic.rgba.resize(shortPic.rgba.size() - 4);
  PhotoVCarveParams p;
  // An empty grid samples as 0, which lifting would skip as light. With lifting off, the empty
  // result has to come from refusing the picture.
  p.liftLight = false;
  EXPECT_TRUE(photoVCarveOp(shortPic, {}, vbit(90, 6), p, homePhotovcarve(), "p")->moves.empty());
  // The pixel count is 2^60, which would wrap to 0 in 32 bits and then seem to fit the 60 bytes
  // present.
  shortPic.width = 1 << 30;
  shortPic.height = 1 << 30;
  EXPECT_TRUE(photoVCarveOp(shortPic, {}, vbit(90, 6), p, homePhotovcarve(), "p")->moves.empty());
  EXPECT_TRUE(photoVCarveOp(solidPhotovcarve(0, 0, 0, 0, 20), {}, vbit(90, 6), p, homePhotovcarve(), "p")->moves.empty());
  // A placement far too large for any carving is left alone rather than sampled without end.
  EXPECT_TRUE(photoVCarveOp(solidPhotovcarve(0, 0, 0, 1e12, 1e12), {}, vbit(90, 6), p, homePhotovcarve(), "p")->moves.empty());
}

}  // namespace
}  // namespace mirsel
