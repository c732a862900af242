// The probing picture's timeline and captions over the scenes of the routines, without a GPU.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "machineui/probeanim.h"
#include "post/gcodewriter.h"
#include "probe_test_support.h"

namespace mirsel {
namespace {

// Checks how a routine's scene becomes timed segments and captions, with no drawing involved. A
// setup and its sizes go through probeIllustrationScene to give steps, probeTimeline turns these
// into segments laid end to end, and probeCaption and probeSegmentAt read the result. One test
// walks the steps and segments of real routines side by side and works out each duration again
// from the step's length. The other builds a small scene by hand to reach the shortest duration
// and the plain pause.
struct ProbeAnimCase {
  const char* what;
  bool x, y, z;
  CentreMode mode;
  bool zOnBed;
};

ProbeSetup probeAnimTestSetup(const ProbeAnimCase& c) {
  return probetest::setupOf(c.x, c.y, c.z, ProbeCorner::frontLeft, c.mode, c.zOnBed);
}

ProbeIllustration probeAnimTestSizes(bool zOnBed) {
  return probetest::sizesFor(zOnBed);
}

// Straight-line distance over the three axes, worked out here from the step's ends so that
// durations are checked against the geometry and not against the timeline's own figures.
double probeAnimTestLength(const ProbeAnimStep& st) {
  return std::hypot(st.to[0] - st.from[0], st.to[1] - st.from[1], st.to[2] - st.from[2]);
}

// Asks for the caption of each segment in playing order and drops the plain "Move". Repeats are
// kept, so two jogs in a row give the same text twice.
std::vector<std::string> probeAnimTestCaptions(const ProbeSetup& s, const ProbeScene& scene,
                                               const ProbeTimeline& tl) {
  std::vector<std::string> out;
  for (size_t i = 0; i < tl.segments.size(); ++i)
    if (std::string c = probeCaption(s, scene, tl, int32_t(i)); c != "Move") out.push_back(c);
  return out;
}

// Every segment's length from the step it plays, the probing moves numbered in order, and the
// captions (without the plain moves) in the order they show.
TEST(ProbeAnimTimeline, SegmentsAndCaptionsFollowTheRoutinesMoves) {
  struct Case {
    ProbeAnimCase routine;
    std::vector<std::string> captions;
  };
  // Probe numbers run on across a pause: the second corner starts at 4 after the first one's three
  // touches. A touch that only finds the plate's height takes a number too, as in "XY with the
  // bed", where Z is not ticked but the tool still goes down first.
  const std::vector<Case> cases = {
      {{"corner XYZ", true, true, true, CentreMode::none, false},
       {"Start: put the tool here", "1. Probe Z", "2. Probe X", "3. Probe Y", "End: take the plate off"}},
      {{"XY with the bed", true, true, false, CentreMode::none, true},
       {"Start: put the tool here", "1. Find the plate's top", "2. Probe X", "3. Probe Y",
        "End: take the plate off"}},
      {{"two corners", true, true, true, CentreMode::twoCorners, false},
       {"Start: put the tool here", "1. Probe Z", "2. Probe X", "3. Probe Y",
        "Pause: plate on the opposite corner", "Jog to the opposite corner", "Jog to the opposite corner",
        "4. Find the plate's top", "5. Probe X (2nd corner)", "6. Probe Y (2nd corner)",
        "End: zero half way between the corners"}},
      {{"centre mark with Z", true, true, true, CentreMode::mark, false},
       {"Start: tool over the centre mark", "Raise the tool", "Pause: plate under the tool", "1. Probe Z",
        "End: take the plate off"}},
      {{"centre mark without Z", true, true, false, CentreMode::mark, false},
       {"Start: tool over the centre mark", "End: X and Y zeroed here"}},
      {{"Z on the stock", false, false, true, CentreMode::none, false},
       {"Start: put the tool here", "1. Probe Z", "End: take the plate off"}},
      {{"Z on the bed", false, false, true, CentreMode::none, true},
       {"Start: put the tool here", "1. Probe Z", "End: take the plate off"}},
      // Not a setup the panel makes (Z goes alone with the plate on the bed), but the scene plays
      // it and the captions name the bed step.
      {{"two corners, Z on the bed", true, true, true, CentreMode::twoCorners, true},
       {"Start: put the tool here", "1. Probe Z", "2. Probe X", "3. Probe Y",
        "Pause: plate on the opposite corner", "Jog to the opposite corner", "Jog to the opposite corner",
        "4. Find the plate's top", "5. Probe X (2nd corner)", "6. Probe Y (2nd corner)",
        "Pause: plate flat on the bed", "Jog over the plate", "Jog over the plate", "7. Probe Z on the bed",
        "End: zero half way between the corners"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine.what);
    const ProbeSetup s = probeAnimTestSetup(c.routine);
    const ProbeScene scene = probeIllustrationScene(s, probeAnimTestSizes(c.routine.zOnBed));
    const ProbeTimeline tl = probeTimeline(scene);
    // The first and last segments are read below, so Start and End must both exist.
    ASSERT_GE(tl.segments.size(), 2u);
    EXPECT_EQ(tl.segments.front().kind, ProbeSegmentKind::start);
    EXPECT_DOUBLE_EQ(tl.segments.front().end, 1.4);
    // Index of the next segment to match, starting after Start. A step uses one segment, or two
    // when the plate was moved before it.
    size_t at = 1;
    int32_t probes = 0;
    for (size_t i = 0; i < scene.steps.size(); ++i) {
      const ProbeAnimStep& st = scene.steps[i];
      // The pause for moving the plate comes before the step that carries the flag, and has a
      // fixed length of 2.2 s.
      if (st.plateMoved) {
        ASSERT_LT(at, tl.segments.size());
        EXPECT_EQ(tl.segments[at].kind, ProbeSegmentKind::pause);
        EXPECT_NEAR(tl.segments[at].end - tl.segments[at].start, 2.2, 1e-9);
        ++at;
      }
      ASSERT_LT(at, tl.segments.size());
      const ProbeSegment& g = tl.segments[at++];
      EXPECT_EQ(g.kind, ProbeSegmentKind::move);
      EXPECT_EQ(g.step, int32_t(i));
      // Probing moves play at 14 mm/s and others at 60. The floor of 0.12 s keeps very short moves
      // visible: at 60 mm/s it takes over below 7.2 mm.
      const double speed = st.kind == 1 ? 14 : 60;
      EXPECT_NEAR(g.end - g.start, std::max(0.12, probeAnimTestLength(st) / speed), 1e-9);
      // The count goes up only on probing moves. Other moves must carry 0.
      EXPECT_EQ(g.probeNumber, st.kind == 1 ? ++probes : 0);
    }
    // One segment is left over once the steps are used up, and that has to be End.
    ASSERT_EQ(at + 1, tl.segments.size());
    EXPECT_EQ(tl.segments.back().kind, ProbeSegmentKind::end);
    EXPECT_NEAR(tl.segments.back().end - tl.segments.back().start, 1.8, 1e-9);
    EXPECT_DOUBLE_EQ(tl.loop, tl.segments.back().end);
    // Segments leave no gap and do not overlap, so a time within the loop always has a segment to
    // show.
    for (size_t i = 1; i < tl.segments.size(); ++i)
      EXPECT_DOUBLE_EQ(tl.segments[i].start, tl.segments[i - 1].end);
    EXPECT_EQ(probeAnimTestCaptions(s, scene, tl), c.captions);
    // The loop's very end still lies in End.
    EXPECT_EQ(probeSegmentAt(tl, tl.loop), int32_t(tl.segments.size()) - 1);
  }
}

// A scene made by hand: a very short move, a pause before a plate that is not one of the named
// places, the operator's jog after it and a probing move.
TEST(ProbeAnimTimeline, ShortMovesPlainPausesAndJogs) {
  ProbeScene scene;
  scene.start = {0, 0, 5};
  scene.initialPlate = PlateMode::none;
  ProbeAnimStep nudge;
  nudge.from = {0, 0, 5};
  nudge.to = {0.5, 0, 5};
  ProbeAnimStep jog;
  jog.from = nudge.to;
  jog.to = {0.5, 120, 5};
  // This flag puts a pause ahead of the jog, which is why three steps make six segments with Start
  // and End.
  jog.plateMoved = true;
  jog.plate = PlateMode::frontLeft;
  ProbeAnimStep touch;
  touch.from = jog.to;
  touch.to = {7.5, 120, 5};
  // Kind 1 marks a probing move and axis 0 makes its caption say X. It is 7 mm long, so at 14 mm/s
  // it lasts 0.5 s.
  touch.kind = 1;
  touch.axis = 0;
  touch.plate = PlateMode::frontLeft;
  scene.steps = {nudge, jog, touch};
  const ProbeSetup s = probeAnimTestSetup({"X", true, false, false, CentreMode::none, false});
  const ProbeTimeline tl = probeTimeline(scene);
  ASSERT_EQ(tl.segments.size(), 6u);
  // The nudge of 0.5 mm would take about 0.008 s at 60 mm/s, so the floor applies.
  EXPECT_NEAR(tl.segments[1].end - tl.segments[1].start, 0.12, 1e-12);
  // Segment 2 is the pause, so the 120 mm jog is segment 3: 120 / 60 = 2 s.
  EXPECT_NEAR(tl.segments[3].end - tl.segments[3].start, 2.0, 1e-12);
  EXPECT_NEAR(tl.segments[4].end - tl.segments[4].start, 0.5, 1e-12);
  // Start, nudge, pause, jog, touch and End add up to 9.02 s.
  EXPECT_NEAR(tl.loop, 1.4 + 0.12 + 2.2 + 2.0 + 0.5 + 1.8, 1e-12);
  const std::vector<std::string> want = {"Start: put the tool here", "Move",       "Pause",
                                         "Jog over the plate",       "1. Probe X", "End: take the plate off"};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(probeCaption(s, scene, tl, int32_t(i)), want[i]);
  // Half way through the pause the pause still shows.
  EXPECT_EQ(probeSegmentAt(tl, 1.4 + 0.12 + 1.1), 2);
}

}  // namespace
}  // namespace mirsel
