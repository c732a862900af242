// The editor's post file commands over a scratch configuration folder and the shipped posts: the
// user's copy of a shipped post and its removal, names and file names of new posts, the template,
// broken user files, the saved bytes, a save cut short, imports, and the save-or-discard question.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "base/fileio.h"
#include "base/text.h"
#include "posteditor_fixture.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// Runs the editor's commands on an app prepared by the fixture and checks three things after each:
// the status line, the list of entries and the bytes on disk. The editor counts as changed while
// its text differs from the saved text, so a test types first, then saves, exports, switches or
// closes. Saving, creating, importing and deleting rebuild or reselect the list, which is why
// entries and paths needed later are copied out beforehand.
class PostEditorCommands : public postedtest::PostFilesFixture {};

TEST_F(PostEditorCommands, SavingABuiltInPostMakesTheUsersCopyAndDeletingItBringsItBack) {
  selectName("Grbl (mm) (*.gcode)");
  ASSERT_TRUE(ed().entries[size_t(ed().selected)].builtIn);
  type("+ my change\n");
  ASSERT_TRUE(editorChanged(app));
  ASSERT_TRUE(savePost(app));
  // The copy takes the file name of the shipped post, not one made from the post's displayed name.
  const std::string copy = userPosts() + "/Grbl_mm.pp";
  EXPECT_EQ(ed().status, "Saved your copy to " + copy + "; it replaces the built-in post.");
  EXPECT_FALSE(ed().statusIsError);
  EXPECT_FALSE(editorChanged(app));
  // One more line end than the editor's text, whatever the text ends with.
  EXPECT_EQ(testsupport::readFile(copy), text() + "\n");
  const PostEntry now = selectedEntry(app);
  EXPECT_EQ(now.name, "Grbl (mm) (*.gcode)");
  EXPECT_TRUE(now.replacesBuiltIn);
  EXPECT_FALSE(now.builtIn);
  EXPECT_TRUE(samePath(now.path, copy));
  int32_t sameName = 0;
  // Adds 1 for each entry with this name; a total of 2 would mean that the built-in post is still
  // listed beside the copy.
  for (const PostEntry& e : ed().entries) sameName += e.name == "Grbl (mm) (*.gcode)";
  EXPECT_EQ(sameName, 1) << "the copy stands in the built-in post's place";

  deletePost(app);
  EXPECT_EQ(ed().status, "Deleted your copy; the built-in Grbl (mm) (*.gcode) is back.");
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_EQ(selectedEntry(app).name, "Grbl (mm) (*.gcode)");
  EXPECT_TRUE(selectedEntry(app).builtIn);
  EXPECT_EQ(text(), testsupport::readFile(postedtest::builtinPosts() + "/Grbl_mm.pp"));
}

// Letters, digits, hyphens and underscores are kept, and a run of spaces, even with a dropped
// character inside, becomes one underscore: "a . b" gives a_b. Other characters, accented letters
// included, are dropped. If nothing is left the file is called post.
TEST_F(PostEditorCommands, NewPostNamesBecomeFileNames) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {{"e.g. My router (mm)", "eg_My_router_mm.pp"},
                        {"e.g. My router [mm]", "eg_My_router_mm_2.pp"},
                        {"(*.*)", "post.pp"},
                        {"!!!", "post_2.pp"},
                        {"  Büro-Fräse_2  ", "Bro-Frse_2.pp"}, {"a . b", "a_b.pp"}};
  for (const Case& c : cases) {
    ASSERT_TRUE(createPost(app, c.name, newPostTemplate())) << c.name << ": " << ed().status;
    const std::string path = userPosts() + "/" + c.file;
    EXPECT_EQ(ed().status, "Made " + path + ".");
    EXPECT_TRUE(samePath(selectedEntry(app).path, path)) << c.name;
    // The displayed name keeps its brackets and accents; just the spaces around it are removed.
    EXPECT_EQ(selectedEntry(app).name, std::string(trimSpace(c.name)));
    EXPECT_TRUE(ed().builtPost) << c.name;
  }
}

