// The turn-over picture and the two job windows drawn for real on llvmpipe under the test Xvfb: the
// boards' colours and proportions read back, and the Job Setup window and the running-job prompt
// written as PNG files under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "support/ui/canvas_gl.h"
#include "dialogs/closeprompts.h"
#include "dialogs/jobsetup.h"
#include "document/document.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/ui_fixture.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

class JobSetupPixels : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    platform = std::make_shared<RecordingPlatformWindow>(1000, 700, 1.0);
    window = std::make_shared<Window>();
    window->platform = platform;
    window->width = 1000;
    window->height = 700;
    window->scale = 1.0;
    canvas = newCanvasPipeline();
    ui = newUiContext(window, canvas, loadGlyphAtlas(uitest::kDejaVu), loadGlyphAtlas(uitest::kDejaVuBold));
    app.ui = ui;
    app.settings = defaultSettings();
    app.document = makeDocument();
  }
  void TearDown() override { releaseCanvasGpu(*canvas); }
  Pixels drawn(const std::function<void()>& body) {
    beginUiFrame(*ui, 1.0 / 60);
    body();
    endUiFrame(*ui);
    return uitest::renderCanvas(*canvas);
  }
  static const uint8_t* pixelAt(const Pixels& p, double x, double y) {
    return p.at(int32_t(x), p.height - 1 - int32_t(y));
  }
  static bool near(const uint8_t* px, double r, double g, double b, int levels) {
    const auto one = [levels](uint8_t v, double c) { return std::abs(int(v) - int(std::lround(c * 255))) <= levels; };
    return one(px[0], r) && one(px[1], g) && one(px[2], b);
  }

  std::shared_ptr<RecordingPlatformWindow> platform;
  WindowRef window;
  CanvasPtr canvas;
  UiContextPtr ui;
  AppContext app;
};

// A board of 1000 x 100 mm is drawn at the aspect 2.4, the top board as it lies and the bottom one
// after the turn in their own colours; where each board stands follows from the picture's rect.
TEST_F(JobSetupPixels, TheTurnOverBoardsKeepALimitedAspectAndTheirColours) {
  Job job;
  job.width = 1000;
  job.height = 100;
  job.doubleSided = true;
  const Rect r{40, 40, 560, 170};
  const double t = smallFontSize(*ui);
  const double slotW = (r.w - 108) / 2, slotH = r.h - (t + 8) - 30;
  const double w = slotW, h = slotW / 2.4;
  ASSERT_LT(h, slotH);
  const double topX = r.x + 12, y = r.y + 22 + (slotH - h) / 2;
  const double bottomX = r.x + r.w - 12 - slotW;

  // The board with its outline, read along a row (turned front to back: no edge marks at the
  // sides) and a column (turned left to right: none at the top and bottom), clear of the F.
  const auto onBoard = [&](const uint8_t* px) {
    return near(px, 0.86, 0.74, 0.55, 3) || near(px, 0.70 * 0.8, 0.55 * 0.8, 0.36 * 0.8, 40);
  };
  job.flipHorizontal = false;
  const Pixels front = drawn([&] { turnOverDiagram(app, r, job); });
  int left = -1, right = -1;
  for (int x = int(r.x); x < int(r.x + r.w / 2); ++x)
    if (onBoard(pixelAt(front, x, y + 0.85 * h))) {
      if (left < 0) left = x;
      right = x;
    }
  job.flipHorizontal = true;
  const Pixels side = drawn([&] { turnOverDiagram(app, r, job); });
  int top = -1, bottom = -1;
  for (int yy = int(r.y); yy < int(r.y + r.h); ++yy)
    if (onBoard(pixelAt(side, topX + 0.1 * w, yy))) {
      if (top < 0) top = yy;
      bottom = yy;
    }
  EXPECT_NEAR(right - left + 1, w, 1.0);
  EXPECT_NEAR(bottom - top + 1, h, 1.0);
  EXPECT_NEAR(double(right - left + 1) / double(bottom - top + 1), 2.4, 0.06);

  for (const Pixels* p : {&front, &side}) {
    const uint8_t* a = pixelAt(*p, topX + 0.1 * w, y + 0.85 * h);
    EXPECT_TRUE(near(a, 0.86, 0.74, 0.55, 2)) << int(a[0]) << " " << int(a[1]) << " " << int(a[2]);
    const uint8_t* b = pixelAt(*p, bottomX + 0.1 * w, y + 0.5 * h);
    EXPECT_TRUE(near(b, 0.70, 0.55, 0.36, 2)) << int(b[0]) << " " << int(b[1]) << " " << int(b[2]);
  }
  savePng(side, testsupport::scratchFolder() + "/turnover.png");
}

TEST_F(JobSetupPixels, TheJobWindowsAreWrittenForALook) {
  loadJobSetup(app, true);
  JobSetupState& setup = jobSetupOf(app);
  setup.form.width = 1000;
  setup.form.height = 100;
  setup.form.doubleSided = true;
  setup.form.flipHorizontal = true;
  drawn([&] { jobSetupWindow(app); });
  const Pixels jobSetup = drawn([&] { jobSetupWindow(app); });
  const std::string setupPng = testsupport::scratchFolder() + "/jobsetup.png";
  savePng(jobSetup, setupPng);

  setup.dialog->open = false;
  app.machineStatus.jobState = JobState::running;
  openJobRunningPrompt(app, "quit");
  drawn([&] { jobRunningPrompt(app); });
  const Pixels running = drawn([&] { jobRunningPrompt(app); });
  const std::string runningPng = testsupport::scratchFolder() + "/jobrunning.png";
  savePng(running, runningPng);
  EXPECT_TRUE(fs::exists(setupPng));
  EXPECT_TRUE(fs::exists(runningPng));
}

}  // namespace
}  // namespace mirsel
