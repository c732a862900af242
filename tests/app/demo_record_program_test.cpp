// The real program recording: numbered frames from frame_0000.png on, never more than three times
// the recording's length, and a normal exit once the simulation's tail is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/demo.h"
#include "support/app/apprun.h"
#include "demorun.h"

namespace mirsel::apptest {
namespace {

TEST(RecordProgram, FramesAreNumberedFromTheFirstAndTheRunEndsByItself) {
  DemoRun record("recordrun");
  ASSERT_FALSE(record.server.display.empty()) << "Xvfb did not start";
  record.env.extra["MIRSEL_RECORD"] = record.dir.str("frames");
  // The shortest recording the program takes: every frame is a whole-window picture, and the
  // simulation's tail alone is 45 of them. The in-process tests count the frames of longer ones.
  record.env.extra["MIRSEL_RECORD_FRAMES"] = "60";
  RunningProgram r(kProgram, {}, record.env, record.dir.str("err.txt"), record.dir.str());
  EXPECT_EQ(r.wait(800), 0) << r.errText();
  const std::vector<std::string> frames = filesByTime(record.dir.str("frames"));
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front(), "frame_0000.png");
  EXPECT_LE(frames.size(), 180u);
  // 44 frames after the simulation ended.
  EXPECT_GT(frames.size(), 44u);
  // Numbered without gaps, in the order written.
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], recordFileName(int32_t(i)));
}

}  // namespace
}  // namespace mirsel::apptest
