// The machine screens over the real controller thread, frames stepped by the test: the link runs
// on a clock the test moves, against the built-in demo or a controller behind socat.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "link_support.h"
#include "machine/controller.h"
#include "machinejobs/machinestate.h"
#include "machineui_fixture.h"

namespace mirsel::machineuitest {

class MachineUiOnLink : public MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    link = std::make_unique<ControllerLink>(linktest::testServices(clock));
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) { link->post(std::move(m)); };
    h.postJog = [this](const std::string& line) { link->postJog(line); };
    h.status = [this] { return link->status(); };
    h.settings = [this] { return link->settings(); };
  }
  void TearDown() override {
    disconnectMachine(app);
    framesUntil([this] { return app.machineStatus.connState == ConnectionState::disconnected; }, "closed");
    MachineUiTest::TearDown();
    link.reset();
  }
  // What a frame's machine phase does before the drawing; the per-frame update by default.
  virtual void machinePhase() { updateMachine(app); }
  // Frames (the machine phase, then the drawing) until the condition holds; a failure after 15 s
  // or more.
  bool framesUntil(const std::function<bool()>& done, const std::string& what) {
    for (int i = 0; i < 3000; ++i) {
      machinePhase();
      frame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "no frame saw: " << what << " (" << linktest::statusSummary(app.machineStatus)
                  << "); shown: " << shownLabels();
    return false;
  }
  std::string shownLabels() const {
    std::string seen;
    for (const auto& [label, r] : shown) seen += "[" + label + "] ";
    return seen;
  }
  void clickNow(const std::string& label) {
    updateMachine(app);
    click(label);
  }

  linktest::TestClock clock;
  std::unique_ptr<ControllerLink> link;
};

}  // namespace mirsel::machineuitest
