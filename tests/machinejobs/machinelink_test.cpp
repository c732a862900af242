// The application's side of the link through the real controller thread: a program of the Grbl
// post prepared and streamed to the controller double, frames stepped by the test; and a paused
// incremental program resumed on the double, which follows the parser modes, and on Grbl's own
// firmware in its simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/jsontree.h"
#include "codecs/sha2.h"
#include "link_support.h"
#include "support/machinejobs/linkbench_support.h"
#include "machine/protocol.h"
#include "support/machinejobs/jobfixture_support.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/resume.h"
#include "support/machinejobs/machinejobs_support.h"
#include "post/gcodewriter.h"
#include "post/postdef.h"
#include "state/appcontext.h"
#include "state/machines.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

using linktest::Peer;
using machinejobstest::MachineJobsOnLink;

// A program of the OpenBuilds post (Grbl firmware) for two tools, so with one tool change (M6),
// and an operator pause with its comment after the first tool's cuts.
std::string twoToolProgram() {
  PostDef post = loadPostFile(MIRSEL_SOURCE_DIR "/assets/posts/OpenBuilds_mm.pp", {});
  std::vector<Toolpath> tps;
  for (int k = 1; k <= 2; ++k) {
    Tool t = newTool(k == 1 ? "Rougher" : "Finisher", ToolKind::endMill, k == 1 ? 6 : 3);
    t->toolNumber = k;
    Toolpath tp = newToolpath(k == 1 ? "Pocket" : "Profile", "Profile", t);
    rapidMove(*tp, 10 * k, 10, 5);
    feedMove(*tp, 10 * k, 10, -1, 300);
    feedMove(*tp, 10 * k + 20, 10, -1, 900);
    rapidMove(*tp, 10 * k + 20, 10, 5);
    tps.push_back(tp);
  }
  GcodeJob job;
  job.fileName = "two tools";
  job.xLength = 100;
  job.yLength = 50;
  job.zLength = 12;
  job.homeZ = 20;
  job.safeZ = 5;
  const MappedGcode g = generateMapped(post, tps, job, "two tools.gcode", {});
  std::vector<std::string> lines;
  std::string text;
  size_t at = 0, line = 0;
  while (at <= g.text.size()) {
    size_t e = g.text.find('\n', at);
    if (e == std::string::npos) e = g.text.size();
    text += g.text.substr(at, e - at) + "\n";
    if (static_cast<int32_t>(line) == g.segments.at(0).lastLine) text += "M0 (Turn the clamps)\r\n";
    ++line;
    at = e + 1;
  }
  return text;
}

std::string hashOfLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  return sha256Hex(all);
}

PrepareOptions postOptions(bool keepM6) {
  PrepareOptions o;
  o.name = "two tools";
  o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
  Tool finish = newTool("Finisher", ToolKind::endMill, 3);
  finish->toolNumber = 2;
  o.libraryTools = {finish};
  o.withoutComments = true;
  o.pauseAtM6 = true;
  o.keepM6 = keepM6;
  return o;
}

TEST(PostProgram, GoldenTableOfTheTwoToolProgram) {
  const std::string text = twoToolProgram();
  const JobProgram p = prepareProgram(text, postOptions(false));
  // The markers: one tool change per M6 and the operator's pause with its comment.
  struct Marker {
    std::string text;
    int32_t tool;
  };
  std::vector<Marker> markers;
  int32_t m6Lines = 0;
  for (const ProgramLine& l : p.lines) {
    if (isMarkerLine(l.text)) markers.push_back({l.text.substr(1), l.tool});
    if (hasGcodeWord(l.text, "M6")) ++m6Lines;
  }
  ASSERT_EQ(markers.size(), 2u);
  EXPECT_EQ(markers[0].text, "Turn the clamps");
  EXPECT_EQ(markers[1].text, "Tool change: load T2 Finisher");
  EXPECT_EQ(markers[0].tool, 0);
  EXPECT_EQ(markers[1].tool, 1);
  EXPECT_EQ(m6Lines, 0);
  EXPECT_EQ(p.toolChanges, 1);
  // The first tool is the one in use before any T word: the default tool, until the user picks.
  ASSERT_EQ(p.toolpaths.size(), 2u);
  EXPECT_EQ(p.toolpaths[0]->name, "two tools T-1");
  EXPECT_EQ(p.toolpaths[1]->name, "two tools T2");
  EXPECT_EQ(p.toolpaths[0]->tool->name, "End Mill 6mm");
  EXPECT_EQ(p.toolpaths[1]->tool->name, "Finisher");
  EXPECT_EQ(p.toolNumbers, (std::vector<int32_t>{-1, 2}));
  EXPECT_EQ(p.toolKnown, (std::vector<bool>{false, true}));
  EXPECT_TRUE(p.warnings.empty()) << p.warnings.front();
  EXPECT_EQ(p.sendLines.size(), p.codeLines.size() + 2);
  EXPECT_EQ(p.lineTimes.size(), p.codeLines.size());
  EXPECT_EQ(p.cuttingBounds.min.z, -1);
  EXPECT_EQ(p.cuttingBounds.max.x, 40);
  // Both cuts of each tool went to its own toolpath.
  for (const Toolpath& tp : p.toolpaths) {
    int cuts = 0;
    for (const Move& m : tp->moves) cuts += m.kind != MoveKind::rapid;
    EXPECT_EQ(cuts, 2) << tp->name;
  }
  // With the comments kept the pause line's comment still names the marker, and M6 is cut.
  PrepareOptions keep = postOptions(false);
  keep.withoutComments = false;
  const JobProgram q = prepareProgram(text, keep);
  EXPECT_EQ(q.codeLines.size(), p.codeLines.size() + 14) << "the comment lines are kept";
  for (const std::string& l : q.sendLines) EXPECT_FALSE(hasGcodeWord(stripComments(l), "M6")) << l;
}

