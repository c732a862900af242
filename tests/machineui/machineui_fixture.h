// What the machine screens' tests share: an application with one serial machine, "Router", and
// the built-in "Demo CNC"; the UI on the recording window and GPU; frames run from lists of input
// events with widgets found by the label they report; and a stand-in link that records everything
// posted ("console:...", "jog:...", "realtime:145", or the message kind's number).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/document.h"
#include "machine/profiles.h"
#include "machinejobs/machinestate.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "support/ui_fixture.h"
#include "ui/context.h"

namespace mirsel::machineuitest {

inline std::vector<InputEvent> typed(const std::string& text) {
  std::vector<InputEvent> out;
  for (char c : text) {
    InputEvent e;
    e.kind = InputEventKind::text;
    e.rune = int32_t(static_cast<unsigned char>(c));
    out.push_back(e);
  }
  return out;
}

class MachineUiTest : public uitest::UiFixture {
 protected:
  MachineUiTest() : scratch("machineui"), configHome("XDG_CONFIG_HOME", scratch.str()) {}
  void SetUp() override {
    app.configDir = scratch.str("cfg");
    app.document = std::make_shared<DocumentData>();
    MachineProfile router = newMachineProfile("Router");
    MachineProfile demo = newMachineProfile("Demo CNC");
    demo.conn = TransportKind::demo;
    app.machines = {router, demo};
    useUi(420, 900, 1.0);
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) {
      if (m.kind == MsgKind::mkConsole) posted.push_back("console:" + m.text);
      else if (m.kind == MsgKind::mkRealtime) posted.push_back("realtime:" + std::to_string(m.byte));
      else posted.push_back(std::to_string(int(m.kind)));
    };
    h.postJog = [this](const std::string& line) { posted.push_back("jog:" + line); };
    h.status = [this] { return app.machineStatus; };
  }
  void TearDown() override { machineJobsHooks() = MachineJobsHooks{}; }

  // A window of that size at scale 1 whose widgets report the rectangles they drew in.
  void useUi(int32_t width, int32_t height, double scale) {
    makeUi(int32_t(width * scale), int32_t(height * scale), scale);
    ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) { shown[label] = r; };
    app.ui = ui;
    app.window = window;
    app.canvas = canvas;
  }

  // A connected Grbl machine, idle, at work position (1, 2, 3) with the work zero at machine
  // (-100, -200, -30).
  void connectedIdle() {
    ControllerStatus& s = app.machineStatus;
    s.connState = ConnectionState::connected;
    s.firmware = FirmwareKind::grbl;
    s.version = "1.1h";
    s.report.state = ControllerState::idle;
    s.report.hasMPos = s.report.hasWPos = true;
    s.workOffset = {-100, -200, -30, 0, 0, 0};
    s.report.wpos = {1, 2, 3, 0, 0, 0};
    s.report.mpos = {-99, -198, -27, 0, 0, 0};
  }

  // One frame of the drawing, after the events; the panel's column is the window's left 320 pixels.
  void frame(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*ui, e);
    beginUiFrame(*ui, 1.0 / 60);
    pushLayoutRect(*ui, {10 * ui->scale, 10 * ui->scale, 320 * ui->scale, 860 * ui->scale});
    if (draw) draw();
    popLayout(*ui);
    endUiFrame(*ui);
  }
  bool has(const std::string& label) const { return shown.count(label) > 0; }
  Rect rectOf(const std::string& label) {
    EXPECT_TRUE(has(label)) << "no widget reported as " << label;
    return has(label) ? shown.at(label) : Rect{};
  }
  void clickAt(double x, double y) {
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y)});
    frame({uitest::moveTo(1, 1)});
  }
  void click(const std::string& label) {
    frame();
    const Rect r = rectOf(label);
    clickAt(r.x + r.w / 2, r.y + r.h / 2);
  }
  // Opens the drop-down list of that identity and clicks its item.
  void pickCombo(const std::string& identity, int32_t item) {
    click(identity);
    const Rect list = ui->popupRect;
    const double offset = scrollState(*ui, widgetId(*ui, identity)).offset;
    clickAt(list.x + list.w / 3, list.y + 4 + (item + 0.5) * itemHeight(*ui) - offset);
  }

  testsupport::ScratchDir scratch;
  testsupport::EnvVar configHome;
  AppContext app;
  std::function<void()> draw;
  std::vector<std::string> posted;
  std::map<std::string, Rect> shown;
};

}  // namespace mirsel::machineuitest
