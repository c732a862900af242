// The jog pad, the jog card and the arrow keys in scripted frames against a stand-in link that
// records what is posted: steps at the right feed, one long jog per press and one cancel per
// release, the keys taken only when the Machine view may jog, and the card's place over the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "machine/controller.h"
#include "machinejobs/machinestate.h"
#include "machineui/jogpad.h"
#include "machineui_fixture.h"
#include "platform/input.h"
#include "support/ui_fixture.h"

namespace mirsel {
namespace {

// Shared base for the scripted tests: draw holds what a frame shows, and posted collects what is
// sent. A derived fixture swaps draw after calling this SetUp and keeps the connected, idle
// machine and the step choice.
class JogPadFrames : public machineuitest::MachineUiTest {
 protected:
  void SetUp() override {
    MachineUiTest::SetUp();
    connectedIdle();
    machineJobsOf(app).jogStepIndex = 2;  // 10 mm
    draw = [this] { drawJogPad(app, "mc", {20, 20, 50, 36, 4, 20}); };
  }
  std::vector<std::string> jogs() const {
    std::vector<std::string> out;
    // rfind with position 0 can match only at the start, so this is a prefix test; other messages
    // are skipped and the jogs keep their posting order.
    for (const std::string& p : posted)
      if (p.rfind("jog:", 0) == 0) out.push_back(p.substr(4));
    return out;
  }
  // A jog cancel is recorded as its kind's decimal number and nothing else, so whole strings are
  // compared.
  int cancels() const {
    return int(std::count(posted.begin(), posted.end(), std::to_string(int(MsgKind::mkJogCancel))));
  }
};

// X and Y run at 2000 and Z at 600. Each click includes a release, so the zero cancels show that a
// step jog runs to its end.
TEST_F(JogPadFrames, StepsGoByTheChosenSizeAtTheFeedOfTheirAxes) {
  click("X+");
  click("Z-");
  click("Y-");
  EXPECT_EQ(jogs(), (std::vector<std::string>{"$J=G91 G21 X10 F2000", "$J=G91 G21 Z-10 F600", "$J=G91 G21 Y-10 F2000"}));
  EXPECT_EQ(cancels(), 0);
}

// Either condition blocks on its own: first the controller reports run with no job set, then it
// reports idle while a job is running.
TEST_F(JogPadFrames, NothingMovesWhileTheMachineCannotJog) {
  app.machineStatus.report.state = ControllerState::run;
  click("X+");
  app.machineStatus.report.state = ControllerState::idle;
  app.machineStatus.jobState = JobState::running;
  click("Y+");
  EXPECT_TRUE(posted.empty());
}

TEST_F(JogPadFrames, AContinuousPressJogsOnceAndItsReleaseCancelsOnce) {
  machineJobsOf(app).continuousJog = true;
  // The limits differ per axis so that the result shows which one is used: a Y press goes 90, the
  // smallest, not Y's own 400.
  app.machines[0].travel = {600, 400, 90};
  struct Case {
    const char* name;
    std::function<void(double, double)> release;
  };
  const std::vector<Case> cases = {
      {"over the button", [this](double x, double y) { frame({uitest::releaseAt(x, y)}); }},
      {"outside",
       [this](double, double) {
         frame({uitest::moveTo(400, 600)});
         frame({uitest::releaseAt(400, 600)});
       }},
      {"by leaving Idle",
       [this](double, double) {
         // The button is still down here; leaving Idle must cancel by itself, without a release
         // event.
         app.machineStatus.report.state = ControllerState::hold;
         frame();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posted.clear();
    // A case inherits what the one before left behind, such as the hold state, so the state and
    // the underway flag are reset before the next press.
    app.machineStatus.report.state = ControllerState::idle;
    machineJobsOf(app).jogUnderway = false;
    frame();
    const Rect r = rectOf("Y+");
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    // The shortest travel set: Z's 90 mm, along Y at the XY feed.
    EXPECT_EQ(jogs(), std::vector<std::string>{"$J=G91 G21 Y90 F2000"});
    for (int i = 0; i < 5; ++i) {
      releaseHeldJog(app);  // the program's machine phase checks the hold before each frame's pad
      frame();
    }
    // The size counts messages of every kind, so this rules out both a repeated jog and an early
    // cancel.
    EXPECT_EQ(posted.size(), 1u) << "held frames post nothing";
    c.release(x, y);
    frame();
    // In the first two cases this is a second release and must not cancel again; in the third it
    // is the first real one, after the cancel has already gone out.
    frame({uitest::releaseAt(400, 600)});
    EXPECT_EQ(cancels(), 1);
    EXPECT_EQ(machineJobsOf(app).heldJogButton, 0u);
  }
}

TEST_F(JogPadFrames, AContinuousJogWithoutATravelGoesAThousandMillimetres) {
  machineJobsOf(app).continuousJog = true;
  frame();
  const Rect r = rectOf("Z+");
  frame({uitest::moveTo(r.x + 5, r.y + 5)});
  frame({uitest::pressAt(r.x + 5, r.y + 5)});
  frame({uitest::releaseAt(r.x + 5, r.y + 5)});
  EXPECT_EQ(jogs(), std::vector<std::string>{"$J=G91 G21 Z1000 F600"});
  EXPECT_EQ(cancels(), 1);
}

// Runs the key handler alone, with no pad drawn, and afterwards copies the key events still
// queued. A key missing from left was taken by the handler.
class JogKeyFrames : public JogPadFrames {
 protected:
  void SetUp() override {
    JogPadFrames::SetUp();
    app.machines[0].keyboardJog = true;
    app.edit.mainView = MainView::machine;
    draw = [this] {
      handleKeyboardJog(app);
      left.clear();
      for (const KeyPress& k : ui->keyEvents) left.push_back(k.key);
    };
  }
  // The keys arrive in one frame, which lets two of them combine into a single move.
  void keys(const std::vector<Key>& pressed) {
    std::vector<InputEvent> events;
    for (Key k : pressed) events.push_back(uitest::keyEvent(k));
    frame(events);
  }
  std::vector<Key> left;
};

TEST_F(JogKeyFrames, ArrowsAndPageKeysJogOneStepAndAreTaken) {
  struct Case {
    std::vector<Key> keys;
    std::string jog;
  };
  // Opposite keys do not add up to nothing: left then right gives X10, and up then down gives
  // Y-10. A move that includes X uses 2000 even when Z moves too; Z alone uses 600.
  const std::vector<Case> cases = {
      {{Key::left}, "$J=G91 G21 X-10 F2000"},
      {{Key::left, Key::up}, "$J=G91 G21 X-10 Y10 F2000"},
      {{Key::left, Key::right}, "$J=G91 G21 X10 F2000"},
      {{Key::up, Key::down}, "$J=G91 G21 Y-10 F2000"},
      {{Key::pageUp}, "$J=G91 G21 Z10 F600"},
      {{Key::right, Key::pageDown}, "$J=G91 G21 X10 Z-10 F2000"},
  };
  for (const Case& c : cases) {
    posted.clear();
    keys(c.keys);
    EXPECT_EQ(jogs(), std::vector<std::string>{c.jog});
    EXPECT_TRUE(left.empty());
  }
}

TEST_F(JogKeyFrames, KeysStayWhenTheMachineViewMayNotJog) {
  struct Case {
    const char* name;
    std::function<void()> set, undo;
  };
  // Each case breaks one condition and then restores it, so each is shown to block jogging by
  // itself.
  const std::vector<Case> cases = {
      {"another view", [this] { app.edit.mainView = MainView::model3D; }, [this] { app.edit.mainView = MainView::machine; }},
      {"keyboard jogging off", [this] { app.machines[0].keyboardJog = false; },
       [this] { app.machines[0].keyboardJog = true; }},
      {"not idle", [this] { app.machineStatus.report.state = ControllerState::alarm; },
       [this] { app.machineStatus.report.state = ControllerState::idle; }},
      {"a focused field", [this] { ui->focusId = 77; }, [this] { ui->focusId = 0; }},
      {"a text field takes keys", [this] { ui->textInputOn = true; }, [this] { ui->textInputOn = false; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    posted.clear();
    // The frame is stepped by hand so that the condition is set after beginUiFrame and before the
    // handler runs, with the key already queued.
    handleUiEvent(*ui, uitest::keyEvent(Key::left));
    beginUiFrame(*ui, 1.0 / 60);
    c.set();
    draw();
    endUiFrame(*ui);
    c.undo();
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(left, std::vector<Key>{Key::left});
  }
}

TEST(JogCardPlacement, FullCompactOrNoneByWhatItMustKeepClearOf) {
  const Rect view{0, 0, 640, 480};
  const double s = 1, fs = 13, bottom = 480 - 14;
  const JogCardSize size = jogCardSize(view.w, s, fs);
  EXPECT_EQ(size.cell, 44);
  EXPECT_EQ(size.width, 4 * 44 + 8 + 14 + 16);
  struct Case {
    const char* name;
    std::vector<Rect> clear;
    int kind;
  };
  // The card is 214 wide, so its left edge is at 640 - 10 - 214 = 416.
  const double left = 640 - 10 - size.width;
  // With a height of 209 the full card's top is at 466 - 209 = 257. The low panel spans 237 to 267
  // and overlaps it, while the compact card starts at 466 - 146 = 320. The tall panel ends at 411,
  // and a gap of 5 is still too close for either card. A rectangle without width blocks nothing.
  const std::vector<Case> cases = {
      {"nothing near", {{10, 10, 200, 100}}, 1},
      // Beside the full card's top only: the compact card, lower, clears it by 10.
      {"low panel", {{left - 50, 480 - 14 - 209 - 20, 80, 30}}, 2},
      {"tall panel beside it", {{left - 50, 0, 45, 480}}, 0},
      {"an empty rectangle", {{left, 300, 0, 50}}, 1},
      {"ending above the card", {{left, 200, 40, 40}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JogCardPlace p = placeJogCard(view, s, fs, bottom, c.clear);
    EXPECT_EQ(p.kind, c.kind);
    if (p.kind == 1) {
      EXPECT_EQ(p.rect.y + p.rect.h, bottom);
    } else if (p.kind == 2) {
      EXPECT_EQ(p.rect.h, 146);
    }
  }
}

TEST(JogCardPlacement, NarrowViewsKeepTheSmallestCellsThenDropTheCard) {
  struct Case {
    double width;
    double cell;
    bool shown;
  };
  // At 208 wide, 58 goes to margins and fixed parts, leaving 150 / 4 = 37.5, cut to 37. At 188
  // that would give 32.5, so the minimum of 34 holds; the card is then 4 * 34 + 38 = 174 wide, and
  // any view narrower than 188 gets none.
  for (const Case& c : std::vector<Case>{{194, 34, true}, {150 + 58, 37, true}, {188, 34, true}, {187.9, 34, false}}) {
    SCOPED_TRACE(c.width);
    const Rect view{100, 0, c.width, 600};
    EXPECT_EQ(jogCardSize(c.width, 2, 26).cell, 68) << "scaled: the bounds scale too";
    EXPECT_EQ(jogCardSize(c.width, 1, 13).cell, c.cell);
    EXPECT_EQ(placeJogCard(view, 1, 13, 580, {}).kind != 0, c.shown);
  }
  // The card never rises to within 48 of the view's top.
  EXPECT_EQ(placeJogCard({0, 0, 640, 150}, 1, 13, 140, {}).rect.y, 48);
}

// Draws the whole card with nothing to keep clear of, so the full form appears unless a test
// replaces draw.
class JogCardFrames : public JogPadFrames {
 protected:
  void SetUp() override {
    JogPadFrames::SetUp();
    draw = [this] { drawJogCard(app, {0, 0, 420, 600}, 586, {}); };
  }
};

TEST_F(JogCardFrames, StepsAtMostSixAndTheIdleNote) {
  // Eight sizes are set but only the first six get buttons. The click on 5 below must store its
  // index in this list, 3.
  app.machines[0].jogSteps = {0.5, 1, 2, 5, 10, 20, 50, 100};
  frame();
  for (const char* l : {"0.5", "1", "2", "5", "10", "20"}) EXPECT_TRUE(has(l)) << l;
  EXPECT_FALSE(has("50"));
  EXPECT_FALSE(has("needs an idle machine"));
  EXPECT_TRUE(has("Continuous (hold to jog)"));
  click("5");
  EXPECT_EQ(machineJobsOf(app).jogStepIndex, 3);
  click("Continuous (hold to jog)");
  EXPECT_TRUE(machineJobsOf(app).continuousJog);
  app.machineStatus.report.state = ControllerState::alarm;
  frame();
  EXPECT_TRUE(has("needs an idle machine"));
  // The compact card has neither the title nor the toggle.
  draw = [this] { drawJogCard(app, {0, 0, 420, 600}, 586, {{20, 586 - 209 - 20, 230, 30}}); };
  // The panel ends at 387, below the full card's top at 586 - 209 = 377, which forces the compact
  // card. The machine is still in alarm, so the note is absent because of the card's form, not the
  // state.
  frame();
  EXPECT_TRUE(has("X+"));
  EXPECT_FALSE(has("needs an idle machine"));
  EXPECT_FALSE(has("Continuous (hold to jog)"));
}

}  // namespace
}  // namespace mirsel
