// Save Toolpaths through the shipped Grbl post into a scratch folder, every file read back as the
// controller would read it; the output options and the job header built from preferences and job.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "actions/postlist.h"
#include "actions/savegcode.h"
#include "base/text.h"
#include "calc_support.h"
#include "post/gcodereader.h"
#include "post/postdef.h"
#include "state/settings.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;

// The post's display name, used both to select it through lastPost and to check status messages
// and the saved preference, so it has to match the loaded post's name exactly.
const char* const kGrbl = "Grbl (mm) (*.gcode)";

// Comments survive only in text, so header and tool lines are searched there, while commands are
// counted and compared in codes.
struct ReadBack {
  std::string text;
  ParsedGcode parsed;
  std::vector<std::string> codes;  // the lines' commands, comments and blank lines left out
};

// Parsing starts from position zero. The lines are split separately because the parsed moves say
// nothing about commands such as M0 or M8.
ReadBack readBack(const std::string& path) {
  ReadBack r;
  r.text = testsupport::readFile(path);
  r.parsed = parseGcodeProgram(r.text, Vec3{});
  for (std::string_view line : splitText(r.text, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // the post ends lines with CR LF
    std::string code = codeOfLine(line);
    if (!code.empty()) r.codes.push_back(code);
  }
  return r;
}

// Compares whole lines, so a command that shares its line with other words is not counted. Codes
// carry no spaces: "G4 P2" has to be asked for as "G4P2".
int countCode(const ReadBack& r, const std::string& code) {
  return int(std::count(r.codes.begin(), r.codes.end(), code));
}

// Fixture that loads the shipped posts from the source tree and writes into a scratch folder. The
// preferred post is set before loadPosts, because loading is what turns the preference into the
// selected post.
class SaveGcodeTest : public CalcTest {
 protected:
  SaveGcodeTest() {
    app.builtinPostsDir = MIRSEL_SOURCE_DIR "/assets/posts";
    app.settings.lastPost = kGrbl;
    loadPosts(app);
    out = scratch.str("out");
    fs::create_directories(out);
  }
  // A toolpath cutting a line at y with a tool of the number; its end point is (60, y, -2 + top).
  Toolpath cut(const std::string& name, int32_t toolNumber, double y) {
    // Each call makes a new tool object, even for a number used before. Toolpaths that land in one
    // per-tool file therefore do so without sharing a tool object.
    Tool tool = newTool("Mill T" + std::to_string(toolNumber), ToolKind::endMill, 3 + toolNumber);
    tool->toolNumber = toolNumber;
    tool->feedRate = 1200;
    tool->plungeRate = 400;
    tool->spindleSpeed = 16000;
    Toolpath tp = newToolpath(name, "Profile", tool);
    tp->id = newId(*app.document);
    // Heights count from the top of the stock, so the cut stays 2 deep wherever the job puts Z
    // zero. With the top at 0 the moves run at 5, -2, -2 and 5.
    double top = jobStockTopZ(app.document->job);
    rapidMove(*tp, 5, y, top + 5);
    plungeMove(*tp, 5, y, top - 2, 400);
    feedMove(*tp, 60, y, top - 2, 1200);
    rapidMove(*tp, 60, y, top + 5);
    // The toolpath also joins the document, but a save is given its own list. Toolpaths left in
    // the document by an earlier case of a loop are not expected in the output.
    app.document->toolpaths.push_back(tp);
    return tp;
  }
  // The program passes through each toolpath's cut end, in order.
  static void expectCuts(const ReadBack& r, const std::vector<Toolpath>& toolpaths) {
    // Kept across toolpaths and never reset: each search goes on behind the previous match, which
    // is what checks the order. If one cut is missing, the search runs to the end and the later
    // ones fail too.
    size_t at = 0;
    for (const Toolpath& tp : toolpaths) {
      // The last move is the retract, so the one before it is the end of the cut, for example (60,
      // 10, -2). This needs toolpaths built like those of cut(), with at least two moves.
      const Move& end = tp->moves[tp->moves.size() - 2];
      bool found = false;
      // The increment still runs after a match, so one program move cannot stand for two
      // toolpaths.
      for (; at < r.parsed.moves.size() && !found; ++at) {
        const ProgramMove& m = r.parsed.moves[at];
        found = m.kind == MoveKind::feed && std::abs(m.x - end.x) < 1e-3 && std::abs(m.y - end.y) < 1e-3 &&
                std::abs(m.z - end.z) < 1e-3;
      }
      EXPECT_TRUE(found) << tp->name;
    }
  }
  // Directory iteration has no fixed order, hence the sort. Comparing the full list also catches
  // files that should not be there.
  std::vector<std::string> filesOut() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string out;
};

// With nothing left to output the save fails before creating a file. With one usable toolpath
// among the others it succeeds and skips the rest without a trace in the comments.
TEST_F(SaveGcodeTest, DisabledAndEmptyToolpathsAreLeftOut) {
  Toolpath off = cut("Off", 1, 10);
  off->enabled = false;
  Toolpath empty = cut("Empty", 1, 20);
  empty->moves.clear();
  EXPECT_FALSE(saveGcode(app, out + "/job.gcode", {off, empty}));
  EXPECT_EQ(app.status.message, "No toolpaths to output");
  EXPECT_TRUE(filesOut().empty());

  Toolpath on = cut("On", 1, 30);
  ASSERT_TRUE(saveGcode(app, out + "/job.gcode", {off, on, empty}));
  ReadBack r = readBack(out + "/job.gcode");
  expectCuts(r, {on});
  EXPECT_EQ(r.text.find("(Toolpath: Off)"), std::string::npos);
  EXPECT_EQ(r.text.find("(Toolpath: Empty)"), std::string::npos);
}

TEST_F(SaveGcodeTest, WithoutPostsNothingIsWritten) {
  // The folder still holds posts, so this also shows that a save does not load them again when the
  // list is empty.
  app.posts.clear();
  EXPECT_FALSE(saveGcode(app, out + "/job.gcode", {cut("A", 1, 10)}));
  EXPECT_EQ(app.status.message, "No post processors found in " + app.builtinPostsDir);
  EXPECT_TRUE(filesOut().empty());
}

TEST_F(SaveGcodeTest, OneFilePerToolInOrderOfFirstUse) {
  app.settings.toolChangeMode = 0;
  // Cleared after loading, so the selected post stays and the check further down can only pass if
  // the save writes the name back.
  app.settings.lastPost = "";
  Toolpath a = cut("A", 3, 10), b = cut("B", 1, 20), c = cut("C", 3, 30);
  ASSERT_TRUE(saveGcode(app, out + "/name.gcode", {a, b, c}));
  // The message lists the files in order of first use, T3 before T1, while filesOut() returns them
  // sorted by name.
  EXPECT_EQ(app.status.message,
            std::string("Saved 2 files, one per tool: name_T3.gcode, name_T1.gcode with ") + kGrbl);
  EXPECT_EQ(filesOut(), (std::vector<std::string>{"name_T1.gcode", "name_T3.gcode"}));
  ReadBack t3 = readBack(out + "/name_T3.gcode"), t1 = readBack(out + "/name_T1.gcode");
  expectCuts(t3, {a, c});
  expectCuts(t1, {b});
  EXPECT_EQ(t3.parsed.moves.size() > 0 && t3.parsed.warnings.empty(), true);
  // Each program holds its own tool and changes no tool.
  EXPECT_NE(t3.text.find("(Tool: T3 : Mill T3)"), std::string::npos);
  EXPECT_EQ(t3.text.find("T1 :"), std::string::npos);
  EXPECT_NE(t1.text.find("(Tool: T1 : Mill T1)"), std::string::npos);
  EXPECT_EQ(countCode(t3, "M0") + countCode(t1, "M0"), 0);
  // The post used is remembered, in the preferences file too.
  EXPECT_EQ(app.settings.lastPost, kGrbl);
  // Read from disk, since the setting in memory alone would not show that the preferences were
  // stored.
  std::string saved = testsupport::readFile(settingsPath());
  EXPECT_NE(saved.find(std::string("\"lastPost\": \"") + kGrbl + "\""), std::string::npos) << saved;
}

TEST_F(SaveGcodeTest, OneToolOrToolChangesWriteOneFile) {
  struct Case {
    int32_t mode;
    std::vector<int32_t> tools;
    int changes;  // program stops for a tool change
  };
  // Changes are counted between neighbours in the list: 3, 1, 3 gives two, 3 to 1 and 1 to 3.
  // Loading the first tool is no change, and the two T3 toolpaths are not brought together.
  const Case cases[] = {
      {0, {2, 2}, 0},     // one file per tool, one tool: the chosen name, no "_T"
      {1, {3, 1, 3}, 2},  // the post's tool change
      {2, {3, 1, 3}, 2},  // a manual change
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    // Emptied for each case, so the file list below holds only what this case wrote.
    fs::remove_all(out);
    fs::create_directories(out);
    app.settings.toolChangeMode = k.mode;
    std::vector<Toolpath> list;
    // Each toolpath gets its own y, 10, 20 and 30, so expectCuts can tell them apart.
    for (int32_t t : k.tools) list.push_back(cut("P" + std::to_string(list.size()), t, 10.0 + 10 * list.size()));
    ASSERT_TRUE(saveGcode(app, out + "/sign.nc", list));
    EXPECT_EQ(app.status.message, std::string("Saved sign.nc with ") + kGrbl);
    EXPECT_EQ(filesOut(), std::vector<std::string>{"sign.nc"});
    ReadBack r = readBack(out + "/sign.nc");
    expectCuts(r, list);
    EXPECT_EQ(countCode(r, "M0"), k.changes) << r.text;
  }
}

TEST_F(SaveGcodeTest, ManualChangeSendsTheExtraLines) {
  app.settings.toolChangeMode = 2;
  // The bar separates lines; blanks around them and empty pieces are dropped. Two tools make one
  // change, so each line is expected once.
  app.settings.toolChangeExtra = " M8 | G4 P2 ||";
  ASSERT_TRUE(saveGcode(app, out + "/job.gcode", {cut("A", 1, 10), cut("B", 2, 20)}));
  ReadBack r = readBack(out + "/job.gcode");
  EXPECT_EQ(countCode(r, "M8"), 1);
  EXPECT_EQ(countCode(r, "G4P2"), 1);
}

TEST_F(SaveGcodeTest, NotesAndFileNameAddNoCommandLine) {
  // A user post that prints the file name and the notes in its header.
  fs::create_directories(postsDir(app));
  // The header prints both texts between parentheses, where a line break or a closing parenthesis
  // in the text would end the comment and turn the rest into commands.
  ASSERT_TRUE(testsupport::writeFile(postsDir(app) + "/notes.pp",
                                     "POST_BASE = \"Grbl_mm\"\nPOST_NAME = \"Grbl notes\"\nbegin HEADER\n"
                                     "\"(File: [FILE_NAME])\"\n\"(Notes: [FILE_NOTES])\"\n\"G21\"\n\"G90\"\n"));
  app.settings.lastPost = "Grbl notes";
  app.posts.clear();  // as at start-up, so the preference picks the post
  loadPosts(app);
  // Without this post neither text would be printed, and the comparison of the codes would prove
  // nothing.
  ASSERT_EQ(app.posts[size_t(app.postIndex)]->name, "Grbl notes");
  std::vector<Toolpath> list = {cut("A", 1, 10)};
  setJobField([](Job& j) { j.notes = "a"; });
  app.document->path = "/projects/plain.mirsel";
  ASSERT_TRUE(saveGcode(app, out + "/plain.gcode", list));
  setJobField([](Job& j) { j.notes = "a\n(M3 S1)"; });
  // Only the part after the last slash is printed, with the line break turned into a space and the
  // parentheses into square brackets.
  app.document->path = "/projects/line\nM3 S1 (x).mirsel";
  ASSERT_TRUE(saveGcode(app, out + "/hostile.gcode", list));
  ReadBack plain = readBack(out + "/plain.gcode"), hostile = readBack(out + "/hostile.gcode");
  // The texts stay readable, inside comments.
  EXPECT_NE(hostile.text.find("(Notes: [M3 S1])"), std::string::npos) << hostile.text;
  EXPECT_NE(hostile.text.find("(File: line M3 S1 [x].mirsel)"), std::string::npos) << hostile.text;
  // Both programs cut the same toolpath, so any difference in the commands would come from the
  // texts.
  EXPECT_EQ(hostile.codes, plain.codes);
}

TEST_F(SaveGcodeTest, FailuresSayGcodeOutputFailedAndKeepTheOldFile) {
  const std::string target = out + "/job.gcode";
  ASSERT_TRUE(testsupport::writeFile(target, "old program\n"));
  // The writer refuses a toolpath without a tool before writing anything.
  Toolpath bare = cut("Bare", 1, 10);
  bare->tool = nullptr;
  EXPECT_FALSE(saveGcode(app, target, {bare}));
  // rfind with position 0 tests only the start of the message, so the reason behind the prefix may
  // vary.
  EXPECT_EQ(app.status.message.rfind("G-code output failed: ", 0), 0u) << app.status.message;
  EXPECT_EQ(testsupport::readFile(target), "old program\n");
  // A write-protected target.
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  // Cleared so that the check after the failed save can tell whether the post was remembered.
  app.settings.lastPost = "";
  EXPECT_FALSE(saveGcode(app, target, {cut("A", 1, 10)}));
  EXPECT_EQ(app.status.message.rfind("G-code output failed: ", 0), 0u) << app.status.message;
  EXPECT_GT(app.status.message.size(), std::string("G-code output failed: ").size());
  EXPECT_EQ(testsupport::readFile(target), "old program\n");
  EXPECT_EQ(app.settings.lastPost, "");  // nothing saved, nothing remembered
  ::chmod(target.c_str(), 0644);
}

// Files are written in order of first use, so T3 is finished before the protected T1 file fails.
// The save as a whole reports failure, yet the T3 program stays complete on disk.
TEST_F(SaveGcodeTest, PerToolFailureKeepsTheFilesWrittenBefore) {
  app.settings.toolChangeMode = 0;
  const std::string second = out + "/name_T1.gcode";
  ASSERT_TRUE(testsupport::writeFile(second, "old\n"));
  ASSERT_EQ(::chmod(second.c_str(), 0444), 0);
  Toolpath a = cut("A", 3, 10), b = cut("B", 1, 20);
  EXPECT_FALSE(saveGcode(app, out + "/name.gcode", {a, b}));
  EXPECT_EQ(app.status.message.rfind("G-code output failed: ", 0), 0u) << app.status.message;
  expectCuts(readBack(out + "/name_T3.gcode"), {a});
  EXPECT_EQ(testsupport::readFile(second), "old\n");
  ::chmod(second.c_str(), 0644);
}

TEST_F(SaveGcodeTest, PerToolFileNames) {
  struct Case {
    std::string path, want;
  };
  // The tool number goes before the last "." of the file name. A trailing "." counts as an empty
  // extension, so "sign." becomes "sign_T2.".
  const Case cases[] = {
      {"/w/sign.gcode", "/w/sign_T2.gcode"},
      {"/w/sign.tar.nc", "/w/sign.tar_T2.nc"},
      {"/w/.gcode", "/w/.gcode_T2"},  // a leading "." starts no extension
      {"/w.d/sign", "/w.d/sign_T2"},  // a "." in a folder is not the file's
      {"sign", "sign_T2"},
      {"sign.", "sign_T2."},
  };
  std::vector<Toolpath> group = {cut("A", 2, 10), cut("B", 2, 20)};
  for (const Case& k : cases) EXPECT_EQ(perToolFileName(k.path, group), k.want) << k.path;
}

TEST_F(SaveGcodeTest, OptionsFromThePreferences) {
  Settings& s = app.settings;
  s.toolChangeMode = 2;
  s.toolChangePark = true;
  s.toolChangeX = 12;
  s.toolChangeY = -4;
  s.toolChangeZ = 40;
  s.toolChangeExtra = "M8 | G4 P2 ||";
  s.probeAtStart = true;
  s.probeAtChanges = true;
  // Values out of range are raised on the way to the options: feed 0 and distance 0.5 become 1,
  // plate offsets -3 and -1 become 0. The tool change position is not limited this way, so its Y
  // of -4 passes through.
  s.probeFeed = 0;
  s.probeDistance = 0.5;
  s.probePlateX = -3;
  s.probePlateY = 7;
  s.probePlateZ = -1;
  GcodeOptions o;
  postMachineOptions(app, o);
  EXPECT_EQ(o.toolChangeMode, 2);
  EXPECT_TRUE(o.toolChangePark);
  EXPECT_EQ(o.toolChangeX, 12);
  EXPECT_EQ(o.toolChangeY, -4);
  EXPECT_EQ(o.toolChangeZ, 40);
  EXPECT_EQ(o.toolChangeExtra, (std::vector<std::string>{"M8", "G4 P2"}));
  EXPECT_TRUE(o.probe.probeAtStart);
  EXPECT_TRUE(o.probe.probeAtChanges);
  EXPECT_EQ(o.probe.probeFeed, 1.0);
  EXPECT_EQ(o.probe.probeDistance, 1.0);
  EXPECT_EQ(o.probe.probePlateX, 0);
  EXPECT_EQ(o.probe.probePlateY, 7);
  EXPECT_EQ(o.probe.probePlateZ, 0);

  struct Mode {
    int32_t pref;
    uint8_t mode;
    bool atChanges;
  };
  // The mode is clamped to 0 to 2, so 7 becomes 2 and -1 becomes 0. The probing preference stays
  // on throughout, but mode 0 writes one file per tool and has no changes to probe at. The options
  // object is reused, so the flag must be cleared as well as set.
  for (const Mode& m : {Mode{0, 0, false}, Mode{1, 1, true}, Mode{7, 2, true}, Mode{-1, 0, false}}) {
    s.toolChangeMode = m.pref;
    postMachineOptions(app, o);
    EXPECT_EQ(o.toolChangeMode, m.mode) << m.pref;
    EXPECT_EQ(o.probe.probeAtChanges, m.atChanges) << m.pref;
  }
}

TEST_F(SaveGcodeTest, ProbeCornerAndCentreMarkFollowTheJobOrigin) {
  struct Case {
    Origin origin;
    ProbeCorner corner;
    CentreMode centre;
  };
  // Bottom and top of the job are front and back at the machine. A centred origin has no corner of
  // its own: it falls back to front left and asks for a centre mark instead.
  const Case cases[] = {
      {Origin::bottomLeft, ProbeCorner::frontLeft, CentreMode::none}, {Origin::bottomRight, ProbeCorner::frontRight, CentreMode::none},
      {Origin::topRight, ProbeCorner::backRight, CentreMode::none},   {Origin::topLeft, ProbeCorner::backLeft, CentreMode::none},
      {Origin::center, ProbeCorner::frontLeft, CentreMode::mark},
  };
  for (const Case& k : cases) {
    setJobField([&](Job& j) { j.origin = k.origin; });
    EXPECT_EQ(jobProbeCorner(app), k.corner) << int(k.origin);
    GcodeOptions o;
    postMachineOptions(app, o);
    EXPECT_EQ(o.probe.probeCorner, k.corner) << int(k.origin);
    EXPECT_EQ(o.probe.centreMode, k.centre) << int(k.origin);
  }
  // The origin stays centred from the loop above; only the Z zero varies here.
  for (ZZero z : {ZZero::materialSurface, ZZero::machineBed}) {
    setJobField([&](Job& j) { j.zZero = z; });
    GcodeOptions o;
    postMachineOptions(app, o);
    EXPECT_EQ(o.probe.zOnBed, z == ZZero::machineBed);
  }
}

TEST_F(SaveGcodeTest, JobHeaderFromTheDocument) {
  setJobField([](Job& j) {
    j.name = "Sign";
    j.notes = "oak";
    j.origin = Origin::center;
    j.zZero = ZZero::machineBed;
  });
  app.homeX = 3;
  app.homeY = 4;
  app.homeZ = 20;
  app.safeZ = 5;
  GcodeJob job;
  postJobInfo(app, job);
  const Job& j = app.document->job;
  EXPECT_EQ(job.fileName, "Sign");  // an unsaved project: the job's name
  EXPECT_EQ(job.notes, "oak");
  EXPECT_EQ(job.xLength, j.width);
  EXPECT_EQ(job.yLength, j.height);
  EXPECT_EQ(job.zLength, j.thickness);
  EXPECT_EQ(job.xOrigin, originOffset(j).x);
  EXPECT_EQ(job.yOrigin, originOffset(j).y);
  EXPECT_FALSE(job.zZeroTop);
  EXPECT_EQ(job.homeX, 3);
  EXPECT_EQ(job.homeY, 4);
  // Home and safe heights are kept relative to the stock's top, while the header wants them in job
  // coordinates. With Z zero on the bed and 18 mm stock, 20 becomes 38 and 5 becomes 23. Home X
  // and Y pass unchanged.
  EXPECT_EQ(job.homeZ, jobStockTopZ(j) + 20);
  EXPECT_EQ(job.safeZ, jobStockTopZ(j) + 5);
  // Once the project has a path, its file name with extension replaces the job's name, also in a
  // header that was filled before.
  app.document->path = "/home/me/Signs/sign.mirsel";
  postJobInfo(app, job);
  EXPECT_EQ(job.fileName, "sign.mirsel");
}

}  // namespace
}  // namespace mirsel
