// Scripted frames of the main window on the recording platform window and GPU: input events handed
// to the UI, one frame drawn around the test's own body, the preferences and dock in a scratch
// configuration folder.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/seams.h"
#include "app/shell.h"
#include "document/mirselfile.h"
#include "support/app/fakewindow.h"
#include "gpu/gpu_recording.h"
#include "platform/recordingwindow.h"
#include "state/dock.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "ui/context.h"

namespace mirsel::apptest {

inline InputEvent keyEvent(Key key, uint8_t modifiers = 0) {
  InputEvent e;
  e.kind = InputEventKind::keyDown;
  e.key = key;
  e.modifiers = modifiers;
  return e;
}

inline InputEvent pointerEvent(InputEventKind kind, double x, double y, MouseButton button = {}) {
  InputEvent e;
  e.kind = kind;
  e.x = x;
  e.y = y;
  e.button = button;
  return e;
}

// A left click at (x, y) as a user gives it: the pointer moved there, pressed and released, a frame
// each, drawn by draw (which takes the frame's events).
template <class Draw>
void clickThrough(Draw&& draw, double x, double y) {
  draw({pointerEvent(InputEventKind::pointerMove, x, y)});
  draw({pointerEvent(InputEventKind::press, x, y, MouseButton::left)});
  draw({pointerEvent(InputEventKind::release, x, y, MouseButton::left)});
}

class ScriptedFrames {
 public:
  RecordingGpu gpu;
  RecordingGpuScope scope{gpu};
  testsupport::ScratchDir dir{"frames"};
  std::shared_ptr<RecordingPlatformWindow> platform;
  AppContextRef app = std::make_shared<AppContext>();
  const char* oldConfigHome = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfigHome = oldConfigHome ? oldConfigHome : "";

  explicit ScriptedFrames(int32_t width = 1500, int32_t height = 900, double zoom = 1) {
    ::setenv("XDG_CONFIG_HOME", dir.str().c_str(), 1);
    platform = std::make_shared<RecordingPlatformWindow>(width, height, 1.0);
    attachMainWindow(*app, platform, width, height);
    app->settings = defaultSettings();
    app->settings.uiScale = zoom;
    app->ui->zoom = zoom;
    app->configDir = dir.str();
    app->document = makeDocument();
    resetDockLayout(*app);
    seams::resetSeams();
  }
  ~ScriptedFrames() {
    seams::resetSeams();
    if (oldConfigHome)
      ::setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
    else
      ::unsetenv("XDG_CONFIG_HOME");
  }
  UiContext& ui() { return *app->ui; }
  // One frame: the events, then the body between the frame's beginning and its end.
  void frame(const std::vector<InputEvent>& events, const std::function<void()>& body) {
    for (const InputEvent& e : events) handleUiEvent(*app->ui, e);
    beginUiFrame(*app->ui, 0.016);
    body();
    endUiFrame(*app->ui);
  }
};

}  // namespace mirsel::apptest
