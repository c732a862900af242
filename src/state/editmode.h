// What the window is doing to the project at this moment: the view it shows, the mouse tool and the
// drag under way, and whether the stock simulation is playing. The views steer it with the mouse;
// the project commands, the forms and the machine screens set it when a command changes the view
// or ends a tool, so it lives here, below all of them.
#pragma once
#include <cstdint>

namespace mirsel {

// The view the main window shows.
enum class MainView : uint8_t { design2D, model3D, machine };

// The 2D view's mouse tools.
enum class ToolMode : uint8_t {
  select = 0, nodeEdit, rectangle, circle, ellipse, polygon, star, polyline, text,
  measure, pan, arc, dimension, bezier, freehand, smartCut, fillet,
};
inline constexpr int kToolModeCount = 17;
// The number of a tool, for tables indexed by tool.
constexpr int toolModeIndex(ToolMode mode) { return static_cast<int>(mode); }
static_assert(toolModeIndex(ToolMode::fillet) + 1 == kToolModeCount, "the count follows the last tool");

struct EditState {
  MainView mainView = MainView::design2D;
  ToolMode toolMode = ToolMode::select;
  // The views' drag under way (0 none); its kinds are the views' own.
  uint8_t dragMode = 0;
  // The stock simulation's animation: playing, running to the end, moving to a chosen move.
  bool simPlaying = false, simRunningToEnd = false, simMovingTo = false;
  // Whether a 3D component was picked more recently than a vector: the forms that measure against
  // "the object selected last" take the component then. The frame follows both selections.
  bool componentPickedLast = false;
};

// The simulation's animation stops where it stands.
inline void stopSimulationPlayback(EditState& e) { e.simPlaying = e.simRunningToEnd = e.simMovingTo = false; }

}  // namespace mirsel
