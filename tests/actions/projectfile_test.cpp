// The whole-project file: a full project saved and read back; the file as Python's zlib and json
// see it, with previews that pngcheck accepts; the "app" heights of older files; the sections a
// save hands over; failures of saving and reading.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <thread>

#include "actions/projectfile.h"
#include "document/mirselfile.h"
#include "support/actions/project_support.h"
#include "state/settings.h"

namespace mirsel {
namespace {

using testsupport::readFile;
using testsupport::runTool;
using testsupport::writeFile;

// These tests write project files into a scratch folder and read them back, mostly with
// saveProject and readProjectFile. What a save writes comes from app.document and from the reliefs
// and heights in the actions state, so tests set those first. Reading returns a ProjectLoad that
// stands apart from app: failures arrive as text in its error field, and nothing is put into app.
// Where the layout or an older form of the file matters, the tests go below that pair, to the
// container functions or to outside tools.
class ProjectFileTest : public ActionsTest {};

// Models are compared through their JSON text. A missing model gives "none", so a side without a
// model matches only another side without one.
std::string modelText(const ReliefPtr& r) {
  return r ? jsonText(reliefToJson(*r)) : std::string("none");
}

TEST_F(ProjectFileTest, ATwoSidedThreeSheetProjectReadsBackAsSaved) {
  buildTwoSidedProject(app);
  const std::string path = scratch.str("Sign.mirsel");
  // A successful save also changes app: the document takes the new path, loses its modified mark,
  // and the path goes to the front of the recent files.
  ASSERT_TRUE(saveProject(app, path)) << app.status.message;
  EXPECT_EQ(app.status.message, "Saved Sign.mirsel");
  EXPECT_EQ(app.document->path, path);
  EXPECT_FALSE(app.document->modified);
  ASSERT_FALSE(app.settings.recentFiles.empty());
  EXPECT_EQ(app.settings.recentFiles.front(), path);

  ProjectLoad load = readProjectFile(path);
  ASSERT_EQ(load.error, "");
  ASSERT_TRUE(load.document);
  EXPECT_EQ(load.path, path);
  EXPECT_EQ(load.document->path, path);
  EXPECT_EQ(load.document->mirselVersion, "1.1.2");
  // Comparing the JSON of both documents covers all that documentToJson writes, without a check
  // for each field.
  EXPECT_EQ(jsonText(documentToJson(*load.document)), jsonText(documentToJson(*app.document)));
  const ActionsState& a = actionsOf(app);
  // Index 0 of sideReliefs is the top side and index 1 the bottom.
  EXPECT_EQ(modelText(load.topModel), modelText(a.sideReliefs[0]));
  EXPECT_EQ(modelText(load.bottomModel), modelText(a.sideReliefs[1]));
  EXPECT_TRUE(load.hasApp);
  EXPECT_EQ(load.safeAboveTop, 7);
  EXPECT_EQ(load.homeX, 1.5);
  EXPECT_EQ(load.homeY, -2);
  EXPECT_EQ(load.homeAboveTop, 30);
  EXPECT_EQ(load.reliefTopGap, 0.75);
  // The moves come back to the last bit.
  ASSERT_EQ(load.document->toolpaths.size(), 3u);
  EXPECT_EQ(load.document->toolpaths[1]->moves.size(), app.document->toolpaths[1]->moves.size());
}

TEST_F(ProjectFileTest, AWorkerBuildsTheTextOutlinesFromItsOwnCopyOfTheFonts) {
  // Without outlines here the loops below would compare nothing and the test would pass for no
  // reason.
  DocObject text = newTextObject("Oak & Ash", 25, 10, 10, "", false, false, TextAlign::left);
  ASSERT_FALSE(text->paths.empty()) << "no font to lay the text out with";
  addObject(*app.document, text);
  const std::string path = scratch.str("text.mirsel");
  ASSERT_TRUE(saveProject(app, path));
  // The snapshot is taken on this thread before the worker starts, so the worker lays out text
  // from the builder it is handed.
  const TextOutlineBuilder builder = textOutlinesFromSnapshot();
  ProjectLoad load;
  // The worker writes load by reference. It may be read only after the join, which also makes the
  // writes visible here.
  std::thread worker([&] { load = readProjectFile(path, builder); });
  worker.join();
  ASSERT_EQ(load.error, "");
  // The object is looked up by its old id, so this also needs ids to survive the save.
  const DocObject back = findObject(*load.document, text->id);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->paths.size(), text->paths.size());
  for (size_t i = 0; i < text->paths.size(); ++i) {
    ASSERT_EQ(back->paths[i].verts.size(), text->paths[i].verts.size());
    for (size_t k = 0; k < text->paths[i].verts.size(); ++k) {
      // The comparison is exact, without a tolerance: the worker has to arrive at the very same
      // coordinates.
      EXPECT_EQ(back->paths[i].verts[k].p.x, text->paths[i].verts[k].p.x);
      EXPECT_EQ(back->paths[i].verts[k].p.y, text->paths[i].verts[k].p.y);
    }
  }
}

TEST_F(ProjectFileTest, PythonUnpacksTheFileWithTheMembersInOrderAndPngcheckTakesThePreviews) {
  buildTwoSidedProject(app);
  Job job = app.document->job;
  job.zZero = ZZero::machineBed;  // the absolute heights then differ from the heights above the top
  setJob(*app.document, job);
  const std::string path = scratch.str("Sign.mirsel");
  ASSERT_TRUE(saveProject(app, path)) << app.status.message;
  const std::string out = scratch.str("unpacked");
  std::filesystem::create_directories(out);
  std::string text;
  // The script unpacks the file without any of this program's code, so a mistake shared by the
  // writer and the reader would still show.
  ASSERT_EQ(runTool({"/usr/bin/python3", testsupport::dataPath("unpack_project.py"), path, out}, text), 0) << text;
  std::istringstream lines(text);
  std::string line, keys;
  std::vector<std::string> appKeys, pngs, sections, names;
  while (std::getline(lines, line)) {
    // rfind with position 0 tests whether the line starts with the prefix, and substr then cuts
    // the prefix and its space. Lines of one kind keep the order in which the script printed them.
    if (line.rfind("keys ", 0) == 0) keys = line.substr(5);
    else if (line.rfind("app ", 0) == 0) appKeys.push_back(line.substr(4));
    else if (line.rfind("png ", 0) == 0) pngs.push_back(line.substr(4));
    else if (line.rfind("section ", 0) == 0) sections.push_back(line.substr(8));
    else if (line.rfind("name ", 0) == 0) names.push_back(line.substr(5));
  }
  EXPECT_NE(text.find("kind project\n"), std::string::npos);
  EXPECT_NE(text.find("version 1.1.2\n"), std::string::npos);
  // The document's own members, then the four this file adds, last and in this order.
  const std::string docKeys = [&] {
    // The expected keys are built from documentToJson itself, so a new document member needs no
    // change here.
    std::string k;
    const Json doc = documentToJson(*app.document);
    for (const auto& [key, value] : doc.items()) k += (k.empty() ? "" : ",") + key;
    return k;
  }();
  EXPECT_EQ(keys, docKeys + ",relief,reliefBottom,mirselVersion,app");
  // With zero on the machine bed the top of the material lies at 18, so safeZ is 7 + 18 = 25 and
  // homeZ is 30 + 18 = 48. The heights above the top are written beside them.
  EXPECT_EQ(appKeys, (std::vector<std::string>{"safeZ 25.0", "homeX 1.5", "homeY -2.0", "homeZ 48.0",
                                           "safeAboveTop 7.0", "homeAboveTop 30.0", "reliefTopGap 0.75"}));
  // Sheets 2 and 3 on top; the bottom of sheet 2 only, where a toolpath cuts that side.
  EXPECT_EQ(sections, (std::vector<std::string>{"SHEETS 2", "BOTTOMS 3", "NAMES 3"}));
  EXPECT_EQ(names, (std::vector<std::string>{"0 Sheet 1", "1 Lid", "2 Base"}));
  ASSERT_EQ(pngs.size(), 4u);  // the first blob, two sheets, one bottom
  // The number in the file name counts from 0, so 1 is the second sheet.
  EXPECT_NE(pngs[3].find("BOTTOMS-1.png"), std::string::npos);
  for (const std::string& png : pngs) {
    std::string check;
    EXPECT_EQ(runTool({"pngcheck", png}, check), 0) << check;
    EXPECT_NE(check.find("256x256"), std::string::npos) << check;
  }
}

TEST_F(ProjectFileTest, TheSectionsFollowTheSheetsAndSides) {
  struct Case {
    const char* what;
    int sheets;
    bool doubleSided;
    size_t sheetPreviews, names;
    bool bottoms;
  };
  // The first sheet's preview is the first blob and is not counted among the sheet previews.
  // Seventy sheets therefore give 1 + 63 = 64 pictures, in step with the 64 names. A single sheet
  // writes no names while it has one side, but one name once there is a bottom preview.
  for (const Case& c : {Case{"one sheet, one side: first blob and JSON only", 1, false, 0, 0, false},
                        Case{"one sheet, two sides with a bottom toolpath", 1, true, 0, 1, true},
                        Case{"seventy sheets: 63 previews, the first 64 names", 70, false, 63, 64, false}}) {
    SCOPED_TRACE(c.what);
    // Document and actions state are both replaced, so no sheet, toolpath or model of the previous
    // case reaches this save.
    app.document = makeDocument();
    actionsOf(app) = ActionsState{};
    Job job = app.document->job;
    job.doubleSided = c.doubleSided;
    setJob(*app.document, job);
    // The loop starts at 1 because a new document already has one sheet. The empty name makes
    // addSheet number the sheet itself.
    for (int k = 1; k < c.sheets; ++k) addSheet(*app.document, "");
    // A bottom preview is written only where a toolpath cuts that side, so being double-sided is
    // not enough.
    if (c.doubleSided) toolpathWithMoves(*app.document, "Back", 0, 1, 3);
    const std::string path = scratch.str("sections.mirsel");
    ASSERT_TRUE(saveProject(app, path)) << app.status.message;
    const MirselFile file = readMirselFile(path, "project");
    EXPECT_FALSE(file.firstBlob.empty());
    EXPECT_EQ(file.sheets.size(), c.sheetPreviews);
    EXPECT_EQ(file.names.size(), c.names);
    // The section can be absent altogether, so its size is checked before the first entry is read.
    EXPECT_EQ(!file.bottoms.empty() && !file.bottoms[0].empty(), c.bottoms);
    if (c.names == 64) {
      // Index 63 is the last name kept, that of the 64th sheet.
      EXPECT_EQ(file.names[63], "Sheet 64");
    }
  }
}

TEST_F(ProjectFileTest, OnlyTheSidesWithAModelWriteOne) {
  ActionsState& a = actionsOf(app);
  a.sideReliefs = {nullptr, modelWithComponent(600, 400, 120, "Back", 3, 1.0f)};
  a.activeRelief = nullptr;  // the top side is active and has no model
  // A side without a model has no member at all, not a null one. Reading then leaves that side's
  // pointer empty.
  const Json json = projectToJson(app);
  EXPECT_FALSE(jsonHas(json, "relief"));
  EXPECT_TRUE(jsonHas(json, "reliefBottom"));
  const std::string path = scratch.str("bottom.mirsel");
  ASSERT_TRUE(saveProject(app, path));
  ProjectLoad load = readProjectFile(path);
  ASSERT_EQ(load.error, "");
  EXPECT_FALSE(load.topModel);
  EXPECT_TRUE(load.bottomModel);
}

TEST_F(ProjectFileTest, TheAppHeightsOfOlderFilesBecomeHeightsAboveTheTop) {
  struct Case {
    const char* app;  // the "app" member's JSON, or null for none
    double stockTop;
    bool hasApp;
    double safe, home;
  };
  // Absolute heights lose the stock top: with the top at 19, 25 becomes 6 and 40 becomes 21. A
  // safeZ of 3 would end at -16, below the top, so 3 is kept as it is. Stored heights above the
  // top win over the absolute ones. A value that is not a number, or is missing, gives the
  // defaults 5 and 20. Without an "app" member both stay 0.
  for (const Case& c : {Case{R"({"safeZ": 25, "homeZ": 40})", 19, true, 6, 21},
                        Case{R"({"safeZ": 25, "homeZ": 40})", 0, true, 25, 40},
                        Case{R"({"safeZ": 3, "homeZ": 40})", 19, true, 3, 21},
                        Case{R"({"safeZ": 25, "homeZ": 40, "safeAboveTop": 4, "homeAboveTop": 9})", 19, true, 4, 9},
                        Case{R"({"safeZ": "high"})", 0, true, 5, 20},
                        Case{nullptr, 19, false, 0, 0}}) {
    SCOPED_TRACE(c.app ? c.app : "no app");
    Document doc = makeDocument();
    Job job = doc->job;
    // On the machine bed the stock top equals the thickness. A top at 0 comes from zero on the
    // material surface, where the thickness of 18 must not count.
    job.thickness = c.stockTop > 0 ? c.stockTop : 18;
    job.zZero = c.stockTop > 0 ? ZZero::machineBed : ZZero::materialSurface;
    setJob(*doc, job);
    Json json = documentToJson(*doc);
    if (c.app) json["app"] = parseJson(c.app);
    const std::string path = scratch.str("old.mirsel");
    // The container is written directly because saveProject would add the newer heights above the
    // top, and the conversion would not be reached.
    saveMirselFile(path, "project", json, "", {}, {}, {});
    ProjectLoad load = readProjectFile(path);
    ASSERT_EQ(load.error, "");
    EXPECT_EQ(load.hasApp, c.hasApp);
    EXPECT_EQ(load.safeAboveTop, c.safe);
    EXPECT_EQ(load.homeAboveTop, c.home);
  }
}

TEST_F(ProjectFileTest, ReadingFailuresBecomeTheReasonAndNothingElse) {
  // A hostile project: JSON nested far deeper than any project, packed as the container packs it.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  const std::string hostile = scratch.str("deep.mirsel");
  // packMirsel takes the JSON as text, so the nested brackets go into the file without a tree
  // being built from them first.
  ASSERT_TRUE(writeFile(hostile, packMirsel("project", deep, "", {}, {}, {})));
  const std::string clip = scratch.str("part.mirselclip");
  saveMirselFile(clip, "clip", Json::object(), "", {}, {}, {});
  const std::string badModel = scratch.str("model.mirsel");
  Json json = documentToJson(*makeDocument());
  // The document in this file is sound and only its relief is not. That shows a late failure also
  // leaves no document in the result.
  json["relief"] = parseJson(R"({"width": -5, "height": 3})");
  saveMirselFile(badModel, "project", json, "", {}, {}, {});
  struct Case {
    std::string path, error;
  };
  // An empty error means that some reason must be given, but its wording is not fixed here.
  for (const Case& c : {Case{hostile, "the file is damaged"},
                        Case{scratch.str("missing.mirsel"), ""},
                        Case{clip, ""},
                        Case{badModel, ""}}) {
    SCOPED_TRACE(c.path);
    ProjectLoad load = readProjectFile(c.path);
    EXPECT_EQ(load.path, c.path);
    EXPECT_FALSE(load.error.empty());
    if (!c.error.empty()) {
      EXPECT_EQ(load.error, c.error);
    }
    EXPECT_FALSE(load.document);
    EXPECT_FALSE(load.topModel);
    EXPECT_FALSE(load.hasApp);
  }
  // The clip's reason names its kind, as the container reader says it.
  try {
    readMirselJson(clip, "project");
    FAIL();
  } catch (const std::exception& e) {
    // readProjectFile has to give the same text as the container reader's exception, passed
    // through loadErrorText.
    EXPECT_EQ(readProjectFile(clip).error, loadErrorText(e));
  }
}

// The save runs in a child process, which gives up root's rights first when it has them: the folder's
// permissions must hold for it. Its exit status tells which check failed.
TEST_F(ProjectFileTest, ASaveIntoAFolderThatCannotBeWrittenKeepsTheOldFileAndTheModifiedMark) {
  const std::string folder = scratch.str("locked");
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/Sign.mirsel";
  ASSERT_TRUE(saveProject(app, path));
  const std::string before = readFile(path);
  // The mark is set and the path differs from the target, so a save that changed either before it
  // failed would be noticed.
  app.document->modified = true;
  app.document->path = scratch.str("Old.mirsel");
  addPathObject(*app.document, rectPath(0, 0, 10, 10), "New");
  // Without write permission on the folder no file can be created, renamed or removed in it,
  // though Sign.mirsel itself can still be read.
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  // The child works on its own copy of app, so what the save did to app must be checked there and
  // can only come back as an exit code. It ends with _exit, which keeps the test cleanup and the
  // test runner's exit handlers from running a second time.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first: once the user is no longer root, setgid would be refused.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(10);
    const bool saved = saveProject(app, path);
    const std::string& status = app.status.message;
    // The first check that fails sets the code. "Save failed: " is 13 characters long, so a status
    // of that length or shorter gives no reason and counts as code 12.
    int code = 0;
    if (saved) code = 11;
    else if (status.rfind("Save failed: ", 0) != 0 || status.size() <= 13) code = 12;
    else if (!app.document->modified) code = 13;
    else if (app.document->path != scratch.str("Old.mirsel")) code = 14;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(folder.c_str(), 0755);
  // The folder is writable again before this check, so leaving the test here does not leave it
  // locked.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 no other user, 11 saved, 12 message, 13 modified mark, 14 path";
  EXPECT_EQ(readFile(path), before);
  // The one entry is Sign.mirsel, so a leftover temporary file would make it 2.
  const auto left = std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
  EXPECT_EQ(left, 1) << "a temporary file was left behind";
}

TEST_F(ProjectFileTest, ASaveRemovesTheAutosaveFileOfThisProcessOnly) {
  const std::string own = autosavePath(app);
  EXPECT_EQ(own, app.configDir + "/autosave-" + std::to_string(::getpid()) + ".mirsel");
  // This name carries another process number and stands for a second running program, whose
  // autosave a save here must not touch.
  const std::string other = app.configDir + "/autosave-1.mirsel";
  ASSERT_TRUE(writeFile(own, "x"));
  ASSERT_TRUE(writeFile(other, "x"));
  ASSERT_TRUE(saveProject(app, scratch.str("a.mirsel")));
  EXPECT_FALSE(std::filesystem::exists(own));
  EXPECT_TRUE(std::filesystem::exists(other));
  removeAutosave(app);  // nothing there: no failure
}

}  // namespace
}  // namespace mirsel
