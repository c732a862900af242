// The jog card drawn for real on llvmpipe under the test Xvfb and read back: over a view of a known
// colour its fill is the card colour at 78 %, and a held arrow takes the theme's pressed colour.
// The frame is written as jogpad.png under the build tree for a person to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/panels/glwindow_fixture.h"
#include "machinejobs/machinestate.h"
#include "machineui/jogpad.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"

namespace mirsel {
namespace {

class JogPadPixels : public ::testing::Test, public PanelsGlWindow {
 protected:
  void SetUp() override {
    openGlWindow(640, 480, 1.0);
    ui->recordRects = true;
    app.machines = {newMachineProfile("Demo CNC")};
    app.machines[0].conn = TransportKind::demo;
    machineJobsHooks().post = [](ControllerMsg) {};
    machineJobsHooks().postJog = [](const std::string&) {};
    ControllerStatus& s = app.machineStatus;
    s.connState = ConnectionState::connected;
    s.firmware = FirmwareKind::grbl;
    s.report.state = ControllerState::idle;
    s.report.hasMPos = s.report.hasWPos = true;
  }
  void TearDown() override {
    machineJobsHooks() = MachineJobsHooks{};
    releaseCanvasGpu(*canvas);
  }
  // Every channel of the pixel at (x, y) within the levels of the colour.
  static ::testing::AssertionResult pixelIs(const Pixels& p, double x, double y, const Color& c, int levels) {
    const uint8_t* q = p.at(int32_t(x), p.height - 1 - int32_t(y));
    const float want[3] = {c.r, c.g, c.b};
    for (int i = 0; i < 3; ++i)
      if (std::abs(int(q[i]) - int(std::lround(want[i] * 255))) > levels)
        return ::testing::AssertionFailure() << "pixel " << int(q[0]) << "," << int(q[1]) << "," << int(q[2])
                                             << " wanted " << want[0] * 255 << "," << want[1] * 255 << ","
                                             << want[2] * 255;
    return ::testing::AssertionSuccess();
  }

  const Rect view{0, 0, 640, 480};
  const Color viewColour{0.6f, 0.4f, 0.2f, 1};
};

TEST_F(JogPadPixels, CardBlendAndAHeldArrow) {
  const auto draw = [this] {
    fillRect(*canvas, view, viewColour);
    drawJogCard(app, view, view.h - 14, {});
  };
  drawPanelFrame(draw);
  const Rect x = shown.at("X+");
  handleUiEvent(*ui, uitest::moveTo(x.x + x.w / 2, x.y + x.h / 2));
  drawPanelFrame(draw);
  handleUiEvent(*ui, uitest::pressAt(x.x + x.w / 2, x.y + x.h / 2));
  const Pixels p = renderPanel(draw, "jogpad.png");
  ASSERT_TRUE(ui->namedRects.count("machine view: jog"));
  const Rect card = ui->namedRects.at("machine view: jog");
  const float a = 0.78f;
  const Color blend{a * 0.08f + (1 - a) * viewColour.r, a * 0.09f + (1 - a) * viewColour.g,
                    a * 0.11f + (1 - a) * viewColour.b, 1};
  EXPECT_TRUE(pixelIs(p, card.x + 2, card.y + card.h / 2, blend, 2));
  EXPECT_TRUE(pixelIs(p, card.x + card.w - 3, card.y + card.h / 2, blend, 2));
  EXPECT_TRUE(pixelIs(p, x.x + 4, x.y + x.h / 2, ui->theme.controlActiveBg, 2));
  const Rect y = shown.at("Y+");
  EXPECT_TRUE(pixelIs(p, y.x + 4, y.y + y.h / 2, ui->theme.controlBg, 2));
  handleUiEvent(*ui, uitest::releaseAt(1, 1));
}

}  // namespace
}  // namespace mirsel
