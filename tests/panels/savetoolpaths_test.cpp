// The Save Toolpaths form in scripted frames: its texts by the job, the chosen toolpaths and the
// post, the rows that store the preferences, and a save with the built-in Grbl post whose files a
// Python reader checks for their tools and probe routines.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/postlist.h"
#include "actions/savegcode.h"
#include "actions/toolpathlists.h"
#include "document/sheets.h"
#include "panels/formframe.h"
#include "panels/savetoolpaths.h"
#include "panels_fixture.h"
#include "post/postdef.h"
#include "state/settingsseams.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

// Drives the form frame by frame with the file chooser and the preview window replaced by
// recorders, so no window opens and a test can count what a button asked for. A test adds
// toolpaths to the document, sets the preferences, draws or clicks, then reads back the drawn
// texts, the stored settings or the recorded calls. The chooser recorder writes nothing, so the
// test that needs files calls saveGcode itself with the offered name. Texts that depend on several
// inputs are checked in tables by calling their functions directly, and then once or more through
// the form.
struct SaveChooserCall {
  int calls = 0;
  int purpose = -1;
  std::vector<std::string> filters;
  std::string name;
};

class SaveFormFrames : public PanelsTest {
 protected:
  // The posts must be loaded before one can be chosen by name. The two recorders hold this
  // fixture's address, and draw is what each later frame runs.
  SaveFormFrames() {
    app.builtinPostsDir = MIRSEL_SOURCE_DIR "/assets/posts";
    loadPosts(app);
    choosePost("Grbl (mm) (*.gcode)");
    settingsSeams().chooseFile = [this](AppContext&, FilePurpose purpose, const std::vector<std::string>& filters,
                                        const std::string& name, const std::string&) {
      ++chooser.calls;
      chooser.purpose = int(purpose);
      chooser.filters = filters;
      chooser.name = name;
    };
    panelHooks().showGcodePreview = [this](AppContext&, const std::string& text) { previews.push_back(text); };
    draw = [this] { saveToolpathsForm(app); };
  }
  // The seams outlive the fixture, so the chooser that points at it must be taken out before the
  // next test runs.
  ~SaveFormFrames() override { resetSettingsSeams(); }

