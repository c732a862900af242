// The views reach the project commands through their hooks once the program has filled them.
#include <gtest/gtest.h>

#include <memory>

#include "actions/actionsstate.h"
#include "app/actionhooks.h"
#include "relief/relief.h"
#include "scriptedframe.h"
#include "views/viewhooks.h"

namespace mirsel {
namespace {

TEST(ViewHooksFilled, TheViewsReachTheProjectCommands) {
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
  installViewHooks();
  ViewHooks& h = viewHooks();
  ActionsState& a = actionsOf(app);

  a.vectorsChanged2D = a.vectorsChanged3D = false;
  a.simCurrent = true;
  h.markVectorsChanged(app);
  EXPECT_TRUE(a.vectorsChanged2D && a.vectorsChanged3D);
  EXPECT_FALSE(a.simCurrent);

  a.activeComponentId = 7;
  EXPECT_EQ(h.activeComponentId(app), 7);

  EXPECT_EQ(h.currentRelief(app), nullptr);
  a.activeRelief = std::make_shared<Relief>();
  EXPECT_EQ(h.currentRelief(app), a.activeRelief.get());
  resetViewHooks();
}

}  // namespace
}  // namespace mirsel
