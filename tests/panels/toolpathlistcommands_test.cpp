// The Toolpaths tab's list commands on a two-sided job of two sheets, and the G-code preview
// against the files Save Toolpaths writes. None of the list commands records an undo step.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "actions/postlist.h"
#include "actions/savegcode.h"
#include "document/sheets.h"
#include "panels/toolpathlistcommands.h"
#include "panels_support.h"
#include "post/postdef.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// The post stamps the date and time of day it wrote a program; a preview and a save a second apart
// differ only there.
std::string listCmdsUnstamped(const std::string& text) {
  static const std::regex stamp(R"(\d\d-\d\d-\d{4}|\d\d:\d\d:\d\d)");
  return std::regex_replace(text, stamp, "#");
}

class OpCommandsListTest : public PanelCommandsTest {
 protected:
  OpCommandsListTest() { addSheet(*app.document, "Sheet 2"); }

  // A toolpath cutting a line at y with a tool of the number.
  Toolpath cut(const std::string& name, int32_t sheet, int32_t side, int32_t toolNumber = 1, double y = 10) {
    Tool tool = newTool("Mill T" + std::to_string(toolNumber), ToolKind::endMill, 3 + toolNumber);
    tool->toolNumber = toolNumber;
    tool->feedRate = 1200;
    tool->plungeRate = 400;
    Toolpath tp = newToolpath(name, "Profile", tool);
    tp->id = newId(*app.document);
    tp->sheet = sheet;
    tp->side = side;
    rapidMove(*tp, 5, y, 5);
    plungeMove(*tp, 5, y, -2, 400);
    feedMove(*tp, 60, y, -2, 1200);
    rapidMove(*tp, 60, y, 5);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const Toolpath& tp : app.document->toolpaths) out.push_back(tp->name);
    return out;
  }
  void expectNoUndoStep() {
    EXPECT_EQ(docSteps(), 0u);
    EXPECT_EQ(modelSteps(), 0u);
  }
  // The built-in Grbl post with the extension nc, the only post of the list.
  void useNcPost() {
    app.builtinPostsDir = MIRSEL_SOURCE_DIR "/assets/posts";
    loadPosts(app);
    ASSERT_FALSE(app.posts.empty());
    auto post = std::make_shared<PostDefData>(*app.posts.front());
    post->fileExtension = "nc";
    app.posts = {post};
    app.postIndex = 0;
  }
};

TEST_F(OpCommandsListTest, DuplicateGoesRightBelowWithoutGroupKeys) {
  Toolpath pocket = cut("Pocket 1", 0, 0);
  Toolpath after = cut("After", 0, 0);
  pocket->color = {0.8f, 0.25f, 0.7f};
  pocket->colorSet = true;
  pocket->params = std::make_shared<Json>(Json::parse(
      R"({"name": "Pocket 1", "calcGroup": 4, "editGroup": 4, "calcIndex": 1, "p": {"cutDepth": 3}})"));
  pocket->stale = true;
  pocket->shankCheck.hit = 3;
  Toolpath copy = duplicateToolpathCommand(app, pocket);
  EXPECT_EQ(names(), (std::vector<std::string>{"Pocket 1", "Pocket 1 copy", "After"}));
  EXPECT_NE(copy->id, pocket->id);
  EXPECT_NE(copy->id, after->id);
  EXPECT_EQ(copy->moves.size(), pocket->moves.size());
  EXPECT_EQ(copy->moves.back().x, pocket->moves.back().x);
  EXPECT_EQ(copy->color, pocket->color);
  EXPECT_TRUE(copy->colorSet);
  EXPECT_EQ(jsonText(*copy->params), R"({"name":"Pocket 1 copy","p":{"cutDepth":3}})");
  // The source keeps its own parameters and the copy owns its tool.
  EXPECT_EQ(jsonText((*pocket->params)["name"]), R"("Pocket 1")");
  EXPECT_NE(copy->tool, pocket->tool);
  EXPECT_EQ(copy->tool->name, pocket->tool->name);
  // Warnings and the out-of-date mark are the copy's own, found afresh.
  EXPECT_EQ(copy->shankCheck.hit, 0);
  EXPECT_TRUE(app.document->modified);
  expectNoUndoStep();

  // A toolpath without parameters gets an empty object; one that left the list adds nothing.
  Toolpath bare = cut("Bare", 0, 0);
  bare->params.reset();
  EXPECT_EQ(jsonText(*duplicateToolpathCommand(app, bare)->params), "{}");
  deleteToolpath(app, bare);
  const size_t count = app.document->toolpaths.size();
  duplicateToolpathCommand(app, bare);
  EXPECT_EQ(app.document->toolpaths.size(), count);
}

TEST_F(OpCommandsListTest, MovesKeepTheOrderWhenThereIsNothingToMove) {
  Toolpath a = cut("A", 0, 0), b = cut("B", 0, 0), c = cut("C", 0, 0);
  Toolpath gone = cut("Gone", 0, 0);
  deleteToolpath(app, gone);
  app.document->modified = false;
  EXPECT_FALSE(moveToolpathBefore(app, b, b));
  EXPECT_FALSE(moveToolpathBefore(app, b, gone));
  EXPECT_FALSE(moveToolpathBefore(app, gone, a));
  EXPECT_FALSE(moveToolpathBefore(app, a, b));  // already just before it
  EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_FALSE(app.document->modified);

  EXPECT_TRUE(moveToolpathBefore(app, c, a));
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "A", "B"}));
  EXPECT_TRUE(app.document->modified);
  deleteToolpath(app, a);
  EXPECT_EQ(names(), (std::vector<std::string>{"C", "B"}));
  expectNoUndoStep();
}