TEST_F(PostEditorCommands, UsedNamesAreRefusedButOtherLetterCaseIsAnotherName) {
  EXPECT_FALSE(createPost(app, "Grbl (mm) (*.gcode)", newPostTemplate()));
  EXPECT_EQ(ed().status, "There is already a post called Grbl (mm) (*.gcode).");
  EXPECT_TRUE(ed().statusIsError);
  EXPECT_FALSE(createPost(app, "   ", newPostTemplate()));
  EXPECT_EQ(ed().status, "Type a name for the post.");
  // A refused name must leave no file behind. The folder may not exist yet, and is_empty throws
  // for a missing one, so exists has to be asked first.
  EXPECT_FALSE(fs::exists(userPosts()) && !fs::is_empty(userPosts()));
  EXPECT_TRUE(createPost(app, "GRBL (MM) (*.GCODE)", newPostTemplate()));
  EXPECT_EQ(selectedEntry(app).name, "GRBL (MM) (*.GCODE)");
}

TEST_F(PostEditorCommands, NamesAreSetInTheTextOrPutFirst) {
  // The key is found in any letter case and behind leading spaces, and its whole line is replaced.
  // CR LF and a lone CR both come out as LF, and no line end is added after the last line.
  EXPECT_EQ(setPostName("A=1\r\n  post_name = \"x\"\rB=2", "New (mm)"), "A=1\nPOST_NAME = \"New (mm)\"\nB=2");
  // POST_NAMES is a different key although it begins with the same letters, so the name goes in as
  // a new first line.
  EXPECT_EQ(setPostName("POST_NAMES\nA=1\n", "N"), "POST_NAME = \"N\"\nPOST_NAMES\nA=1\n");
  // A copy of a text that never named its post gets the name as its first line.
  setEditorText(*ed().editor, "FILE_EXTENSION = \"nc\"\nbegin HEADER\n\"G21\"");
  ASSERT_TRUE(createPost(app, "Copy of nothing", text()));
  EXPECT_EQ(testsupport::readFile(userPosts() + "/Copy_of_nothing.pp"),
            "POST_NAME = \"Copy of nothing\"\nFILE_EXTENSION = \"nc\"\nbegin HEADER\n\"G21\"\n");
}

TEST_F(PostEditorCommands, TheNewPostTemplateChecksCleanAndBuilds) {
  // Pins the exact length of the template, so any edit to it has to change this number as well.
  EXPECT_EQ(newPostTemplate().size(), 1448u);
  EXPECT_EQ(newPostTemplate().back(), '\n');
  const LintResult r = lintPost(newPostTemplate(), userPosts() + "/new.pp", {postedtest::builtinPosts()});
  ASSERT_TRUE(r.post);
  // Reports each issue with its line, which says more than a failed count would.
  for (const LintIssue& i : r.issues) ADD_FAILURE() << i.line << ": " << i.message;
  EXPECT_EQ(r.post->name, "My post (*.gcode)");
  EXPECT_FALSE(samplePreviewText(r.post).empty());
}

