// The manual's screenshots: one row per picture, each a scene of the program reached the way the
// user reaches it (the call its menu command or button makes, then scripted input events), drawn on
// a real window until nothing asks for another frame, and written as the window's picture cropped.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codecs/image.h"
#include "platform/input.h"
#include "state/appcontext.h"
#include "geometry/types.h"

namespace mirsel {
struct MainLoopState;
}

namespace mirsel::shots {

// A labelled widget of the last drawn frame, as the toolkit reported it.
struct ShotWidget {
  std::string context;
  std::string label;
  Rect rect;
};

class ShotWindow;

// One scene being made: the program's context on its own window, the loop that draws it and the
// widgets the last frame reported.
class Scene {
 public:
  Scene(AppContext& app, MainLoopState& loop, std::shared_ptr<ShotWindow> window);

  AppContext& app;
  MainLoopState& loop;

  // Draws one frame after the input queued so far.
  void frame();
  // Draws until no frame is asked for (and at least a few frames).
  void settle();
  // The widget of the label drawn in the last frame (in the context, when one is given).
  std::optional<ShotWidget> widget(const std::string& label, const std::string& context = "") const;
  // The widget, which must be there; raises naming it otherwise.
  ShotWidget need(const std::string& label, const std::string& context = "") const;
  // Input through the platform layer's event queue, seen by the next frame.
  void send(const InputEvent& e);
  void pointTo(double x, double y);
  // Moves there, presses and releases the left button, each in a frame of its own.
  void clickAt(double x, double y);
  void click(const std::string& label, const std::string& context = "");
  // The last of the widgets of the label: a control drawn after its own caption.
  void clickLast(const std::string& label);
  void key(Key key, uint8_t modifiers = 0);
  void type(const std::string& text);
  const std::vector<ShotWidget>& widgets() const { return lastFrame_; }
  // Crop of the picture in window pixels; a zero width keeps the whole window.
  Rect crop;
  // Drawn over the window's picture before it is cropped: what the picture shows that the program
  // itself never draws (the phone's own on-screen keyboard).
  std::function<void(Image&)> overlay;

  // Used by the runner.
  void collect(const std::string& context, const std::string& label, const Rect& r);
  void capture(const std::string& path);

 private:
  std::shared_ptr<ShotWindow> window_;
  std::vector<ShotWidget> current_, lastFrame_;
};

struct ShotRow {
  const char* name;
  int32_t width, height;      // the window
  Rect crop;                  // in window pixels; zero width for the whole window
  const char* context;        // where the expected label stands ("" for anywhere)
  const char* label;          // what the scene's window or dialog reports when it is on screen
  std::function<void(Scene&)> open;
  bool demo = true;  // the scene starts on the demonstration project, else on a new job
  // A scene that moves for as long as it is shown (a busy bar, a download's progress) never
  // settles: it is drawn for this many frames once open instead, the clock standing where it stands.
  int frames = 0;
};

// Every picture, in the order written.
const std::vector<ShotRow>& shotRows();

// Makes one picture into the folder in this process (a fresh context on a fresh window). Returns
// the exit status; failures are written to standard error naming the row.
int runShot(const ShotRow& row, const std::string& folder, const std::string& expectLabel);

// Runs the scene of the row in this process for the labels its frames draw (what the help label
// file collects): opened and drawn until it settles, no label awaited and no picture taken.
int runLabelScene(const ShotRow& row);

// The scenes that show every tab of the side panels ("tabs") and that open each menu of the bar and
// run its entries one after the other ("menu:TITLE"), for the program with the demonstration project.
std::vector<std::string> labelSceneNames(AppContext& app);
// The row of such a name; nullopt for a name that is not one.
std::optional<ShotRow> labelSceneRow(const std::string& name);

// The widest picture the manual takes.
inline constexpr int32_t kShotMaxWidth = 780;

}  // namespace mirsel::shots
