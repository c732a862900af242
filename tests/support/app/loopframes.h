// Whole frames of the main window on the recording platform window and GPU, with the main loop
// started and the shell's close request, prompts and machine hooks in place: the test hands in the
// events of each frame and reads back where each widget drawn in the last one stands, by its label.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/closeflow.h"
#include "app/frame.h"
#include "app/machinejobshooks.h"
#include "app/mainloop.h"
#include "app/seams.h"
#include "dialogs/dialogshooks.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu_recording.h"
#include "machinejobs/machinestate.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "support/app/scriptedframe.h"
#include "state/settings.h"
#include "support/testsupport.h"

namespace mirsel::apptest {

class LoopFrames : public ::testing::Test {
 protected:
  explicit LoopFrames(const std::string& name) : dir(name), configHome("XDG_CONFIG_HOME", dir.str("config")) {}

  // A fresh context on the window with its loop started; call again for another.
  void startLoop() {
    seams::resetSeams();
    app = std::make_shared<AppContext>();
    loop = MainLoopState{};
    attachMainWindow(*app, platform, 1500, 900);
    app->settings = defaultSettings();
    app->configDir = dir.str("config");
    std::filesystem::create_directories(app->configDir);
    app->document = makeDocument();
    installCloseFlow();
    installMachineJobsHooks(*app);
    installMachine3DSources(*app);
    app->ui->widgetRectReport = [this](const std::string&, const std::string& label, const Rect& r) {
      shown[label] = r;
    };
    startMainLoop(*app, loop);
  }
  void TearDown() override {
    setKeepAwakeHook(nullptr);
    machineJobsHooks() = MachineJobsHooks{};
    dialogsHooks() = DialogsHooks{};
    seams::resetSeams();
  }
  void frame(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    for (const InputEvent& e : events) handleUiEvent(*app->ui, e);
    drawFrame(*app, 0.016);
  }
  bool has(const std::string& label) const { return shown.count(label) > 0; }
  // A click in the middle of the widget the label names, as a user gives it.
  void click(const std::string& label) {
    ASSERT_TRUE(has(label)) << label;
    const Rect r = shown.at(label);
    clickThrough([this](const std::vector<InputEvent>& e) { frame(e); }, r.x + r.w / 2, r.y + r.h / 2);
  }

  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  testsupport::ScratchDir dir;
  testsupport::EnvVar configHome;
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>(1500, 900, 1.0);
  AppContextRef app;
  MainLoopState loop;
  std::map<std::string, Rect> shown;
};

}  // namespace mirsel::apptest
