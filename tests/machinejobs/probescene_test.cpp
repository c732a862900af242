// The probing picture: the routine's own lines played over the stock, the plate and the bed. A
// 55 mm plate 10 mm thick with 10 mm lips, a 6 mm tool and an 18 mm stock throughout.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "machinejobs/probescene.h"
#include "post/gcodewriter.h"

namespace mirsel {
namespace {

// Builds probing scenes from a setup and fixed plate, tool and stock sizes, then checks the
// returned steps against positions worked out by hand. Two helpers fill the inputs, the scene
// builder turns them into a start point, a plate mode and a chain of steps, and a filter picks out
// the touches, which are the steps of kind 1. Coordinates have X0 Y0 at the stock's front left
// corner and Z0 at its top, so the bed lies at -18. Positions compare exactly, which works because
// they are whole or half millimetres.
ProbeSceneParams sceneParams(bool zeroOnStock) {
  ProbeSceneParams p;
  p.lip = 10;
  p.plateSize = 55;
  p.plateThickness = 10;
  p.lipDrop = 15;
  p.toolDiameter = 6;
  p.jobThickness = 18;
  p.zeroOnStock = zeroOnStock;
  return p;
}

// The plate offsets of 10 repeat the lip and the thickness in sceneParams; changing one side alone
// would make the two inputs describe different plates.
ProbeSetup sceneSetup(bool x, bool y, bool z, CentreMode centreMode = CentreMode::none, bool zOnBed = false) {
  ProbeSetup s;
  s.probeX = x;
  s.probeY = y;
  s.probeZ = z;
  s.centreMode = centreMode;
  s.zOnBed = zOnBed;
  s.probePlateX = s.probePlateY = 10;
  s.probePlateZ = 10;
  s.probeFeed = 100;
  s.probeDistance = 25;
  return s;
}

// Keeps the order of the scene, so an index into the result is the order in which the faces are
// touched.
std::vector<ProbeAnimStep> probingSteps(const ProbeScene& sc) {
  std::vector<ProbeAnimStep> out;
  for (const ProbeAnimStep& st : sc.steps)
    if (st.kind == 1) out.push_back(st);
  return out;
}

TEST(ProbeSceneSteps, ZOnlyOnTheBedStartsOverTheBedPlate) {
  const ProbeScene sc = buildProbeScene(sceneSetup(false, false, true, CentreMode::none, true), sceneParams(false));
  // The other tests lean on this 170 x 125 stock: its middle is 85, 62.5.
  EXPECT_EQ(sc.sizeX, 170);
  EXPECT_EQ(sc.sizeY, 125);
  EXPECT_EQ(sc.initialPlate, PlateMode::onBed);
  // The plate lies 15 mm clear of the stock's left side: -15 - 55 / 2 = -42.5. The tool waits 5 mm
  // over its top: 10 - 18 + 5 = -3.
  EXPECT_EQ(sc.start, (std::array<double, 3>{-42.5, 27.5, -3}));
  const std::vector<ProbeAnimStep> probes = probingSteps(sc);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].axis, 2);
  EXPECT_EQ(probes[0].to[2], 10 - 18) << "the bed plate's top, t - T";
  EXPECT_EQ(probes[0].plate, PlateMode::onBed);
  // The retract lifts over the stock's top: max(T, t) + 5 above the bed.
  EXPECT_EQ(sc.steps.back().to[2], 5);
}

TEST(ProbeSceneSteps, XOnlyStartsBesideTheLipAndTouchesIt) {
  const ProbeScene sc = buildProbeScene(sceneSetup(true, false, false), sceneParams(true));
  EXPECT_EQ(sc.initialPlate, PlateMode::frontLeft);
  // The lip's outer face is at -10 and the tool waits 20 mm further out. In Y the plate runs from
  // -10 to 45, with its middle at 17.5. Z 7 puts the tip 3 mm below the plate's top, low enough to
  // meet the lip.
  EXPECT_EQ(sc.start, (std::array<double, 3>{-30, 17.5, 7}));
  const std::vector<ProbeAnimStep> probes = probingSteps(sc);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].axis, 0);
  EXPECT_EQ(probes[0].from, sc.start);
  EXPECT_EQ(probes[0].to, (std::array<double, 3>{-13, 17.5, 7})) << "-L - r";
  EXPECT_FALSE(sceneHasBedZ(sceneSetup(true, false, false), sceneParams(false)));
  EXPECT_TRUE(sceneHasBedZ(sceneSetup(false, false, true), sceneParams(false)));
}

