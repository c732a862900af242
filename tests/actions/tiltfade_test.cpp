// The Tilt and Fade forms' live preview on the selected components: recomputed from the original
// fields whatever the drag did before, stacked Add components sharing one removal map (checked
// against numpy), groups previewed through their leaves, and everything put back on leaving.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actions/lifecycle.h"
#include "actions/selectionmove.h"
#include "actions/tiltfade.h"
#include "base/floattext.h"
#include "support/actions/model_support.h"
#include "state/viewhelpers.h"

namespace mirsel {
namespace {

class TiltFade : public ModelActionsTest {
 protected:
  TiltFade() { setStock(200, 100, false); }

  // A dome of w x h cells peaking at peak mm, with its first cell at (x, y).
  ComponentPtr addDome(int32_t x, int32_t y, int32_t w, int32_t h, float peak, CombineMode mode = CombineMode::add) {
    ComponentPtr c = addBlock(*top, x, y, w, h, 0, 0);
    c->mode = mode;
    for (int32_t j = 0; j < h; ++j)
      for (int32_t i = 0; i < w; ++i) {
        const double u = (i + 0.5) / w - 0.5, v = (j + 0.5) / h - 0.5;
        c->field->data[size_t(j) * size_t(w) + size_t(i)] = float(peak * std::max(0.1, 1 - 2 * (u * u + v * v)));
      }
    c->baseHeight = 1.5;
    updateRelief(*top);
    return c;
  }
  void select(const std::vector<int32_t>& ids) {
    actionsOf(app).selectedComponentIds = ids;
    actionsOf(app).activeComponentId = ids.empty() ? 0 : ids.back();
  }
  // The form opened in the mode with the settings, over the selection.
  TiltFadeState& open(TiltFadeMode mode, double amount, bool smooth) {
    openTiltFadeForm(app, mode);
    TiltFadeState& st = tiltFadeOf(app);
    st.tiltFadeAmount = amount;
    st.smoothBlend = smooth;
    return st;
  }
  void frame() { tiltFadeFrameStep(app); }
  static bool sameBits(const HeightGrid& a, const HeightGrid& b) {
    return a.w == b.w && a.h == b.h && a.data.size() == b.data.size() &&
           std::memcmp(a.data.data(), b.data.data(), a.data.size() * sizeof(float)) == 0;
  }
  double topOf(const ComponentPtr& c) { return maxComponentHeight(c.get()) + c->topGap; }
};

TEST_F(TiltFade, DraggingRecomputesFromTheOriginalsAndTheStartGivesThemBack) {
  for (TiltFadeMode mode : {TiltFadeMode::fade, TiltFadeMode::tilt}) {
    SCOPED_TRACE(tiltFadeModeName(mode));
    top->components.clear();
    const ComponentPtr a = addDome(30, 40, 60, 50, 6);
    const ComponentPtr b = addDome(70, 60, 50, 40, 4);
    const HeightGridPtr fa = a->field, fb = b->field;
    const HeightGrid copyA = *fa, copyB = *fb;
    select({a->id, b->id});
    TiltFadeState& st = open(mode, 80, true);
    ASSERT_TRUE(st.pointsSet);
    frame();
    ASSERT_EQ(st.tiltFadeIds, (std::vector<int32_t>{a->id, b->id}));
    // A drag, frame by frame, away from the start and back part of the way.
    const double sx = st.startX, sy = st.startY;
    for (double dy : {-5.0, -15.0, -30.0, -45.0, -20.0}) {
      st.endY = sy + dy;
      frame();
      EXPECT_NE(a->field, fa);
    }
    const std::vector<float> afterDrag = a->field->data, afterDragB = b->field->data;
    const double baseAfterDrag = a->baseHeight;
    // The same end point reached in one step gives the very same heights.
    st.endY = sy - 20;
    restoreTiltFade(app);
    frame();
    EXPECT_EQ(a->field->data, afterDrag);
    EXPECT_EQ(b->field->data, afterDragB);
    EXPECT_EQ(a->baseHeight, baseAfterDrag);
    EXPECT_LT(a->baseHeight, 1.5);
    // Released on the start point: the original heights bit for bit.
    st.endX = sx;
    st.endY = sy;
    frame();
    EXPECT_TRUE(sameBits(*a->field, copyA));
    EXPECT_TRUE(sameBits(*b->field, copyB));
    EXPECT_EQ(a->baseHeight, 1.5);
    // The originals themselves were never written to.
    EXPECT_TRUE(sameBits(*fa, copyA));
    EXPECT_TRUE(sameBits(*fb, copyB));
    app.formKind = FormKind::none;
    frame();
  }
}

// Two Add components overlapping, a third beside them, tilted together with a straight and an eased
// ramp: numpy's shared removal map gives the same heights and no cell loses more than the ramp.
TEST_F(TiltFade, StackedAddComponentsShareTheRampDepth) {
  struct Case {
    const char* name;
    bool smooth;
    double amount;
    double zScale;
  };
  const std::vector<Case> table = {
      {"straight ramp, full amount", false, 100, 1},
      {"eased ramp, 60 %", true, 60, 1},
      {"straight ramp, scaled components", false, 90, 2.5},
  };
  // Every case is run first; numpy then answers for all of them at once.
  std::string question = "[";
  for (size_t n = 0; n < table.size(); ++n) {
    const Case& tc = table[n];
    SCOPED_TRACE(tc.name);
    top->components.clear();
    const std::vector<ComponentPtr> comps = {addDome(40, 40, 80, 60, 5), addDome(70, 55, 70, 60, 7),
                                             addDome(200, 30, 40, 40, 3)};
    for (const ComponentPtr& c : comps) c->zScale = tc.zScale;
    std::vector<HeightGrid> before;
    for (const ComponentPtr& c : comps) before.push_back(*c->field);
    select({comps[0]->id, comps[1]->id, comps[2]->id});
    TiltFadeState& st = open(TiltFadeMode::tilt, tc.amount, tc.smooth);
    st.startX = 10;
    st.startY = 10;
    st.endX = 90;
    st.endY = 50;
    frame();
    const double depth = tiltFadeDepth(app);
    float highest = 0;
    for (const HeightGrid& g : before)
      for (float v : g.data) highest = std::max(highest, v);
    EXPECT_NEAR(depth, highest * tc.zScale * tc.amount / 100, 1e-9);
    std::string q = std::string(n ? ", " : "") + "{\"cell\": " + formatFloat(top->cell) + ", \"ox\": " + formatFloat(top->ox) +
                    ", \"oy\": " + formatFloat(top->oy) + ", \"start\": [10, 10], \"end\": [90, 50], \"depth\": " +
                    formatFloat(depth) + ", \"smooth\": " + (tc.smooth ? "true" : "false") + ", \"components\": [";
    for (size_t k = 0; k < comps.size(); ++k) {
      const ComponentPtr& c = comps[k];
      auto list = [](const std::vector<float>& v) {
        std::string s = "[";
        for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + formatFloat(v[i]);
        return s + "]";
      };
      q += std::string(k ? ", " : "") + "{\"x\": " + std::to_string(c->cellX) + ", \"y\": " + std::to_string(c->cellY) +
           ", \"w\": " + std::to_string(c->field->w) + ", \"h\": " + std::to_string(c->field->h) +
           ", \"scale\": " + formatFloat(tc.zScale) + ", \"shared\": true, \"before\": " + list(before[k].data) +
           ", \"after\": " + list(c->field->data) + "}";
    }
    q += "]}";
    question += q;
    app.formKind = FormKind::none;
    frame();
  }
  question += "]";
  const auto got = testsupport::askOracle(testsupport::dataPath("tiltfade_oracle.py"), "tilt", question, "tilt");
  for (size_t n = 0; n < table.size(); ++n) {
    SCOPED_TRACE(table[n].name);
    const std::string k = std::to_string(n);
    ASSERT_EQ(got.count("maxdiff" + k), 1u);
    EXPECT_LT(got.at("maxdiff" + k), 1e-4);
    EXPECT_LT(got.at("overloss" + k), 1e-4);
    EXPECT_GT(got.at("lost" + k), 1);
  }
}

// A Subtract component never shares the map: with both selected, each tilts exactly as it does
// alone (the Subtract one comes first, so sharing would take from what the Add one may lose).
TEST_F(TiltFade, ASubtractComponentTiltsOnItsOwn) {
  const ComponentPtr cut = addDome(50, 40, 60, 50, 5, CombineMode::subtract);
  const ComponentPtr add = addDome(55, 45, 60, 50, 5, CombineMode::add);
  auto tiltOf = [&](const std::vector<int32_t>& ids) {
    select(ids);
    TiltFadeState& st = open(TiltFadeMode::tilt, 100, false);
    st.startX = 15;
    st.startY = 15;
    st.endX = 60;
    st.endY = 30;
    frame();
    std::vector<std::vector<float>> out = {cut->field->data, add->field->data};
    app.formKind = FormKind::none;
    frame();
    return out;
  };
  const auto alone = std::vector<std::vector<float>>{tiltOf({cut->id})[0], tiltOf({add->id})[1]};
  const auto together = tiltOf({cut->id, add->id});
  EXPECT_EQ(together[0], alone[0]);
  EXPECT_EQ(together[1], alone[1]);
  EXPECT_NE(alone[1], add->field->data);  // the tilt did take something off
}

TEST_F(TiltFade, AGroupIsPreviewedThroughItsLeavesAndKeepsItsTop) {
  const ComponentPtr a = addDome(30, 30, 50, 40, 6);
  const ComponentPtr b = addDome(90, 30, 50, 40, 3);
  const ComponentPtr group = groupOf(*top, a, b);
  composeGroup(*top, *group);
  const double groupTop = topOf(group), topA = topOf(a), topB = topOf(b);
  select({group->id});
  for (TiltFadeMode mode : {TiltFadeMode::fade, TiltFadeMode::tilt}) {
    SCOPED_TRACE(tiltFadeModeName(mode));
    TiltFadeState& st = open(mode, 70, true);
    frame();
    EXPECT_EQ(st.tiltFadeIds, (std::vector<int32_t>{a->id, b->id}));
    EXPECT_NE(a->field, st.tiltFadeOriginals[0].field);
    EXPECT_NEAR(topOf(group), groupTop, 1e-9);
    EXPECT_NEAR(topOf(a), topA, 1e-9);
    EXPECT_NEAR(topOf(b), topB, 1e-9);
    app.formKind = FormKind::none;
    frame();
  }
}

TEST_F(TiltFade, AmountZeroChangesNothing) {
  const ComponentPtr a = addDome(30, 30, 50, 40, 6);
  const HeightGrid copy = *a->field;
  select({a->id});
  for (TiltFadeMode mode : {TiltFadeMode::fade, TiltFadeMode::tilt}) {
    SCOPED_TRACE(tiltFadeModeName(mode));
    open(mode, 0, true);
    frame();
    EXPECT_TRUE(sameBits(*a->field, copy));
    EXPECT_EQ(a->baseHeight, 1.5);
    EXPECT_EQ(tiltFadeDepth(app), 0);
    EXPECT_GT(tiltFadeMaxHeight(app), 5.9);
    app.formKind = FormKind::none;
    frame();
  }
}

TEST_F(TiltFade, LeavingTheFormPutsBackTheExactFields) {
  const ComponentPtr a = addDome(30, 30, 50, 40, 6);
  const ComponentPtr b = addDome(100, 30, 50, 40, 4);
  const HeightGridPtr fa = a->field, fb = b->field;
  const double gapA = a->topGap;
  select({a->id, b->id});
  for (TiltFadeMode mode : {TiltFadeMode::fade, TiltFadeMode::tilt}) {
    SCOPED_TRACE(tiltFadeModeName(mode));
    TiltFadeState& st = open(mode, 90, false);
    frame();
    ASSERT_NE(a->field, fa);
    EXPECT_NE(a->baseHeight, 1.5);
    // Another command replaces b's field meanwhile: b gets a fresh snapshot and keeps that change.
    const HeightGridPtr edited = copyHeightGrid(*fb);
    b->field = edited;
    frame();
    EXPECT_EQ(st.tiltFadeOriginals[1].field, edited);
    EXPECT_NE(b->field, edited);
    app.formKind = FormKind::none;
    frame();
    EXPECT_EQ(a->field, fa);
    EXPECT_EQ(b->field, edited);
    EXPECT_EQ(a->baseHeight, 1.5);
    EXPECT_NEAR(a->topGap, gapA, 1e-12);
    EXPECT_TRUE(st.tiltFadeIds.empty());
    EXPECT_TRUE(st.tiltFadeKey.empty());
    b->field = fb;
  }
}

TEST_F(TiltFade, ThePointsFollowASelectionFarAway) {
  const ComponentPtr a = addDome(30, 30, 30, 30, 6);
  const ComponentPtr near = addDome(50, 30, 30, 30, 6);
  const ComponentPtr far = addDome(450, 200, 30, 30, 6);
  select({a->id});
  TiltFadeState& st = open(TiltFadeMode::fade, 50, true);
  frame();
  const Bounds ba = componentGridBounds(app, *a);
  EXPECT_NEAR(st.startX, (ba.minX + ba.maxX) / 2, 1e-9);
  EXPECT_NEAR(st.startY, (ba.minY + ba.maxY) / 2, 1e-9);
  EXPECT_NEAR(st.endX, st.startX, 1e-9);
  EXPECT_NEAR(st.endY, ba.minY - 1, 1e-9);  // 5 % of a 10 mm box is below 1 mm
  struct Case {
    const char* name;
    ComponentPtr next;
    bool moves;
  };
  const std::vector<Case> table = {{"a selection near the points keeps them", near, false},
                                   {"a selection far away takes them along", far, true}};
  for (const Case& tc : table) {
    SCOPED_TRACE(tc.name);
    const double sx = st.startX, sy = st.startY;
    select({tc.next->id});
    frame();
    EXPECT_EQ(st.tiltFadeIds, std::vector<int32_t>{tc.next->id});
    const Bounds b = componentGridBounds(app, *tc.next);
    if (tc.moves) {
      EXPECT_NEAR(st.startX, (b.minX + b.maxX) / 2, 1e-9);
      EXPECT_NEAR(st.startY, (b.minY + b.maxY) / 2, 1e-9);
    } else {
      EXPECT_EQ(st.startX, sx);
      EXPECT_EQ(st.startY, sy);
    }
  }
}

}  // namespace
}  // namespace mirsel
