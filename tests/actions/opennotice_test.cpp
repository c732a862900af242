// The status line after an open and the notice about other versions and example projects.
#include <gtest/gtest.h>

#include <string>

#include "actions/opennotice.h"
#include "document/textobjects.h"
#include "support/actions/project_support.h"

namespace mirsel {
namespace {

// These tests drive the two texts a user can get after opening a project: the notice dialog, built
// from the saved version and the example flag, and the status line, built from the file name and
// the fonts the objects ask for. Inputs are set straight on app.document, so no file is opened.
// showProjectNotice reads them and leaves its result in the dialog fields of app, while
// versionNotice and openedMessage return theirs. Both tests reuse one app across their steps, so
// earlier state has to be cleared or counted in.
class OpenNoticeTest : public ActionsTest {};

// A text object whose font family is the one given, as a project file holds it.
DocObject textIn(const std::string& family) {
  // The object is filled by hand and never laid out, so the family can be one that no computer
  // has.
  auto t = std::make_shared<DocObjectData>();
  t->kind = ObjKind::text;
  t->text.text = "Sign";
  t->text.fontFamily = family;
  return t;
}

// Both version texts start with a comma because they continue the sentence that names the saved
// version.
const std::string kEarlier =
    ", an earlier version than this one (1.1.2). It should still work, but toolpaths and settings can come out "
    "differently between versions. Check every toolpath and setting closely, recalculate the toolpaths "
    "(Recalculate all) and check them in the Preview before you cut.";
const std::string kNewer =
    ", a newer version than this one (1.1.2). It may still work, but anything this version does not know about is "
    "left out, and saving it here drops it. Check every toolpath and setting closely, recalculate the toolpaths "
    "(Recalculate all) and check them in the Preview before you cut, or update Mirsel.";
const std::string kExample =
    "This is an example project. Its tools, feeds and speeds are for reference only: they were picked so the "
    "preview looks right, not for your machine or material. Change or adjust them for your machine, tools and "
    "material before you cut.";

TEST_F(OpenNoticeTest, NoticesByVersionAndExampleFlag) {
  struct Case {
    std::string saved;
    bool example;
    std::string title;
    std::string text;
  };
  // An empty version reads as 1.0.0 or earlier. A pre-release ranks below its release, so
  // 1.1.2-beta.2 is earlier than 1.1.2, and a leading v makes no difference. When both notices
  // apply, the version title wins and the example text follows after a blank line.
  const Case cases[] = {
      {"1.1.2", false, "", ""},
      {"", false, "Made with another version of Mirsel",
       "This project was saved with Mirsel 1.0.0 or earlier" + kEarlier},
      {"1.1.2", true, "Example project", kExample},
      {"1.2.0-rc.1", true, "Made with another version of Mirsel",
       "This project was saved with Mirsel 1.2.0 RC 1" + kNewer + "\n\n" + kExample},
      {"1.1.2-beta.2", false, "Made with another version of Mirsel",
       "This project was saved with Mirsel 1.1.2 Beta 2" + kEarlier},
      {"v1.1.2", false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    // A case without a notice must leave these fields untouched, so what the previous case wrote
    // has to go first.
    app.messageDialog.open = false;
    app.messageTitle.clear();
    app.messageText.clear();
    app.document->mirselVersion = c.saved;
    app.document->demo = c.example;
    showProjectNotice(app);
    EXPECT_EQ(app.messageDialog.open, !c.title.empty());
    EXPECT_EQ(app.messageTitle, c.title);
    EXPECT_EQ(app.messageText, c.text);
  }
  // Called directly, the two parts come back separately, and a version of only two numbers still
  // compares: 2.0 is newer than 1.1.2.
  const auto [version, example] = versionNotice("2.0", "1.1.2", false);
  EXPECT_EQ(version, "This project was saved with Mirsel 2.0" + kNewer);
  EXPECT_EQ(example, "");
}

TEST_F(OpenNoticeTest, MissingFontsInTheOpenedMessage) {
  DocumentData& doc = *app.document;
  EXPECT_EQ(openedMessage(app, "/home/me/Sign.mirsel"), "Opened Sign.mirsel");
  addObject(doc, textIn("Nowhere Sans"));
  EXPECT_EQ(openedMessage(app, "/home/me/Sign.mirsel"),
            "Opened Sign.mirsel. The font \"Nowhere Sans\" is not on this computer: the text keeps its letters, but "
            "editing it changes the font");
  // Three texts of two missing fonts, one of them only inside a group.
  addObject(doc, textIn("Nowhere Sans"));
  auto group = std::make_shared<DocObjectData>();
  group->kind = ObjKind::group;
  // Only the group is added to the document, so this family is found only if the search goes down
  // into children.
  group->children.push_back(textIn("Absent Serif"));
  addObject(doc, group);
  // The repeated family is listed once, and the names stand in the order the objects were added.
  EXPECT_EQ(openedMessage(app, "Sign.mirsel"),
            "Opened Sign.mirsel. The fonts \"Nowhere Sans\", \"Absent Serif\" are not on this computer: the text "
            "keeps its letters, but editing it changes the font");
}

}  // namespace
}  // namespace mirsel