TEST_F(MachineJobsOnLink, PostProgramPausesAtEachMarker) {
  for (bool hal : {false, true}) {
    SCOPED_TRACE(hal ? "grblHAL" : "Grbl");
    std::vector<std::string> options = {"--skip", hal ? "6" : "4"};
    if (hal) options.push_back("--hal");
    peer = Peer::doubleOnPty(options);
    useLink();
    connectTo(*peer);
    if (!hal) {
      // The version is the greeting's until the "$I" answer replaces it; which of the two the first
      // frame after connecting sees depends on when the thread reads that answer.
      const std::string port = " on " + peer->tty + " @ 115200";
      const std::string& said = app.status.message;
      EXPECT_TRUE(said == "Connected: Grbl 1.1h" + port || said == "Connected: Grbl 1.1h.20190825:" + port) << said;
    }
    EXPECT_EQ(app.machineStatus.firmware, hal ? FirmwareKind::grblHal : FirmwareKind::grbl);
    const JobProgram job = prepareProgram(twoToolProgram(), postOptions(app.machineStatus.firmware == FirmwareKind::grblHal));
    app.machines[0].safeZ = -100;  // no lift: the double's lines stay those of the program
    startJob(job);
    std::vector<std::string> pauses;
    ASSERT_NO_FATAL_FAILURE(resumeUntilDone(pauses));
    EXPECT_EQ(pauses, (std::vector<std::string>{"Job paused: Turn the clamps",
                                                "Job paused: Tool change: load T2 Finisher"}));
    EXPECT_TRUE(app.status.message.starts_with("Job finished in ")) << app.status.message;
    disconnectMachine(app);
    ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed"));
    std::vector<std::string> code;
    int m6 = 0;
    for (int32_t i : job.codeLines) {
      code.push_back(job.lines[static_cast<size_t>(i)].text);
      m6 += hasGcodeWord(code.back(), "M6");
    }
    EXPECT_EQ(m6, hal ? 1 : 0);
    const auto log = peer->log();
    EXPECT_EQ(log.at("hashed"), std::to_string(code.size()));
    EXPECT_EQ(log.at("sha256"), hashOfLines(code));
    link.reset();
    peer.reset();
  }
}

TEST_F(MachineJobsOnLink, ABuiltJobPausesAtEachToolChange) {
  machinejobstest::setUpTwoToolJob(app, dir);
  app.machines[0].pollMs = 50;
  app.machines[0].resetOnConnect = false;
  peer = Peer::doubleOnPty({"--skip", "4"});
  useLink();
  connectTo(*peer);
  ASSERT_TRUE(buildJobNow(app));
  const JobProgram built = *machineJobsOf(app).job;
  startJob(built);
  std::vector<std::string> pauses;
  ASSERT_NO_FATAL_FAILURE(resumeUntilDone(pauses));
  EXPECT_EQ(pauses, (std::vector<std::string>{"Job paused: Tool change: load T2 Mill 2 (Finish)",
                                              "Job paused: Tool change: load T1 Mill 1 (Clean-up)"}));
  EXPECT_TRUE(app.status.message.starts_with("Job finished in ")) << app.status.message;
}