  // If no post has the name, postIndex keeps its earlier value and the assertion reports it.
  // ASSERT_EQ returns from this helper alone; the calling test goes on.
  void choosePost(const std::string& name) {
    for (size_t i = 0; i < app.posts.size(); ++i)
      if (app.posts[i]->name == name) app.postIndex = int32_t(i);
    ASSERT_EQ(app.posts[size_t(app.postIndex)]->name, name);
  }
  // A post like the chosen one with other settings.
  void doctorPost(const std::function<void(PostDefData&)>& change) {
    // The change is made on a copy that then takes the post's place in the list, so whoever still
    // holds the old pointer sees the old settings. The list must not be empty, as the chosen index
    // is used directly.
    auto post = std::make_shared<PostDefData>(*app.posts[size_t(app.postIndex)]);
    change(*post);
    app.posts[size_t(app.postIndex)] = post;
  }
  // Appends a toolpath with one 35 mm cut at 1 mm depth, so a written file has real moves. The
  // diameter follows the number, T1 being 3 mm and T2 4 mm. Two calls with the same number give
  // separate tool objects that agree in name, number and id; pass a name and an id to get a
  // different tool under a number already used.
  Toolpath add(const std::string& name, int32_t toolNumber, const std::string& toolName = "", int32_t toolId = 0) {
    Tool tool = newTool(toolName.empty() ? "Mill " + std::to_string(toolNumber) : toolName, ToolKind::endMill,
                        2.0 + toolNumber);
    tool->id = toolId ? toolId : toolNumber;
    tool->toolNumber = toolNumber;
    tool->feedRate = 1000;
    tool->plungeRate = 300;
    Toolpath tp = newToolpath(name, "Profile", tool);
    // The id comes from the document, so that a test can select this toolpath by it.
    tp->id = newId(*app.document);
    rapidMove(*tp, 5, 5, 5);
    plungeMove(*tp, 5, 5, -1, 300);
    feedMove(*tp, 40, 5, -1, 1000);
    rapidMove(*tp, 40, 5, 5);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  // Draws a frame of its own first, so the answer reflects changes made just before the call. The
  // whole text must match, not a part of it.
  bool showsText(const std::string& text) {
    frame();
    return shown.count(text) > 0;
  }
  // A click on the widget where the form, settled after a change, draws it: rows take the widths
  // their cells asked for in the frame before.
  void press(const std::string& label) {
    frame();
    frame();
    click(label);
  }

  SaveChooserCall chooser;
  std::vector<std::string> previews;
};

// The order T1, T2, T1 tells the two counts apart: there are two tool changes in list order but
// just two files, as both T1 toolpaths go into one.
TEST_F(SaveFormFrames, SavesOneFilePerToolWithTheProbeRoutineAtEachStart) {
  const std::string folder = scratch.str("out");
  std::filesystem::create_directories(folder);
  // The document's path supplies the folder and the name chair; the extension comes from the post.
  app.document->path = folder + "/chair.mirsel";
  add("Profile 1", 1);
  add("Pocket 1", 2);
  add("Profile 2", 1);
  app.settings.toolChangeMode = 0;
  app.settings.probeAtChanges = true;  // no changes inside a file of one tool
  frame();
  EXPECT_TRUE(showsText("Each tool's toolpaths go to a file of their own, named after the file chosen with the tool "
                        "number added (2 files here)."));
  // The changes are counted along the list, 1 to 2 and 2 to 1, even though this mode puts no
  // change inside a file.
  EXPECT_TRUE(showsText("Tools: T1 Mill 1, T2 Mill 2 (2 tool changes)"));
  EXPECT_TRUE(showsText("3 toolpath(s) will be written"));
  press("Probe at the start of every file");
  ASSERT_TRUE(app.settings.probeAtStart);
  // The machine's probe routine is pictured by its window; the form explains it.
  EXPECT_TRUE(showsText(probeExplanation(saveProbeSetup(app))));

  // The button only asks for a file name here; the checks below cover what the chooser is offered.
  press("Save...");
  ASSERT_EQ(chooser.calls, 1);
  EXPECT_EQ(chooser.purpose, int(FilePurpose::saveToolpaths));
  EXPECT_EQ(chooser.filters, std::vector<std::string>{".gcode"});
  EXPECT_EQ(chooser.name, "chair.gcode");

  // Both rounds write the same two names. The second has to replace the files of the first, or the
  // probes found would still be those of the probing round.
  for (bool probing : {true, false}) {
    SCOPED_TRACE(probing ? "probing" : "no probing");
    app.settings.probeAtStart = probing;
    // What the chooser's handler does with the chosen path.
    ASSERT_TRUE(saveGcode(app, folder + "/" + chooser.name, operationsToSave(app)));
    const std::string t1 = folder + "/chair_T1.gcode", t2 = folder + "/chair_T2.gcode";
    ASSERT_TRUE(std::filesystem::exists(t1));
    ASSERT_TRUE(std::filesystem::exists(t2));
    // The chosen name is just the stem for the numbered files and must not appear itself.
    EXPECT_FALSE(std::filesystem::exists(folder + "/chair.gcode"));
    // The reader's answers carry the index of the file in the list passed to it, so tools0 is
    // about chair_T1 and tools1 about chair_T2.
    std::map<std::string, double> a =
        testsupport::askOracle(testsupport::dataPath("gcode_files.py"), "files", t1 + "\n" + t2 + "\n", "save_tools");
    for (int k : {0, 1}) {
      const std::string i = std::to_string(k);
      EXPECT_EQ(a["tools" + i], 1) << i;
      EXPECT_EQ(a["tool" + i], k + 1) << i;
      EXPECT_EQ(a["probes" + i] > 0, probing) << i;
      // Probing at changes is switched on above, yet no probe may follow a cut: with one tool per
      // file the routine belongs at the start.
      EXPECT_EQ(a["probes_after_cut" + i], 0) << i;
    }
  }

  // The preview joins the files into one text, each under a heading with its number and name, in
  // the order of the tools.
  press("Preview G-code");
  ASSERT_EQ(previews.size(), 1u);
  const std::string& text = previews[0];
  const size_t first = text.find("( ===== file 1 of 2: chair_T1.gcode ===== )");
  const size_t second = text.find("( ===== file 2 of 2: chair_T2.gcode ===== )");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(text.find("Profile 2", first), std::string::npos);
  EXPECT_NE(text.find("Pocket 1", second), std::string::npos);
}

TEST_F(SaveFormFrames, TheSheetLineNamesTheSheetAndSideBeingWritten) {
  add("Profile 1", 1);
  struct Case {
    int32_t sheets;
    bool doubleSided;
    int32_t side;
    std::string line;
  };
  // The case with two sheets has to stay last, because the loop adds sheets and never takes one
  // away. The first case is the plain job, one sheet with one side, where there is nothing to tell
  // apart and the line is empty.
  const Case cases[] = {
      {1, false, 0, ""},
      {1, true, 1, "Writing Sheet 1, bottom side; switch sheet or side for the others."},
      {1, true, 0, "Writing Sheet 1, top side; switch sheet or side for the others."},
      {2, false, 0, "Writing Sheet 1; switch sheet or side for the others."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    while (int32_t(app.document->sheets.size()) < c.sheets) addSheet(*app.document, "");
    app.document->job.doubleSided = c.doubleSided;
    app.document->activeSide = c.side;
    EXPECT_EQ(saveSheetLine(app), c.line);
    // An empty line cannot be looked up among the drawn texts, so that case rests on the
    // function's answer alone.
    if (!c.line.empty()) {
      EXPECT_TRUE(showsText(c.line));
    }
  }
}

TEST_F(SaveFormFrames, TheChoiceOfToolpathsAndTheToolSummary) {
  Toolpath a = add("A", 1);
  Toolpath b = add("B", 2);
  Toolpath c = add("C", 1);
  // Hiding C separates choice 0 from choice 2: the first counts the visible A and B with one
  // change, the second also C, which brings a second change back to T1.
  c->visible = false;
  struct Case {
    int32_t choice;
    int32_t selected;
    std::string count;
    std::string tools;  // the tools notice; empty when there is none
  };
  // The tools notice needs more than one tool. With B alone selected it is gone, and with nothing
  // selected the count is 0 toolpaths.
  const Case cases[] = {
      {0, 0, "2 toolpath(s) will be written", "Tools: T1 Mill 1, T2 Mill 2 (1 tool change)"},
      {1, 0, "0 toolpath(s) will be written", ""},
      {1, b->id, "1 toolpath(s) will be written", ""},
      {2, 0, "3 toolpath(s) will be written", "Tools: T1 Mill 1, T2 Mill 2 (2 tool changes)"},
      // A stored choice out of range is clamped before the rows draw.
      {7, 0, "3 toolpath(s) will be written", "Tools: T1 Mill 1, T2 Mill 2 (2 tool changes)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.count + " " + std::to_string(k.choice));
    actionsOf(app).saveChoice = k.choice;
    actionsOf(app).currentToolpathId = k.selected;
    EXPECT_TRUE(showsText(k.count));
    bool toolsShown = false;
    // Searched by its beginning, so that a notice with any other list of tools would also be
    // caught where none is expected.
    for (const auto& [text, rect] : shown) toolsShown = toolsShown || text.rfind("Tools: ", 0) == 0;
    EXPECT_EQ(toolsShown, !k.tools.empty());
    if (!k.tools.empty()) {
      EXPECT_TRUE(shown.count(k.tools));
    }
  }
  // "Selected" with nothing selected: Save and Preview do nothing.
  actionsOf(app).saveChoice = 1;
  // The loop ended on an out-of-range choice, so both the choice and the selection are set again
  // to reach the empty case.
  actionsOf(app).currentToolpathId = 0;
  press("Save...");
  press("Preview G-code");
  EXPECT_EQ(chooser.calls, 0);
  EXPECT_TRUE(previews.empty());
  // The radio buttons store the choice.
  press("All");
  EXPECT_EQ(actionsOf(app).saveChoice, 2);
}

TEST_F(SaveFormFrames, ToolSummaryPassesOverToolpathsWithoutAToolAndNamesSharedNumbers) {
  // A toolpath with a null tool: the summary must step over it without reading the tool.
  Toolpath bare = newToolpath("Bare", "Profile", nullptr);
  struct Case {
    std::string what;
    std::vector<Toolpath> toolpaths;
    std::vector<std::string> tools;
    int32_t changes;
    std::vector<std::string> shared;
  };
  Toolpath a = add("A", 1), b = add("B", 2), c = add("C", 1);
  // The same number as Mill 1 but another name and id, which makes it a second tool. A and C also
  // have separate tool objects, but these agree in name, number and id and so do not count as
  // sharing a number.
  Toolpath v = add("V", 1, "V-bit 60", 9);
  // Changes are counted between neighbours by tool number. In 1, none, 2 the bare toolpath is
  // skipped and one change remains; in Mill 1, V-bit 60, Mill 2 the first two share number 1, so
  // again there is just the one change to T2.
  const Case cases[] = {
      {"none", {}, {}, 0, {}},
      {"1 2 1", {a, b, c}, {"T1 Mill 1", "T2 Mill 2"}, 2, {}},
      {"1 1", {a, c}, {"T1 Mill 1"}, 0, {}},
      {"without a tool", {a, bare, b}, {"T1 Mill 1", "T2 Mill 2"}, 1, {}},
      {"two tools numbered 1",
       {a, v, b},
       {"T1 Mill 1"},
       1,
       {"T1 stands for two tools here (Mill 1, V-bit 60): the program changes no tool between them. Give each tool "
        "its own number (Tool Database)."}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const SaveToolSummary s = saveToolSummary(k.toolpaths);
    std::vector<std::string> tools = k.tools;
    // The table holds just the first entry for this case. With T2 added, the full list still has
    // no V-bit 60: a number is listed once, under the name of the first tool that has it.
    if (k.what == "two tools numbered 1") tools.push_back("T2 Mill 2");
    EXPECT_EQ(s.tools, tools);
    EXPECT_EQ(s.changes, k.changes);
    EXPECT_EQ(s.sharedNumbers, k.shared);
  }
  // The form shows the shared number as a warning, and a row for the toolpath without a tool.
  app.document->toolpaths = {a, v};
  EXPECT_TRUE(showsText(saveToolSummary({a, v}).sharedNumbers.at(0)));
}

TEST_F(SaveFormFrames, ToolChangeTextsByModeAndPost) {
  add("A", 1);
  add("B", 2);
  const std::string atc =
      "The post's TOOLCHANGE block is written at every change of tool (an ATC's M6, or whatever the post says).";
  const std::string noBlock =
      "This post has no TOOLCHANGE block: tools would change without any command. Pick one of the other workflows.";
  app.settings.toolChangeMode = 1;
  EXPECT_TRUE(showsText(atc));
  // Must come before the posts are cleared, since the helper indexes into the list. An empty block
  // list and an empty post list lead to the same warning, and the second adds the note about the
  // folder.
  doctorPost([](PostDefData& p) { p.blocks.list.clear(); });
  EXPECT_TRUE(showsText(noBlock));
  app.posts.clear();
  EXPECT_TRUE(showsText(noBlock));
  EXPECT_TRUE(showsText("No post processors found in " + postsDir(app) + ". Copy .pp post processor files there."));
  // No posts: Save does nothing and the preview says why.
  press("Save...");
  // Save stays silent without a post, while the preview still opens and carries the reason as its
  // text.
  EXPECT_EQ(chooser.calls, 0);
  press("Preview G-code");
  EXPECT_EQ(previews, std::vector<std::string>{"(no post processors found)"});

  // Out of range modes are clamped; mode 0 with one tool ends its paragraph with a point.
  app.settings.toolChangeMode = -4;
  app.document->toolpaths.pop_back();
  EXPECT_TRUE(showsText("Each tool's toolpaths go to a file of their own, named after the file chosen with the tool "
                        "number added."));
  EXPECT_EQ(app.settings.toolChangeMode, 0);
}

TEST_F(SaveFormFrames, ManualChangeRowsReachTheWriter) {
  add("A", 1);
  app.settings.toolChangeMode = 2;
  frame();
  EXPECT_FALSE(shown.count("Park X"));
  // The park coordinates appear after this tick is set, which the check before it and the one
  // after it show together.
  press("Park at a position before the pause");
  ASSERT_TRUE(app.settings.toolChangePark);
  EXPECT_TRUE(showsText("Park X"));
  // The field has no label of its own to click, so its place is worked out from the text above it,
  // after a fresh frame because the park rows have moved it down.
  const Rect field = [&] {
    frame();
    // The one-line field lies under its label.
    const Rect l = rectOf("G-code after the pause (| between lines)");
    return Rect{l.x, l.y + l.h + 8, l.w, 10};
  }();
  const double x = field.x + 20, y = field.y + 2;
  // Press and release go in separate frames to give the field the focus; the text follows in a
  // third, and Enter in the fourth stores it.
  frame({uitest::pressAt(x, y)});
  frame({uitest::releaseAt(x, y)});
  frame(typedText("a | | b | c"));
  frame({uitest::keyEvent(Key::enter)});
  // The setting keeps the text as typed. The split happens when the options are filled: at each
  // bar, with spaces trimmed and the empty piece dropped, so four pieces become a, b and c.
  EXPECT_EQ(app.settings.toolChangeExtra, "a | | b | c");
  GcodeOptions options;
  postMachineOptions(app, options);
  EXPECT_EQ(options.toolChangeExtra, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(options.toolChangePark);
}

TEST_F(SaveFormFrames, LaserNoticesFollowThePostAndTheToolpaths) {
  const std::string laserOnSpindle =
      "Laser toolpath(s) selected but this post is not a laser post: no power commands will be written. Pick a Laser "
      "post.";
  const std::string spindleOnLaser =
      "This is a laser post: spindle toolpaths will be written without spindle or Z commands.";
  Toolpath cut = add("Cut", 1);
  Toolpath burn = add("Burn", 3);
  // The helper makes end mills, so the kind is changed afterwards; the assertion below makes sure
  // the toolpath now counts as a laser one before the table relies on it.
  burn->tool->kind = ToolKind::laser;
  ASSERT_TRUE(isLaserToolpath(*burn));
  struct Case {
    std::string post;
    std::vector<Toolpath> toolpaths;
    std::string notice;
  };
  // On a spindle post one laser toolpath in a mixed list is enough for the notice. On a laser post
  // an empty list gives none, as there is no spindle toolpath to speak of.
  const Case cases[] = {
      {"Grbl (mm) (*.gcode)", {cut, burn}, laserOnSpindle},
      {"Grbl (mm) (*.gcode)", {cut}, ""},
      {"Laser M3 / M5 (mm) (*.nc)", {cut}, spindleOnLaser},
      {"Laser M3 / M5 (mm) (*.nc)", {burn}, ""},
      {"Laser M3 / M5 (mm) (*.nc)", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.post + " " + std::to_string(c.toolpaths.size()));
    choosePost(c.post);
    EXPECT_EQ(saveLaserNotice(app, c.toolpaths), c.notice);
  }
  app.document->toolpaths = {burn};
  // The table left a laser post chosen, so the spindle post has to be chosen again before the form
  // is drawn.
  choosePost("Grbl (mm) (*.gcode)");
  EXPECT_TRUE(showsText(laserOnSpindle));
}

TEST_F(SaveFormFrames, ProbingRowsByModeAxesAndTheBed) {
  add("A", 1);
  app.settings.toolChangeMode = 0;
  app.settings.probeAtStart = true;
  app.settings.probeAtChanges = true;
  frame();
  // One file per tool: no changes to probe at.
  press("Probe after every tool change");
  // The click has no effect in this mode. The stored wish stays true while the setup handed on
  // says false, so going to mode 1 below brings probing at changes back without another click.
  EXPECT_TRUE(app.settings.probeAtChanges);
  EXPECT_FALSE(shown.count("Z only after a change (tool length)"));
  EXPECT_FALSE(saveProbeSetup(app).probeAtChanges);
  app.settings.toolChangeMode = 1;
  EXPECT_TRUE(showsText("Z only after a change (tool length)"));
  EXPECT_TRUE(showsText("Probe at the start of the program"));
  EXPECT_TRUE(saveProbeSetup(app).probeAtChanges);

  // With Z zero on the bed Z is probed alone: ticking Z clears X and Y.
  Job job = app.document->job;
  job.zZero = ZZero::machineBed;
  setJob(*app.document, job);
  // Cleared first so that the click below ticks the box; with Z already set the same click would
  // untick it.
  app.settings.probeZ = false;
  frame();
  press("Z");
  EXPECT_TRUE(app.settings.probeZ);
  EXPECT_FALSE(app.settings.probeX);
  EXPECT_FALSE(app.settings.probeY);
  const ProbeSetup alone = saveProbeSetup(app);
  EXPECT_TRUE(alone.probeZ && !alone.probeX && !alone.probeY);
  // Ticking X then clears Z; a Z stored together with X is cleared as the row draws.
  press("X");
  EXPECT_TRUE(app.settings.probeX);
  EXPECT_FALSE(app.settings.probeZ);
  // Puts the two axes together in the settings directly, as a stored preference could. Drawing the
  // row settles it in favour of X, the opposite of a click on Z, which clears X and Y.
  app.settings.probeZ = true;
  frame();
  EXPECT_FALSE(app.settings.probeZ);

  // No axis: the warning and nothing more of the probing block.
  press("X");
  ASSERT_FALSE(app.settings.probeX || app.settings.probeY || app.settings.probeZ);
  EXPECT_TRUE(showsText("No axis is ticked: nothing will be probed."));
  // The explanation is looked for by its opening words, because the rest of its text varies with
  // the axes and the origin.
  for (const auto& [text, rect] : shown) EXPECT_NE(text.rfind("Start each probe", 0), 0u) << text;
}

TEST_F(SaveFormFrames, ProbeExplanationsByAxesAndOrigin) {
  ProbeSetup corner;
  corner.probeX = corner.probeY = corner.probeZ = true;
  corner.probeCorner = ProbeCorner::backRight;
  ProbeSetup zOnly;
  zOnly.probeZ = true;
  // Copied from the corner setup with the three axes still ticked. In this mode X and Y are zeroed
  // where the tool stands, so the text must not name a corner although one is set.
  ProbeSetup centre = corner;
  centre.centreMode = CentreMode::mark;
  struct Case {
    ProbeSetup setup;
    std::string middle, end;
  };
  const std::string jog = " Use a sender that lets you jog at a pause (Mirsel's machine control does).";
  const Case cases[] = {
      {corner, " (the plate hooked over the back right corner of the stock). Only the ticked axes are zeroed",
       " The routine zeroes the probed axes from the plate, moves the zero to the job's origin, then pauses so the "
       "plate can be taken off."},
      {zOnly, ". Only the ticked axes move.",
       " The routine zeroes the probed axes from the plate, moves the zero to the job's origin, then pauses so the "
       "plate can be taken off."},
      {centre, ". Only the ticked axes move.",
       " The routine zeroes X and Y where the tool stands, probes Z from the plate laid flat, then pauses so the plate "
       "can be taken off."},
  };
  for (const Case& c : cases) {
    const std::string text = probeExplanation(c.setup);
    SCOPED_TRACE(text);
    EXPECT_EQ(text.rfind("Start each probe with the tool ", 0), 0u);
    EXPECT_NE(text.find(c.middle), std::string::npos);
    // The closing sentence is joined to the jog advice before the search, which also proves that
    // nothing stands between them.
    EXPECT_NE(text.find(c.end + jog), std::string::npos);
  }
}

TEST_F(SaveFormFrames, TheExtensionReachesTheFileNameOnlyAsAPlainNamePart) {
  add("A", 1);
  struct Case {
    std::string extension, path, name;
  };
  // An extension is taken as it is up to 16 characters, and ngc_2-x shows that digits, underscore
  // and hyphen pass. Seventeen characters, an empty text or anything with a path in it gives nc
  // instead. The name loses just its last extension, so table top.v2.mirsel becomes table top.v2,
  // and a document without a path is called toolpaths.
  const Case cases[] = {
      {"gcode", "", "toolpaths.gcode"},
      {"nc", "/projects/table top.v2.mirsel", "table top.v2.nc"},
      {"../x", "/projects/chair.mirsel", "chair.nc"},
      {"tap/../../evil", "/projects/chair.mirsel", "chair.nc"},
      {"", "/projects/chair.mirsel", "chair.nc"},
      {"abcdefghijklmnopq", "/projects/chair.mirsel", "chair.nc"},
      {"abcdefghijklmnop", "/projects/chair.mirsel", "chair.abcdefghijklmnop"},
      {"ngc_2-x", "/projects/chair.mirsel", "chair.ngc_2-x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    doctorPost([&](PostDefData& p) { p.fileExtension = c.extension; });
    app.document->path = c.path;
    EXPECT_EQ(saveDefaultFileName(app), c.name);
  }
  // Repeated through the button, because the extension is used twice there: in the offered name
  // and in the chooser's filter. Both must fall back to nc.
  doctorPost([](PostDefData& p) { p.fileExtension = "../x"; });
  app.document->path = "/projects/name.mirsel";
  press("Save...");
  ASSERT_EQ(chooser.calls, 1);
  EXPECT_EQ(chooser.name, "name.nc");
  EXPECT_EQ(chooser.filters, std::vector<std::string>{".nc"});
}

TEST_F(SaveFormFrames, NumberRowsRefuseTextAndClampToTheirRanges) {
  add("A", 1);
  // These three settings bring the rows into view: the manual change with parking shows the park
  // position, and probing at the start shows the plate and probe rows.
  app.settings.toolChangeMode = 2;
  app.settings.toolChangePark = true;
  app.settings.probeAtStart = true;
  Settings& s = app.settings;
  struct Case {
    std::string label;
    // Points into the live settings, so the check reads what the row has stored after each edit.
    double* value;
    double low, high;
  };
  // The probe distance and feed stop at 1 and not at 0, while the plate's sizes may be 0 and the
  // park position may be negative.
  const Case cases[] = {
      {"Park X", &s.toolChangeX, -10000, 10000},   {"Park Y", &s.toolChangeY, -10000, 10000},
      {"Park Z", &s.toolChangeZ, -10000, 10000},   {"Plate lip X", &s.probePlateX, 0, 100},
      {"Plate lip Y", &s.probePlateY, 0, 100},     {"Plate thickness", &s.probePlateZ, 0, 100},
      {"Probe distance", &s.probeDistance, 1, 200}, {"Probe feed", &s.probeFeed, 1, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expectNumberRowRefusesAndClamps(c.label, [&] { return *c.value; }, c.low, c.high);
  }
}

TEST_F(SaveFormFrames, RegisteredAsFormKind28WithItsWarnings) {
  registerSaveToolpathsForm(app);
  Toolpath a = add("A", 1);
  a->stale = true;
  a->shankCheck.hit = 1;
  app.formKind = FormKind::saveToolpaths;
  // Replaces the fixture's bare form with the frame that finds a form by app.formKind, as the
  // title, the warnings and the Close button are checked here. The form must have been registered
  // before this draws.
  draw = [this] { drawOpenForm(app); };
  EXPECT_TRUE(showsText("Save Toolpaths"));
  EXPECT_TRUE(showsText("Warning: 1 toolpath(s) are out of date (vectors or model changed)."));
  EXPECT_TRUE(showsText("1 toolpath(s) reach deeper than their tool's flutes next to standing material: the shank "
                        "meets the material (marked in the toolpath list; select one for details)."));
  // The title is also the key under which the frame records the form's context.
  EXPECT_EQ(contexts["Save Toolpaths"], "save-toolpaths");
  press("Close");
  EXPECT_EQ(app.formKind, FormKind::none);
}

}  // namespace
}  // namespace mirsel
