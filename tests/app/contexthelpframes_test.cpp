// F1 in whole frames of the main window: the page it opens is the one of the control under the
// pointer in the frame of the press, even when the pointer reached that control in the same frame.
#include <gtest/gtest.h>

#include <string>

#include "app/shell.h"
#include "help/contexthelp.h"
#include "help/helpbook.h"
#include "help/helpstate.h"
#include "help/helpwindow.h"
#include "state/settings.h"
#include "support/app/loopframes.h"

namespace mirsel {
namespace {

class ContextHelpFrames : public apptest::LoopFrames {
 protected:
  ContextHelpFrames() : LoopFrames("contexthelpframes") {}
  void SetUp() override {
    startLoop();
    app->settings.helpPlace = kHelpPlacePanel;
    setupHelp(*app);
    ASSERT_TRUE(waitForHelpBook(*app));
    ShellState& shell = shellOf(*app);
    shell.welcomeShown = true;
    shell.needsAgreement = false;
    frame();
    frame();
  }
  InputEvent moveTo(const std::string& label) {
    const Rect r = shown.at(label);
    return apptest::pointerEvent(InputEventKind::pointerMove, r.x + r.w / 2, r.y + r.h / 2);
  }
  int32_t pageOf(const std::string& label) {
    return findLabelPage(helpOf(*app).helpBook.get(), "welcome", label);
  }
};

TEST_F(ContextHelpFrames, F1PressedAsThePointerReachesAControlOpensThatControlsPage) {
  struct Move {
    const char* from;
    const char* to;
  };
  for (const Move& m : {Move{"New Job...", "Open Project..."}, Move{"Keyboard Shortcuts", "Mirsel Help"}}) {
    SCOPED_TRACE(std::string(m.from) + " -> " + m.to);
    closeHelp(*app);
    frame();
    ASSERT_TRUE(has(m.from) && has(m.to));
    ASSERT_GE(pageOf(m.to), 0);
    ASSERT_NE(pageOf(m.from), pageOf(m.to));
    // A frame drawn with the pointer resting on the first control.
    frame({moveTo(m.from)});
    frame();
    frame({moveTo(m.to), apptest::keyEvent(Key::f1)});
    frame();
    EXPECT_TRUE(isHelpShown(*app));
    EXPECT_EQ(helpOf(*app).helpPage, pageOf(m.to));
  }
}

}  // namespace
}  // namespace mirsel