TEST(ProbeSceneSteps, TwoCornersTravelToTheBackRightAndProbeItMirrored) {
  const ProbeScene sc = buildProbeScene(sceneSetup(true, false, false, CentreMode::twoCorners), sceneParams(true));
  EXPECT_TRUE(sc.centred);
  EXPECT_EQ(sc.origin, (std::array<double, 2>{85, 62.5}));
  EXPECT_EQ(sc.bedPlateCentre, (std::array<double, 2>{-42.5, 62.5}));
  EXPECT_EQ(sc.initialPlate, PlateMode::frontLeft);
  size_t moved = 0;
  while (moved < sc.steps.size() && !sc.steps[moved].plateMoved) ++moved;
  // The three travel steps are read through a bare pointer, so their number is checked first; the
  // strict comparison also demands a step after them.
  ASSERT_LT(moved + 3, sc.steps.size());
  // Up to the plate's top + 5, across to the mirrored start, down to 3 mm under the plate's top.
  const ProbeAnimStep* travel = &sc.steps[moved];
  EXPECT_EQ(travel[0].plate, PlateMode::backRight);
  // The lift begins at -15, 2 mm back from the touch at -13. The mirrored start is 170 + 30 = 200
  // and 125 - 17.5 = 107.5.
  EXPECT_EQ(travel[0].to, (std::array<double, 3>{-15, 17.5, 15}));
  EXPECT_EQ(travel[1].to, (std::array<double, 3>{200, 107.5, 15}));
  EXPECT_EQ(travel[2].to, (std::array<double, 3>{200, 107.5, 7}));
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(travel[k].isTravel);
    EXPECT_EQ(travel[k].plateMoved, k == 0);
  }
  const std::vector<ProbeAnimStep> probes = probingSteps(sc);
  ASSERT_EQ(probes.size(), 2u);
  EXPECT_EQ(probes[0].to[0], -13);
  EXPECT_EQ(probes[1].to[0], sc.sizeX + 13) << "sizeX + L + r";
  EXPECT_EQ(probes[1].plate, PlateMode::backRight);
  // After the mirrored pass the tool backs off away from the stock.
  EXPECT_GT(sc.steps.back().to[0], probes[1].to[0]);
}

TEST(ProbeSceneSteps, TwoCornersOnABedZeroedJobEndWithTheBedStep) {
  const ProbeScene sc = buildProbeScene(sceneSetup(true, true, true, CentreMode::twoCorners), sceneParams(false));
  ASSERT_GE(sc.steps.size(), 2u);
  // Last but one, because the retract follows the touch.
  const ProbeAnimStep& touch = sc.steps[sc.steps.size() - 2];
  EXPECT_EQ(touch.kind, 1);
  EXPECT_EQ(touch.axis, 2);
  EXPECT_EQ(touch.plate, PlateMode::onBed);
  EXPECT_EQ(touch.to, (std::array<double, 3>{-42.5, 62.5, -8}));
  EXPECT_EQ(sc.steps.back().to[2], 5);
}

TEST(ProbeSceneSteps, CornerTouchOfThePlateTopIsNotZeroed) {
  const ProbeScene sc = buildProbeScene(sceneSetup(true, true, false), sceneParams(true));
  EXPECT_EQ(sc.start, (std::array<double, 3>{-10, -10, 15}));
  const std::vector<ProbeAnimStep> probes = probingSteps(sc);
  // Two axes were asked for, yet there are three touches: the plate's top comes first and is
  // flagged so that it does not count as a new Z zero.
  ASSERT_EQ(probes.size(), 3u);
  EXPECT_EQ(probes[0].axis, 2);
  EXPECT_TRUE(probes[0].notZeroed);
  EXPECT_EQ(probes[0].to, (std::array<double, 3>{12.5, 12.5, 10})) << "on the plate's top";
  EXPECT_FALSE(probes[1].notZeroed);
  EXPECT_FALSE(probes[2].notZeroed);
  EXPECT_EQ(probes[1].to[0], -13);
  EXPECT_EQ(probes[2].to[1], -13);
}

TEST(ProbeSceneSteps, CentreMarkLaysThePlateUnderTheTool) {
  const ProbeScene sc = buildProbeScene(sceneSetup(true, true, true, CentreMode::mark), sceneParams(true));
  EXPECT_EQ(sc.initialPlate, PlateMode::none);
  // The tool begins 2 mm over the mark, lower than the plate is thick, so it has to rise to 15
  // before the plate fits under it.
  EXPECT_EQ(sc.start, (std::array<double, 3>{85, 62.5, 2}));
  const std::vector<ProbeAnimStep> probes = probingSteps(sc);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].plate, PlateMode::underTool);
  EXPECT_EQ(probes[0].to, (std::array<double, 3>{85, 62.5, 10}));
  ASSERT_FALSE(sc.steps.empty());
  EXPECT_TRUE(sc.steps[0].isTravel);
  EXPECT_EQ(sc.steps[0].to[2], 15);
}

TEST(ProbeSceneSteps, NoTravelStandsStill) {
  const std::vector<ProbeSetup> setups = {
      sceneSetup(false, false, true),
      sceneSetup(true, false, true),
      sceneSetup(false, true, false),
      sceneSetup(true, true, true),
      sceneSetup(true, true, false, CentreMode::twoCorners),
      sceneSetup(false, true, true, CentreMode::twoCorners),
      sceneSetup(true, false, true, CentreMode::mark, true),
  };
  for (bool onStock : {true, false}) {
    for (const ProbeSetup& s : setups) {
      const ProbeScene sc = buildProbeScene(s, sceneParams(onStock));
      ASSERT_FALSE(sc.steps.empty());
      // With the check on later steps this makes one unbroken path from the start; a gap would
      // show as the tool jumping.
      EXPECT_EQ(sc.steps[0].from, sc.start);
      for (size_t i = 0; i < sc.steps.size(); ++i) {
        if (sc.steps[i].isTravel) {
          EXPECT_NE(sc.steps[i].from, sc.steps[i].to) << i;
        }
        if (i > 0) {
          EXPECT_EQ(sc.steps[i].from, sc.steps[i - 1].to) << i;
        }
      }
    }
  }
}

}  // namespace
}  // namespace mirsel
