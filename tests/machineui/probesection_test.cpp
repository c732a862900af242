// The Probe section: the axis boxes' rule for a Z zero on the bed, the explanation and notes word
// for word, the Stop probe button, the measured stock's warning, the typed tool diameter, and the
// probe buttons posting through the stand-in link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machinejobs/machinestate.h"
#include "machineui/machinepanel.h"
#include "machineui/probesection.h"
#include "machineui_fixture.h"
#include "platform/input.h"
#include "post/gcodewriter.h"
#include "probe_test_support.h"
#include "support/machinejobs/machinejobs_support.h"

namespace mirsel {
namespace {

// Covers the Probe section from its wording up to the messages its buttons post. The text tests
// pass plain setups to the functions that build paragraphs and notes and compare whole strings.
// The frame tests draw the section or its axes row, click in it, and then check the settings, the
// run state in machineJobsOf(app), the texts shown and the list of posted messages. Nothing
// answers the posted messages, so a test writes the controller's reply into app.machineStatus
// itself and steps the clock by hand.
ProbeSetup probeSectionSetup(bool x, bool y, bool z, ProbeCorner corner, CentreMode mode, bool zOnBed) {
  return probetest::setupOf(x, y, z, corner, mode, zOnBed);
}

// Shared by the paragraphs and the corner note test, so a change of wording has to reach both
// functions.
const char* const kProbeSectionCornerNoteFR =
    "The plate goes on the front right corner: the job's origin (Job Setup).";
// Given by probeCornerNote for a centre mark. The explanation paragraphs for a centre mark do not
// include it.
const char* const kProbeSectionMarkNote =
    "The job's origin is the centre of the stock. A program can't work out the half way point between two "
    "corners, "
    "so it zeroes X and Y on a centre mark you put the tool over (in the Machine tab, Probe can find the "
    "centre from "
    "two corners instead).";
// Expected from probeBedNote when Z alone is ticked with the zero on the bed, whichever of the two
// wordings is asked for.
const char* const kProbeSectionBedZOnly =
    "Z zero is the bed (Job Setup), so the plate goes flat on the bed beside the stock, not on the stock: "
    "the "
    "stock's thickness never decides where the bed is. The tool lifts over the stock's top afterwards.";

// Paragraphs are compared as a whole list, so a missing, extra or reordered one fails as well as a
// changed word.
TEST(ProbeSectionTexts, ExplanationsWordForWord) {
  struct Case {
    const char* what;
    ProbeSetup setup;
    std::vector<std::string> paragraphs;
  };
  // The tool's starting place depends on the ticked axes. X alone has no touch from above, so the
  // tool starts beside the plate with its tip below the plate's top, while routines that first
  // find the plate's height start above its outer corner. Corner setups add the corner note, and X
  // and Y with the zero on the bed add the bed note too. With nothing ticked the list is empty
  // even though zOnBed is set. The match is exact, down to the space that ends the first paragraph
  // of "corner XYZ".
  const std::vector<Case> cases = {
      {"corner XYZ",
       probeSectionSetup(true, true, true, ProbeCorner::frontRight, CentreMode::none, false),
       {"Hook the plate over the front right corner of the stock, connect its clip and put the tool a few mm "
        "above "
        "the plate's outer corner. Z is probed onto the plate, then X and Y against the plate's edges (the "
        "tool "
        "diameter allowed for). The zero ends on the job's origin. ",
        kProbeSectionCornerNoteFR}},
      {"X alone",
       probeSectionSetup(true, false, false, ProbeCorner::backLeft, CentreMode::none, false),
       {"Hook the plate over the back left corner of the stock, connect its clip and put the tool 20 mm to "
        "the left "
        "of the plate's left edge, half way along it, its tip a few mm below the plate's top. X against the "
        "plate's "
        "left edge (the tool diameter allowed for). The zero ends on the job's origin. Only the ticked axis "
        "moves.",
        "The plate goes on the back left corner: the job's origin (Job Setup)."}},
      {"Y and Z",
       probeSectionSetup(false, true, true, ProbeCorner::frontRight, CentreMode::none, false),
       {"Hook the plate over the front right corner of the stock, connect its clip and put the tool a few mm "
        "above "
        "the plate's outer corner. Z is probed onto the plate, then Y against the plate's front edge (the "
        "tool "
        "diameter allowed for). The zero ends on the job's origin. The unticked axis is not zeroed and ends "
        "where it "
        "started.",
        kProbeSectionCornerNoteFR}},
      {"X and Y, Z zero on the bed",
       probeSectionSetup(true, true, false, ProbeCorner::frontLeft, CentreMode::none, true),
       {"Hook the plate over the front left corner of the stock, connect its clip and put the tool a few mm "
        "above "
        "the plate's outer corner. X and Y against the plate's edges (the tool diameter allowed for). The "
        "zero ends "
        "on the job's origin. Z touches the plate's top first to find its height, but is not zeroed.",
        "The plate goes on the front left corner: the job's origin (Job Setup).",
        "Z zero is the bed (Job Setup), so Z is probed on its own, with the plate laid flat on the bed "
        "beside the "
        "stock: probe X and Y here, then lay the plate on the bed and press Probe Z on the bed."}},
      {"centre mark with Z",
       probeSectionSetup(true, true, true, ProbeCorner::frontLeft, CentreMode::mark, false),
       {"Mark the centre of the stock (lines drawn from corner to corner cross there) and put the tool with "
        "its tip "
        "just above the centre mark of the stock (where lines drawn corner to corner cross). Probe XYZ "
        "zeroes X and Y "
        "where the tool stands, then you raise the tool, lay the plate flat on the stock under it and press "
        "Probe Z. "
        "It is only as good as your eye (about half a mm): Two corners is more accurate."}},
      {"centre mark, X alone",
       probeSectionSetup(true, false, false, ProbeCorner::frontLeft, CentreMode::mark, false),
       {"Mark the centre of the stock (lines drawn from corner to corner cross there) and put the tool with "
        "its tip "
        "just above the centre mark of the stock (where lines drawn corner to corner cross). Probe X zeroes "
        "X where "
        "the tool stands. It is only as good as your eye (about half a mm): Two corners is more accurate."}},
      {"two corners",
       probeSectionSetup(true, true, true, ProbeCorner::frontLeft, CentreMode::twoCorners, false),
       {"The job's origin is the centre of the stock: it is found from two opposite corners. Hook the plate "
        "over the "
        "front left corner, connect its clip and put the tool a few mm above the plate's outer corner, then "
        "press "
        "Probe XYZ. Then hook the plate over the back right corner, jog the tool a few mm above the plate's "
        "outer "
        "corner and press Probe the back right corner. X and Y zero goes half way between the corners, so "
        "the "
        "stock's size in Job Setup plays no part (the size probed is shown)."}},
      {"Z on the stock",
       probeSectionSetup(false, false, true, ProbeCorner::frontLeft, CentreMode::none, false),
       {"Lay the plate on the stock under the tool, a few mm below its tip, and connect its clip. The tool "
        "probes "
        "down, the work Z is set to the stock's top allowing for the plate's thickness, then the tool lifts "
        "off."}},
      {"Z on the bed",
       probeSectionSetup(false, false, true, ProbeCorner::frontLeft, CentreMode::none, true),
       {"Lay the plate flat on the bed beside the stock, under the tool and a few mm below its tip, and "
        "connect its "
        "clip. The tool probes down, the work Z is set to the bed allowing for the plate's thickness, then "
        "the tool "
        "lifts over the stock's top."}},
      {"nothing", probeSectionSetup(false, false, false, ProbeCorner::frontLeft, CentreMode::none, true), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(probeExplanationParagraphs(c.setup), c.paragraphs);
  }
}

// The second argument of probeBedNote picks between two wordings: true points to the Probe Z on
// the bed button, false tells the reader to tick Z alone.
TEST(ProbeSectionTexts, CornerAndBedNotesInBothWordings) {
  EXPECT_EQ(probeCornerNote(probeSectionSetup(true, true, false, ProbeCorner::frontRight, CentreMode::none, false)),
            kProbeSectionCornerNoteFR);
  EXPECT_EQ(probeCornerNote(probeSectionSetup(true, false, false, ProbeCorner::frontLeft, CentreMode::mark, false)),
            kProbeSectionMarkNote);
  // Two corners find the centre by themselves and Z alone uses no corner, so neither has a corner
  // note.
  EXPECT_EQ(probeCornerNote(probeSectionSetup(true, true, false, ProbeCorner::frontLeft, CentreMode::twoCorners, false)), "");
  EXPECT_EQ(probeCornerNote(probeSectionSetup(false, false, true, ProbeCorner::frontLeft, CentreMode::none, false)), "");

  const ProbeSetup xOnBed = probeSectionSetup(true, false, false, ProbeCorner::frontLeft, CentreMode::none, true);
  // Both wordings open with this sentence and differ only in what follows it.
  const std::string head =
      "Z zero is the bed (Job Setup), so Z is probed on its own, with the plate laid flat on the bed beside "
      "the "
      "stock: ";
  // The note names just the ticked axis: "probe X here", where the paragraphs for both axes say
  // "probe X and Y here".
  EXPECT_EQ(probeBedNote(xOnBed, true),
            head + "probe X here, then lay the plate on the bed and press Probe Z on the bed.");
  EXPECT_EQ(probeBedNote(xOnBed, false),
            head + "tick Z alone for that (X and Y can't be probed in the same go).");
  const ProbeSetup zOnBed = probeSectionSetup(false, false, true, ProbeCorner::frontLeft, CentreMode::none, true);
  EXPECT_EQ(probeBedNote(zOnBed, true), kProbeSectionBedZOnly);
  EXPECT_EQ(probeBedNote(zOnBed, false), kProbeSectionBedZOnly);
  // No note without a ticked axis, even with the zero on the bed, and none when the zero is on the
  // stock, whatever is ticked.
  EXPECT_EQ(probeBedNote(probeSectionSetup(false, false, false, ProbeCorner::frontLeft, CentreMode::none, true), true), "");
  EXPECT_EQ(probeBedNote(probeSectionSetup(true, true, true, ProbeCorner::frontLeft, CentreMode::none, false), true), "");
}

// Draws the whole section over a job of 600 x 400 x 18 mm, the size that the measured stock is
// compared with.
class ProbeSectionFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    app.document->job.width = 600;
    app.document->job.height = 400;
    app.document->job.thickness = 18;
    draw = [this] { drawProbeSection(app); };
    // A frame has to be drawn before the click, as the click needs to find the section's header on
    // screen.
    frame();
    click("Probe");  // the section opens closed
  }
  // Writes the settings directly instead of clicking the boxes, so the rule between Z and the
  // other axes is not applied here. The next frame shows the result.
  void tick(bool x, bool y, bool z) {
    app.settings.probeX = x;
    app.settings.probeY = y;
    app.settings.probeZ = z;
  }
};

// With the zero on the bed, Z needs the plate in another place than X and Y do, so it can't be
// ticked together with them.
TEST_F(ProbeSectionFrames, AxesRowKeepsZApartOnTheBed) {
  bool x = false, y = false, z = true;
  bool bed = true;
  bool changed = false;
  // Replaces the section with the row alone, working on the local variables. The flag is written
  // again at each draw, so it tells about the last frame only.
  draw = [&] { changed = probeAxesRow(*ui, x, y, z, bed); };
  click("X");
  EXPECT_TRUE(x);
  EXPECT_FALSE(z) << "ticking X unticks Z";
  click("Y");
  EXPECT_TRUE(y);
  // X and Y are both ticked by now, so one click has to clear the two of them.
  click("Z");
  EXPECT_TRUE(z);
  EXPECT_FALSE(x) << "ticking Z unticks X and Y";
  EXPECT_FALSE(y);
  // On entry a Z ticked with X is unticked, and that counts as a change.
  x = true;
  frame();
  EXPECT_TRUE(changed);
  EXPECT_FALSE(z);
  // Without the bed the boxes are independent.
  bed = false;
  // X is ticked and Z is not at this point, so the click must add Z and leave X alone.
  click("Z");
  EXPECT_TRUE(x);
  EXPECT_TRUE(z);
}

TEST_F(ProbeSectionFrames, StopProbeShowsOnlyWhileProbing) {
  connectedIdle();
  frame();
  EXPECT_FALSE(has("Stop probe"));
  // A reference into the app's own state, so setting its fields acts on the next frame without
  // starting a real probe.
  ProbeRun& run = machineJobsOf(app).probe;
  run.routineActive = true;
  frame();
  EXPECT_TRUE(has("Stop probe"));
  run.routineActive = false;
  // A pending Z touch is enough to show the button, even with no routine active.
  run.zProbePending = 1;
  frame();
  EXPECT_TRUE(has("Stop probe"));
  // Cleared so that the list compared below holds just what the click posts.
  posted.clear();
  click("Stop probe");
  EXPECT_EQ(app.status.message, "Probe stopped");
  // Messages are recorded as text, here the message kind's number alone. Comparing the whole list
  // also shows that stopping posts nothing else.
  EXPECT_EQ(posted, std::vector<std::string>{std::to_string(int(MsgKind::mkDropQueue))});
  frame();
  // Stopping must have cleared the pending touch, since that was what kept the button on screen.
  EXPECT_FALSE(has("Stop probe"));
}

TEST_F(ProbeSectionFrames, MeasuredStockWarningAndTypedDiameter) {
  tick(true, true, false);
  // Here the stock is 2 mm narrower than the job, which is enough for the warning.
  machineJobsOf(app).probe.measuredSize = {598, 400};
  frame();
  EXPECT_TRUE(
      has("The stock probed 598 x 400 but Job Setup says 600 x 400: the zero is on the stock's real centre, "
          "but check Job Setup, the toolpaths are laid out on its size."));
  // Half a millimetre off gives the plain line with both sizes and not the warning, so the
  // tolerance lies somewhere from 0.5 up to 2 mm.
  machineJobsOf(app).probe.measuredSize = {600.5, 400};
  frame();
  EXPECT_TRUE(has("Stock probed 600.5 x 400 mm (Job Setup 600 x 400)"));

  const Rect r = rectOf("Tool diameter");
  // Aims 30 pixels in from the right end of the row, where the number is typed, and not at its
  // label.
  const double x = r.x + r.w - 30, y = r.y + r.h / 2;
  frame({uitest::pressAt(x, y)});
  // The release completes the click into the field, then Ctrl+A selects the old number so that the
  // typed 0 replaces it and is not added to it.
  frame({uitest::releaseAt(x, y), uitest::keyEvent(Key::a, modControl)});
  frame(machineuitest::typed("0"));
  frame({uitest::keyEvent(Key::enter)});
  frame({uitest::moveTo(1, 1)});
  // A diameter of 0 is not accepted as typed: the value is raised to 0.01.
  EXPECT_DOUBLE_EQ(machineJobsOf(app).probeToolDiameterOverride, 0.01);
}

// Follows one Z probe from the click, through the contact, to the end of the routine.
TEST_F(ProbeSectionFrames, ProbeZPostsTheTouchAndShowsTheContact) {
  // Holds the machine's time still for the test, so the wait of a second depends on setAt and not
  // on how fast the test runs.
  machinejobstest::HeldMachineClock clock;
  connectedIdle();
  tick(false, false, true);
  frame();
  ASSERT_TRUE(has("Probe Z"));
  posted.clear();
  click("Probe Z");
  ASSERT_FALSE(posted.empty());
  std::string sent;
  // The messages are joined into one text, so the searches below do not depend on how the program
  // is split among them. They check that the commands are there, not their order.
  for (const std::string& p : posted) sent += p + "\n";
  EXPECT_NE(sent.find("G91 G21"), std::string::npos) << sent;
  // G38.2 probes towards the plate and counts as an error if nothing is touched. It follows G91,
  // so Z-25 means at most 25 mm down from where the tool stands, at 100 mm/min.
  EXPECT_NE(sent.find("G38.2 Z-25 F100"), std::string::npos) << sent;
  // Absolute positions have to come back afterwards, or later moves would be taken as relative.
  EXPECT_NE(sent.find("G90"), std::string::npos) << sent;
  frame();
  EXPECT_TRUE(has("Probing..."));

  ControllerStatus& s = app.machineStatus;
  // The contact is reported the way a controller would do it: the count goes up, with the outcome
  // and the position beside it.
  s.probeCount = 1;
  s.probeOk = true;
  s.probePos = {-99, -198, -41.25};
  // The frame's machine step takes the contact, as the application does before drawing.
  draw = [this] {
    updateMachine(app);
    drawProbeSection(app);
  };
  // The routine ends once the controller has been idle with nothing in flight for a second.
  for (int i = 1; i <= 70; ++i) {
    // Seventy steps of a sixtieth reach about 1.17 s, just past the second of idling the routine
    // waits for.
    clock.setAt(i / 60.0);
    frame();
  }
  EXPECT_EQ(machineJobsOf(app).probe.zProbePending, 0);
  EXPECT_FALSE(machineJobsOf(app).probe.routineActive);
  // The value shown is the Z of probePos as reported, with no plate thickness taken off.
  EXPECT_TRUE(has("Last probe Z -41.25"));
  // Only the outcome changes while the count stays at 1, so the line follows the current status
  // and needs no new probe.
  s.probeOk = false;
  frame();
  EXPECT_TRUE(has("Last probe failed"));
}

}  // namespace
}  // namespace mirsel
