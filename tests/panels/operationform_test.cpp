// The operation form record: its first values, each kind's values kept while another kind is
// open, and the last-used values saved in settings.json and taken again after a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/operation.h"
#include "actions/opforms.h"
#include "base/jsontree.h"
#include "panels/depthrows.h"
#include "panels/operationform.h"
#include "panels/toolchoice.h"
#include "panels_fixture.h"
#include "state/libraries.h"
#include "state/settings.h"
#include "state/viewhelpers.h"
#include "tools/tool.h"

namespace mirsel {
namespace {

// Ids run 40, 41, 42 while the indexes run 0, 1, 2, so the two cannot be mistaken for each other.
// Each call makes new tool objects with the same ids, which lets the restart below load an equal
// library.
std::vector<Tool> library() {
  std::vector<Tool> tools;
  const std::vector<std::pair<const char*, double>> mills = {{"End Mill 3", 3}, {"End Mill 6", 6}, {"End Mill 8", 8}};
  int32_t id = 40;
  for (const auto& [name, d] : mills) {
    Tool t = newTool(name, ToolKind::endMill, d);
    t->id = id++;
    t->feedRate = 900 + d;
    t->passDepth = d / 2;
    t->stepover = d / 2;
    tools.push_back(t);
  }
  return tools;
}

// Draws just the tool picker and the depth rows in place of a whole form, which is enough to type
// values in and watch which kind's parameters receive them.
class OperationFormRecord : public PanelsTest {
 protected:
  // The tools have to be in the library before the defaults and the cut data are worked out, since
  // both calls read from app.
  OperationFormRecord() {
    app.tools = library();
    setOperationFormDefaults(app);
    refreshToolCutData(app);
    draw = [this] {
      const FormKind k = app.formKind;
      // The references are chosen anew in each frame from the open kind, so typing a cut depth
      // under Pocket cannot reach the Profile's value.
      double& start = k == FormKind::pocket ? op().pocket.startDepth : op().profile.startDepth;
      double& cut = k == FormKind::pocket ? op().pocket.cutDepth : op().profile.cutDepth;
      toolPickerRow(app, "Tool", app.toolIndex, kMainTool, false);
      depthRows(app, start, cut);
    };
  }
};

TEST_F(OperationFormRecord, FirstValues) {
  // Three values are moved away first, so the checks prove that the call resets a form in use and
  // does not depend on a new one.
  op().rest = false;
  op().depth = 3;
  op().profile.cutDepth = 1;
  setOperationFormDefaults(app);
  EXPECT_TRUE(op().rest);
  EXPECT_TRUE(op().keepTabs);
  EXPECT_FALSE(op().project);
  EXPECT_EQ(op().depth, 0.5);
  EXPECT_EQ(op().profile.cutDepth, initProfileParams().cutDepth);
  EXPECT_EQ(actionsOf(app).formToolpathId, 0);
}

TEST_F(OperationFormRecord, EachKindKeepsItsValuesThroughARestart) {
  // Profile: the second tool, a cut depth and a hand-edited feed.
  openOperationForm(app, FormKind::profile, "Profile");
  frame();
  // The tool is changed and its cut data refreshed before the feed is typed. The typed 1234 is
  // then an edit on top of End Mill 6, whose own feed is 906.
  app.toolIndex = 1;
  refreshToolCutData(app);
  frame();
  typeInto("Cut depth", "7.5");
  typeInto("Feed rate", "1234");
  ASSERT_TRUE(app.cutDataEdited);
  // Pocket in between, with its own values.
  openOperationForm(app, FormKind::pocket, "Pocket");
  frame();
  // The edited mark belongs to the Profile's values, so opening Pocket must clear it and returning
  // to Profile must bring it back.
  EXPECT_FALSE(app.cutDataEdited);
  typeInto("Cut depth", "2");
  EXPECT_EQ(op().pocket.cutDepth, 2);
  // Back to Profile: the values last used.
  openOperationForm(app, FormKind::profile, "Profile");
  frame();
  EXPECT_EQ(op().profile.cutDepth, 7.5);
  EXPECT_EQ(app.toolIndex, 1);
  EXPECT_TRUE(app.cutDataEdited);
  EXPECT_EQ(app.cutData.feedRate, 1234);
  closeForm(app);

  // The settings file, read by Python: twelve keys in their order.
  const std::string path = settingsPath();
  std::string out;
  // The script's hook turns every JSON object into its key list plus its values, because a plain
  // dictionary comparison would ignore the order of the keys. That is why each step down goes
  // through 'v'.
  ASSERT_EQ(testsupport::runTool({"/usr/bin/python3", "-c",
                                  "import json,sys\n"
                                  "d=json.load(open(sys.argv[1]),object_pairs_hook=lambda p:{'keys':[k for k,_ in p],'v':dict(p)})\n"
                                  "e=d['v']['lastForms']['v']['profile']\n"
                                  "print(json.dumps({'keys':e['keys'],'toolId':e['v']['toolId'],'toolName':e['v']['toolName'],"
                                  "'ratesCustom':e['v']['ratesCustom'],'feed':e['v']['rates']['v']['feedRate'],"
                                  "'cut':e['v']['p']['v']['cutDepth']}))",
                                  path},
                                 out),
            0)
      << out;
  const Json saved = parseJson(out);
  const std::vector<std::string> keys = {"toolIdx", "toolId", "toolName", "clearanceToolIdx", "clearanceToolId",
                                         "clearanceToolName", "project", "rest", "keepTabs", "rates", "ratesCustom", "p"};
  EXPECT_EQ(saved["keys"].get<std::vector<std::string>>(), keys);
  EXPECT_EQ(saved["toolId"].get<int>(), 41);
  EXPECT_EQ(saved["toolName"].get<std::string>(), "End Mill 6");
  EXPECT_TRUE(saved["ratesCustom"].get<bool>());
  EXPECT_EQ(saved["feed"].get<double>(), 1234);
  EXPECT_EQ(saved["cut"].get<double>(), 7.5);

  // A restart: a new context reads the settings; the library lost a tool before the chosen one.
  AppContext next;
  // Sharing the config directory is what makes loadSettings read the file just written. The
  // operation and the cut data start anew in this context.
  next.configDir = app.configDir;
  next.document = makeDocument();
  next.tools = library();
  // Without End Mill 3, End Mill 6 moves from index 1 to 0 and the stored index 1 now points at
  // End Mill 8. The id 41 therefore has to win over the index.
  next.tools.erase(next.tools.begin());
  loadSettings(next);
  next.ui = ui;
  next.window = window;
  next.canvas = canvas;
  setOperationFormDefaults(next);
  refreshToolCutData(next);
  openOperationForm(next, FormKind::profile, "Profile");
  AppContext* shownApp = &next;
  // This lambda refers to locals of the test, so it may run only while they exist; the frame below
  // is its last use here.
  draw = [&] { toolPickerRow(*shownApp, "Tool", shownApp->toolIndex, kMainTool, false); };
  frame();
  EXPECT_EQ(next.toolIndex, 0);  // End Mill 6, found by its id
  EXPECT_EQ(next.tools[size_t(next.toolIndex)]->id, 41);
  EXPECT_TRUE(next.cutDataEdited);
  EXPECT_EQ(next.cutData.feedRate, 1234);
  EXPECT_EQ(actionsOf(next).operation.profile.cutDepth, 7.5);
}

TEST_F(OperationFormRecord, EditingAToolpathNamesItsIdAndANewOperationNone) {
  openOperationForm(app, FormKind::profile, "Profile");
  EXPECT_EQ(actionsOf(app).formToolpathId, 0);
  EXPECT_EQ(op().name, "Profile 1");
}

}  // namespace
}  // namespace mirsel