TEST_F(OpCommandsListTest, DropOnEmptySpaceGoesAfterTheSheetAndSidesLast) {
  // The list mixes sheets and sides; the top side of sheet 0 is being edited.
  Toolpath a = cut("A", 0, 0), b = cut("B", 0, 0), other = cut("Other sheet", 1, 0), bottom = cut("Bottom", 0, 1);
  Toolpath later = cut("Later sheet", 1, 0);
  app.document->activeSheet = 0;
  app.document->activeSide = 0;
  EXPECT_TRUE(moveToolpathBefore(app, a, nullptr));
  EXPECT_EQ(names(), (std::vector<std::string>{"B", "A", "Other sheet", "Bottom", "Later sheet"}));
  EXPECT_FALSE(moveToolpathBefore(app, a, nullptr));  // already the last of its sheet and side

  // With nothing of the sheet and side left in the list the place is the start.
  app.document->activeSide = 1;
  EXPECT_TRUE(moveToolpathBefore(app, bottom, nullptr));
  EXPECT_EQ(names(), (std::vector<std::string>{"Bottom", "B", "A", "Other sheet", "Later sheet"}));
  expectNoUndoStep();
  (void)later;
  (void)other;
}

TEST_F(OpCommandsListTest, PreviewPerToolEqualsTheFilesSaveWrites) {
  useNcPost();
  app.settings.toolChangeMode = 0;
  Toolpath t1 = cut("First", 0, 0, 1, 10), t2 = cut("Second", 0, 0, 2, 20), t1b = cut("Third", 0, 0, 1, 30);
  Toolpath off = cut("Off", 0, 0, 3, 40);
  off->enabled = false;
  Toolpath empty = cut("Empty", 0, 0, 4, 50);
  empty->moves.clear();
  const std::vector<Toolpath> all = {t1, t2, t1b, off, empty};
  const std::string unsaved = gcodePreviewText(app, all);
  EXPECT_EQ(unsaved.rfind("( ===== file 1 of 2: toolpaths_T1.nc ===== )\r\n", 0), 0u) << unsaved.substr(0, 200);
  EXPECT_NE(unsaved.find("\r\n( ===== file 2 of 2: toolpaths_T2.nc ===== )\r\n"), std::string::npos);

  // A saved project names the sections after itself, as Save Toolpaths names the files beside it.
  const std::string dir = scratch.str("gcode");
  std::filesystem::create_directories(dir);
  app.document->path = dir + "/Sign.mirsel";
  const std::string text = gcodePreviewText(app, all);
  ASSERT_TRUE(saveGcode(app, dir + "/Sign.nc", all));
  const std::string first = testsupport::readFile(dir + "/Sign_T1.nc");
  const std::string second = testsupport::readFile(dir + "/Sign_T2.nc");
  EXPECT_EQ(listCmdsUnstamped(text), listCmdsUnstamped("( ===== file 1 of 2: Sign_T1.nc ===== )\r\n" + first +
                                                        "( ===== file 2 of 2: Sign_T2.nc ===== )\r\n" + second));
  EXPECT_EQ(first.find("(Toolpath: Off)"), std::string::npos);
  EXPECT_EQ(text.find("Empty"), std::string::npos);
}

TEST_F(OpCommandsListTest, PreviewWithToolChangesIsOneProgram) {
  useNcPost();
  app.settings.toolChangeMode = 1;
  Toolpath t1 = cut("First", 0, 0, 1, 10), t2 = cut("Second", 0, 0, 2, 20);
  // One program carries the project's name where the file's would go: saved under that name, the
  // file is the preview byte for byte, but for the time it was written.
  const std::string dir = scratch.str("one");
  std::filesystem::create_directories(dir);
  app.document->path = dir + "/Sign.nc";
  const std::string text = gcodePreviewText(app, {t1, t2});
  EXPECT_EQ(text.find("( ===== file"), std::string::npos);
  ASSERT_TRUE(saveGcode(app, dir + "/Sign.nc", {t1, t2}));
  EXPECT_EQ(listCmdsUnstamped(text), listCmdsUnstamped(testsupport::readFile(dir + "/Sign.nc")));
}

TEST_F(OpCommandsListTest, PreviewThatCannotBeMadeSaysWhy) {
  app.posts.clear();
  Toolpath t = cut("First", 0, 0);
  EXPECT_EQ(gcodePreviewText(app, {t}), "(no post processors found)");
  useNcPost();
  t->tool.reset();
  EXPECT_EQ(gcodePreviewText(app, {t}), "(error: toolpath 'First' has no tool assigned)");
  // A chosen post past the list's end takes its last one.
  t->tool = newTool("Mill", ToolKind::endMill, 6);
  app.postIndex = 7;
  EXPECT_EQ(gcodePreviewText(app, {t}).rfind("(error", 0), std::string::npos);
}

}  // namespace
}  // namespace mirsel