TEST_F(PostEditorCommands, ABrokenUserFileIsListedLastAndCanBeOpened) {
  fs::create_directories(userPosts());
  // The number format "1.q" cannot be read, so the post does not build, but its name can still be
  // taken from the text for the list.
  ASSERT_TRUE(testsupport::writeFile(userPosts() + "/Broken.pp", "POST_NAME = \"Broken\"\nVAR X_POSITION = [X|A|X|1.q]\nbegin HEADER\n\"G21\"\n"));
  ASSERT_TRUE(testsupport::writeFile(userPosts() + "/notes.txt", "not a post"));
  reloadPostsAndSelect(app, "");
  ASSERT_FALSE(ed().entries.empty());
  const PostEntry last = ed().entries.back();
  EXPECT_EQ(last.name, "Broken");
  EXPECT_TRUE(last.broken);
  EXPECT_FALSE(last.builtIn);
  // Just the broken post is extra here: app.posts holds those that build, and notes.txt is in
  // neither list.
  EXPECT_EQ(ed().entries.size(), app.posts.size() + 1);
  selectPost(app, int32_t(ed().entries.size()) - 1);
  EXPECT_FALSE(ed().builtPost);
  ASSERT_FALSE(ed().issues.empty());
  ASSERT_FALSE(ed().editor->marks.empty());
  EXPECT_EQ(ed().editor->marks[0].line, 1) << "the bad VAR line, counted from 0";
  // Saving a text that still does not build says so.
  type("+ still broken\n");
  ASSERT_TRUE(savePost(app));
  EXPECT_EQ(ed().status,
            "Saved " + userPosts() + "/Broken.pp. It has an error, so it is not in the Post lists until that is fixed.");
}

TEST_F(PostEditorCommands, ASaveCutShortKeepsTheOldFileWhole) {
  ASSERT_TRUE(createPost(app, "Limited", newPostTemplate()));
  const std::string path = selectedEntry(app).path;
  const std::string before = testsupport::readFile(path);
  // Over 64 KiB of text, far past the 4096 byte limit set below, so the write has to fail partway.
  type(std::string(64 * 1024, '+') + "\n");
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  // Just the soft limit is lowered. An ordinary process cannot raise its hard limit again, and the
  // old value has to be restored after the save.
  small.rlim_cur = 4096;
  // The writer ignores the signal a write past the limit raises once it has saved; a first save
  // beforehand makes sure of that.
  writeFileReplacing(root.str("warm"), "x");
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool saved = savePost(app);
  // Restored before the first check, because the limit holds for the whole process and would also
  // affect other files the test run writes.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
  EXPECT_FALSE(saved);
  EXPECT_TRUE(ed().statusIsError);
  // Searching backwards from position 0 matches at the very start or not at all, so this tests the
  // beginning of the message. The rest is the system's own reason.
  EXPECT_EQ(ed().status.rfind("Could not save " + path + ": ", 0), 0u) << ed().status;
  EXPECT_EQ(testsupport::readFile(path), before);
  EXPECT_TRUE(editorChanged(app));
  EXPECT_TRUE(samePath(selectedEntry(app).path, path));
}

TEST_F(PostEditorCommands, ImportsLandInTheUsersFolderUnderTheFilesName) {
  const std::string outside = root.str("outside");
  fs::create_directories(outside);
  std::string body = newPostTemplate();
  // 31 is the length of the quoted POST_NAME line. If the template's name changes, find returns
  // npos and replace throws.
  body.replace(body.find("POST_NAME = \"My post (*.gcode)\""), 31, "POST_NAME = \"Imported one\"");
  ASSERT_TRUE(testsupport::writeFile(outside + "/shop.pp", body));
  importPost(app, outside + "/shop.pp");
  EXPECT_EQ(ed().status, "Imported shop.pp as " + userPosts() + "/shop.pp.");
  // An import keeps the bytes of the source as they are, whereas a save adds a line end.
  EXPECT_EQ(testsupport::readFile(userPosts() + "/shop.pp"), body);
  EXPECT_EQ(selectedEntry(app).name, "Imported one");
  // The same file again gets the next free name; a text that does not build is still taken.
  ASSERT_TRUE(testsupport::writeFile(outside + "/shop.pp", "VAR = ["));
  importPost(app, outside + "/shop.pp");
  EXPECT_EQ(ed().status, "Imported shop.pp as " + userPosts() + "/shop_2.pp. It has an error, shown below.");
  importPost(app, outside + "/missing.pp");
  EXPECT_EQ(ed().status.rfind("Could not import " + outside + "/missing.pp: ", 0), 0u) << ed().status;
  EXPECT_TRUE(ed().statusIsError);
}

