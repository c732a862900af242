// The Tool Database window as the shell reaches it: opened at the open form's tools, its state and purpose for the extra windows, the folder deletion of the confirm
// box's answer, and the selection kept in the library after the library was read again.
#include <gtest/gtest.h>

#include <filesystem>

#include "actions/actionsstate.h"
#include "app/dialogsetup.h"
#include "app/extrawindows.h"
#include "app/menus.h"
#include "dialogs/materialdb.h"
#include "dialogs/tooldb.h"
#include "support/app/scriptedframe.h"
#include "state/settings.h"
#include "state/settingsseams.h"
#include "support/testsupport.h"
#include "tools/tool.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

class ToolDbSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    installDialogs();
    for (const char* folder : {"", "B", "B/C", ""}) {
      Tool t = newTool(std::string("tool in ") + folder, ToolKind::endMill, 6);
      t->folder = folder;
      t->id = int32_t(app.tools.size()) + 1;
      app.tools.push_back(t);
    }
  }
  void TearDown() override { resetSettingsSeams(); }
  apptest::ScriptedFrames frames;
  AppContext& app = *frames.app;
};

TEST_F(ToolDbSetup, OpensAtTheFormsToolsAndServesTheShell) {
  actionsOf(app).operation.clearanceToolIdx = 3;  // the library's tool 2
  openToolDatabaseWindow(app, 2);
  const std::shared_ptr<DialogState> state = toolDbOf(app).window;
  ASSERT_TRUE(state);
  EXPECT_TRUE(state->open);
  EXPECT_EQ(toolDbOf(app).purpose, 2);
  EXPECT_EQ(toolDbOf(app).toolIndex, 2);
  EXPECT_EQ(toolDbOf(app).tool, app.tools[2]);
  int32_t picked = 0;
  frames.frame({}, [&] { picked = toolDatabaseWindow(app); });
  EXPECT_EQ(picked, -1);

  app.toolIndex = 1;
  openToolDatabaseWindow(app, 1);
  EXPECT_EQ(toolDbOf(app).tool, app.tools[1]);
  applyToolPick(app, 3);
  EXPECT_EQ(app.toolIndex, 3);

  // The confirm box's answer deletes the folder with its tools.
  deleteToolFolder(app, "B", true);
  ASSERT_EQ(app.tools.size(), 2u);
  EXPECT_EQ(app.tools[0]->folder, "");
  EXPECT_EQ(app.tools[1]->folder, "");

  // The library read again: the selection stays in range and holds the new objects.
  toolDbOf(app).toolIndex = 1;
  app.tools = {newTool("fresh", ToolKind::ballNose, 3)};
  settingsSeams().clampToolDbSelection(app, 1);
  EXPECT_EQ(toolDbOf(app).toolIndex, 0);
  EXPECT_EQ(toolDbOf(app).tool, app.tools[0]);
}

TEST_F(ToolDbSetup, MaterialDatabaseClosedWritesBothLibrariesOnce) {
  namespace fs = std::filesystem;
  testsupport::ScratchDir root{"materialsetup"};
  testsupport::EnvVar home{"HOME", root.str("home")};
  testsupport::EnvVar config{"XDG_CONFIG_HOME", root.str("config")};
  fs::create_directories(root.str("home"));
  fs::create_directories(root.str("config"));
  ASSERT_EQ(configDir().rfind(root.path.string(), 0), 0u);
  Material oak = std::make_shared<MaterialData>();
  oak->name = "Oak";
  app.materials = {oak};
  const fs::path materials = fs::path(configDir()) / "materials.json", tools = fs::path(configDir()) / "tools.json";
  const auto frame = [&] { frames.frame({}, [&] { materialDatabaseStep(app); }); };
  openMaterialDatabase(app);
  frame();
  frame();
  EXPECT_FALSE(fs::exists(materials));
  materialDbOf(app).window->open = false;
  frame();
  EXPECT_TRUE(fs::exists(materials));
  EXPECT_TRUE(fs::exists(tools));
  fs::remove(materials);
  fs::remove(tools);
  frame();
  EXPECT_FALSE(fs::exists(materials));
  EXPECT_FALSE(fs::exists(tools));
}

}  // namespace
}  // namespace mirsel
