// A design path partly off the 2D view: the segments off it are left out, and the dashes in view are
// exactly those drawn when the whole path is in view.
#include <gtest/gtest.h>

#include "drawlist.h"
#include "geometry/path.h"
#include "views/view2d.h"
#include "views/viewdrawing2d.h"
#include "views_fixture.h"

namespace mirsel::viewtest {
namespace {

using namespace drawlist;

class ViewPathCull : public ViewsFixture {
 protected:
  std::vector<Shape> drawn(const Path& path, bool dashed, const Rect& view) {
    views().viewRect = view;
    views().viewCentreX = 50, views().viewCentreY = 25;
    views().viewZoom = 2;
    Canvas c;
    beginCanvas(c, 2000, 2000);
    drawViewPath(app, c, path, 1.5, {0, 0, 0, 1}, dashed, 0);
    return only(decode(c), kLine);
  }
};

TEST_F(ViewPathCull, OffViewSegmentsLeftOutDashesKeepTheirPlaces) {
  // A zigzag of 40 segments running far past the view on both sides.
  std::vector<Vec2> pts;
  for (int k = 0; k <= 40; ++k) pts.push_back({-300.0 + 20 * k, k % 2 ? 30.0 : 20.0});
  const Path zigzag = pathFromPoints(pts, false);
  const Rect view{500, 400, 300, 200};  // x 500..800, y 400..600 on the screen
  const Rect everything{650 - 100000, 500 - 100000, 200000, 200000};  // the same centre: the same transform
  for (bool dashed : {false, true}) {
    SCOPED_TRACE(dashed);
    const auto all = drawn(zigzag, dashed, everything);
    const auto kept = drawn(zigzag, dashed, view);
    EXPECT_LT(kept.size(), all.size() / 3);
    // Every shape drawn in view is one of the full drawing's, and every one of those touching the
    // view (grown by the width and a pixel) is drawn.
    auto touches = [&](const Shape& s) {
      return std::max(s.a.x, s.b.x) >= view.x - 2.5 && std::min(s.a.x, s.b.x) <= view.x + view.w + 2.5 &&
             std::max(s.a.y, s.b.y) >= view.y - 2.5 && std::min(s.a.y, s.b.y) <= view.y + view.h + 2.5;
    };
    size_t touching = 0;
    for (const Shape& s : all) touching += touches(s);
    ASSERT_GT(touching, 0u);
    size_t matched = 0;
    for (const Shape& s : kept)
      for (const Shape& t : all)
        if (s.a == t.a && s.b == t.b) {
          ++matched;
          break;
        }
    EXPECT_EQ(matched, kept.size());
    size_t keptTouching = 0;
    for (const Shape& s : kept) keptTouching += touches(s);
    EXPECT_EQ(keptTouching, touching);
  }
}

}  // namespace
}  // namespace mirsel::viewtest