TEST_F(PostEditorCommands, ExportWritesTheUnsavedText) {
  type("+ unsaved\n");
  const std::string out = root.str("out.pp");
  exportPost(app, out);
  EXPECT_EQ(ed().status, "Exported to " + out + ".");
  EXPECT_EQ(testsupport::readFile(out), text() + "\n");
  // Exporting does not count as saving: the changes are still open and the post's own file has not
  // received them.
  EXPECT_TRUE(editorChanged(app));
  exportPost(app, root.str("no/such/folder/out.pp"));
  EXPECT_TRUE(ed().statusIsError);
  EXPECT_EQ(ed().status.rfind("Could not export to " + root.str("no/such/folder/out.pp") + ": ", 0), 0u);
}

TEST_F(PostEditorCommands, ChangedTextAsksBeforeSwitchingAndClosing) {
  const std::string other = ed().entries[1].path;
  // True means the switch may go ahead at once. With changed text the answer is false, and the
  // wanted action is kept for continuePending.
  EXPECT_TRUE(askBeforeSwitch(app, PendingAction::select, other));
  type("x");
  EXPECT_FALSE(askBeforeSwitch(app, PendingAction::select, other));
  EXPECT_EQ(ed().prompt, PromptKind::saveBeforeSwitch);
  // "Don't save": the text counts as saved, then the pending post is loaded from its file.
  ed().savedText = text();
  continuePending(app);
  EXPECT_EQ(ed().selected, 1);
  EXPECT_EQ(ed().prompt, PromptKind::none);
  EXPECT_EQ(text(), testsupport::readFile(other));

  type("y");
  EXPECT_FALSE(askBeforeSwitch(app, PendingAction::newPost, ""));
  ed().savedText = text();
  continuePending(app);
  // For a new post the pending action leads to the next question, the name, instead of loading a
  // file.
  EXPECT_EQ(ed().prompt, PromptKind::newName);

  EXPECT_FALSE(requestCloseEditor(app)) << "a closed window needs no question";
  openPostEditor(app);
  type("z");
  // Here true means that a question is open and the window has to stay; once the changes are
  // discarded the same call returns false.
  EXPECT_TRUE(requestCloseEditor(app));
  EXPECT_EQ(ed().prompt, PromptKind::saveBeforeClose);
  revertPost(app);
  EXPECT_FALSE(editorChanged(app));
  EXPECT_EQ(ed().status, "Changes discarded.");
  EXPECT_FALSE(requestCloseEditor(app));
}

TEST_F(PostEditorCommands, PathsCompareNormalisedAndUniqueNamesCount) {
  // The comparison works on the text of the paths, which need not exist: "..", "." and doubled
  // slashes are resolved first. Letter case counts, and an empty path equals nothing, not even
  // another empty one.
  EXPECT_TRUE(samePath("/a/b/../c/./d.pp", "/a//c/d.pp"));
  EXPECT_FALSE(samePath("", ""));
  EXPECT_FALSE(samePath("/a/b.pp", "/a/B.pp"));
  const std::string folder = root.str("uniq");
  fs::create_directories(folder + "/x_2.pp");  // a folder of that name is no file
  ASSERT_TRUE(testsupport::writeFile(folder + "/x.pp", ""));
  EXPECT_EQ(uniquePostPath(folder, "x"), folder + "/x_2.pp");
  ASSERT_TRUE(testsupport::writeFile(folder + "/y.pp", ""));
  ASSERT_TRUE(testsupport::writeFile(folder + "/y_2.pp", ""));
  // Counting starts at 2 and goes on to the first name not taken by a file, here y_3 after y and
  // y_2.
  EXPECT_EQ(uniquePostPath(folder, "y"), folder + "/y_3.pp");
}

}  // namespace
}  // namespace mirsel