TEST_F(MachineJobsOnLink, DemoMachineConnectsAndRunsAJobWithItsStates) {
  useLink();
  app.machines[0].conn = TransportKind::demo;
  app.machines[0].startup = {"G55"};
  connectMachine(app);
  EXPECT_EQ(app.status.message, "Connecting to the built-in demo controller...");
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::connected && s.statusCount > 0; },
                         "connected to the demo"));
  EXPECT_TRUE(app.status.message.starts_with("Connected: Grbl 1.1h")) << app.status.message;
  EXPECT_TRUE(app.status.message.ends_with(" on " + app.machineStatus.portLabel)) << app.status.message;
  EXPECT_TRUE(app.machineStatus.isDemo);
  // The startup line's work coordinate system reaches the profile through the status.
  ASSERT_TRUE(frameUntil([](const ControllerStatus& s) { return s.wcsIndex == 1; }, "G55 in force"));
  updateMachine(app);
  EXPECT_EQ(app.machines[0].wcs, 1);

  PrepareOptions o;
  o.name = "demo";
  o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
  startJob(prepareProgram("G21 G90\nG0 Z2\nG1 Z-0.2 F3000\nM0 (Check the depth)\nG1 X2 F3000\nG0 Z2\n", o));
  std::vector<std::string> seen;
  auto note = [&](const ControllerStatus&) {
    if (seen.empty() || seen.back() != app.status.message) seen.push_back(app.status.message);
    return false;
  };
  for (int i = 0; i < 12000 && app.machineStatus.jobState != JobState::done; ++i) {
    updateMachine(app);
    note(app.machineStatus);
    if (app.machineStatus.jobState == JobState::paused && app.machineStatus.report.state == ControllerState::idle) resumeJob(app);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(app.machineStatus.jobState, JobState::done);
  // The first frame of the job may already see it paused: the demo moves fast.
  const auto paused = std::find(seen.begin(), seen.end(), "Job paused: Check the depth");
  ASSERT_EQ(seen.end() - paused, 3);
  EXPECT_EQ(paused[1], "Job running");
  EXPECT_TRUE(paused[2].starts_with("Job finished in ")) << paused[2];
}

// Paused below the lift height (work Z -2, the lift at 10) in G91 G1, on the controller double,
// which follows the parser modes, and on Grbl's own firmware in its simulator: the resumed program
// ends where the unpaused one does, in the same modes.
class IncrementalResumeOnLink : public MachineJobsOnLink {
 protected:
  void endsWhereUnpaused(const std::function<std::unique_ptr<Peer>()>& peerOf);
};

void IncrementalResumeOnLink::endsWhereUnpaused(const std::function<std::unique_ptr<Peer>()>& peerOf) {
  PrepareOptions o;
  o.name = "incremental";
  o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
  const JobProgram unpaused = prepareProgram("G21 G90 G0 X0 Y0 Z0\nG91 G1 Z-2 F600\nG1 X5 Y3\nG1 Z1\nG1 X-2\n", o);
  const JobProgram paused =
      prepareProgram("G21 G90 G0 X0 Y0 Z0\nG91 G1 Z-2 F600\nM0 (Look)\nG1 X5 Y3\nG1 Z1\nG1 X-2\n", o);
  struct End {
    std::array<double, 6> wpos{};
    std::string modes;
    int pauses = 0;
  };
  auto run = [&](const JobProgram& p) {
    End end;
    peer = peerOf();
    useLink();
    connectTo(*peer);
    startJob(p);
    for (;;) {
      if (!frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::paused || s.jobState == JobState::done; },
                      "paused or done"))
        return end;
      if (app.machineStatus.jobState == JobState::done) break;
      ++end.pauses;
      EXPECT_TRUE(frameUntil([](const ControllerStatus& s) {
        return s.report.state == ControllerState::idle && std::abs(s.report.wpos[2] + 2) < 1e-3;
      }, "idle at the pause, Z -2"));
      resumeJob(app);
      frameUntil([](const ControllerStatus& s) { return s.jobState != JobState::paused; }, "resumed");
    }
    sendMachineText(app, "$G");
    const int32_t count = app.machineStatus.statusCount;
    frameUntil([count](const ControllerStatus& s) { return s.statusCount > count + 2 && s.bytesInFlight == 0; },
               "a fresh report");
    end.wpos = app.machineStatus.report.wpos;
    end.modes = app.machineStatus.parserState;
    disconnectMachine(app);
    frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed");
    link.reset();
    peer.reset();
    return end;
  };
  const End a = run(unpaused);
  const End b = run(paused);
  EXPECT_EQ(a.pauses, 0);
  EXPECT_EQ(b.pauses, 1);
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(a.wpos[axis], b.wpos[axis], 1e-3) << axis;
  EXPECT_NEAR(b.wpos[0], 3, 1e-3);
  EXPECT_NEAR(b.wpos[2], -1, 1e-3);
  // The lift's G90 G0 is undone: the modes after the resumed program are the unpaused ones.
  EXPECT_EQ(a.modes, b.modes);
  EXPECT_NE(b.modes.find("G91"), std::string::npos) << b.modes;
  EXPECT_NE(b.modes.find("G1 "), std::string::npos) << b.modes;
}

TEST_F(IncrementalResumeOnLink, OnTheDoubleItEndsWhereItEndsUnpaused) {
  endsWhereUnpaused([] { return Peer::doubleOnPty({"--modal"}); });
}

TEST_F(IncrementalResumeOnLink, OnGrblItEndsWhereItEndsUnpaused) {
  endsWhereUnpaused([] { return Peer::grblSimOnPty(); });
}

// The resume program against the modes a controller is left in: the original streamed to the point
// and the resume program's lead-in leave the double with the same modes (all but the motion mode)
// and position, and the remaining lines reach it byte for byte.
TEST_F(MachineJobsOnLink, TheResumeLeadInPutsTheMachineBackAtThePoint) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int point;
    bool inches;
  };
  const std::vector<Case> cases = {
      {"mm", {"G21 G90 G17", "G55", "T2", "M3 S15000", "G0 X10 Y5 Z5", "G1 Z-2 F400", "G1 X30 Y12 F900", "G1 X40",
              "G1 Y30"}, 7, false},
      {"inch", {"G20 G90", "M3 S9000", "G0 X1 Y1 Z0.2", "G1 Z-0.1 F20", "G1 X2 Y1.5 F40", "G1 X3"}, 5, true},
      {"G91", {"G21 G90 G0 X0 Y0 Z0", "M4 S8000", "G91 G1 Z-2 F600", "G1 X5 Y3", "G1 Z1", "G1 X-2", "G1 Y4"}, 5,
       false},
      {"spindle then dwell", {"G21 G90", "G0 X3 Y4 Z5", "M3 S12000", "G4 P5", "G1 Z-1 F300", "G1 X20 F800", "G1 Y20"},
       5, false},
  };
  struct End {
    std::array<double, 6> wpos{};
    std::string modes;  // all but the motion mode
    std::map<std::string, std::string> log;
  };
  // Streams the lines; only the last `hashLast` code lines go into the double's hash.
  auto run = [&](const std::vector<std::string>& lines, size_t hashLast) {
    End end;
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    PrepareOptions o;
    o.name = "resume";
    o.defaultTool = newTool("End Mill 6mm", ToolKind::endMill, 6);
    const JobProgram p = prepareProgram(text, o);
    const size_t skip = 4 + p.codeLines.size() - std::min(hashLast, p.codeLines.size());
    peer = Peer::doubleOnPty({"--modal", "--skip", std::to_string(skip)});
    useLink();
    connectTo(*peer);
    startJob(p);
    frameUntil([](const ControllerStatus& s) { return s.jobState == JobState::done; }, "done");
    if (hashLast > 0) {
      disconnectMachine(app);
      frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed");
      end.log = peer->log();
      link.reset();
      peer.reset();
      return end;
    }
    sendMachineText(app, "$G");
    const int32_t count = app.machineStatus.statusCount;
    frameUntil([count](const ControllerStatus& s) { return s.statusCount > count + 2 && s.bytesInFlight == 0; },
               "a fresh report");
    end.wpos = app.machineStatus.report.wpos;
    const std::string& modes = app.machineStatus.parserState;
    end.modes = modes.substr(std::min(modes.size(), modes.find(' ')));
    disconnectMachine(app);
    frameUntil([](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed");
    link.reset();
    peer.reset();
    return end;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json job = Json::object();
    job["lines"] = c.lines;
    job["resumeIndex"] = c.point;
    job["inches"] = c.inches;
    const ResumeProgram resumed = buildResumeProgram(job, 10);
    const std::vector<std::string> leadIn(resumed.lines.begin(), resumed.lines.begin() + resumed.leadInCount);
    const std::vector<std::string> rest(resumed.lines.begin() + resumed.leadInCount, resumed.lines.end());
    const End original = run({c.lines.begin(), c.lines.begin() + c.point}, 0);
    const End lead = run(leadIn, 0);
    ASSERT_FALSE(original.modes.empty());
    EXPECT_EQ(lead.modes, original.modes);
    for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(lead.wpos[axis], original.wpos[axis], 1e-3) << axis;
    const End whole = run(resumed.lines, rest.size());
    EXPECT_EQ(whole.log.at("hashed"), std::to_string(rest.size()));
    EXPECT_EQ(whole.log.at("sha256"), hashOfLines(rest));
  }
}

}  // namespace
}  // namespace mirsel
