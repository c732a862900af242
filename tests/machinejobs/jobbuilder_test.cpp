// The job builder: the marking of a posted program's lines (tool-change and pause markers, M6
// words, comments), the build on the worker against the build on the main thread for a two-tool
// document through the shipped Grbl post, and the refusals with their texts.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "actions/savegcode.h"
#include "base/jsontree.h"
#include "support/machinejobs/jobfixture_support.h"
#include "machinejobs/jobbuilder.h"
#include "machinejobs/machinestate.h"
#include "panels/toolpathlistcommands.h"
#include "post/gcodereader.h"
#include "post/postdef.h"

namespace mirsel {
namespace {

// Follows toolpaths on their way to a job that can be streamed, in two halves. The JobLineMarks
// tests hand written-out lines and sections to the marking functions and compare the text and
// toolpath index of each resulting line, with no post or thread involved. The JobBuilderTest tests
// run requestJobBuild, whose result must be fetched by polling takeJobBuild, beside buildJobNow,
// which has its result when it returns. Both builds write their program through the generate seam,
// so a test can record what passes there or make it throw; the seam is shared state and is reset
// after each test.
std::string jbMarker(const std::string& message) { return std::string(1, kPauseMarker) + message; }

// Index 0 is Rough with T1 and index 1 is Finish with T2, so a tool change into section index 1
// must read "load T2 Mill 2 (Finish)".
std::vector<Toolpath> jbTwoToolpaths() {
  std::vector<Toolpath> out;
  for (int32_t k = 1; k <= 2; ++k) {
    Tool t = newTool("Mill " + std::to_string(k), ToolKind::endMill, 3);
    t->toolNumber = k;
    out.push_back(newToolpath(k == 1 ? "Rough" : "Finish", "Profile", t));
  }
  return out;
}

// The tool here is the index of the toolpath a line belongs to, not a tool number: lines cut with
// T2 carry 1. Lines outside every section carry -1.
struct JbLine {
  std::string text;
  int32_t tool;
  bool operator==(const JbLine&) const = default;
};

// GoogleTest finds this by its name and argument type when a comparison fails; the marker
// character is spelled out so that the failure text shows it.
void PrintTo(const JbLine& l, std::ostream* os) {
  *os << "{";
  for (char c : l.text) *os << (c == kPauseMarker ? std::string("<pause>") : std::string(1, c));
  *os << ", " << l.tool << "}";
}

TEST(JobLineMarks, MarkersCommentsAndM6Words) {
  const std::string t2 = jbMarker("Tool change: load T2 Mill 2 (Finish)");
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<GcodeSegment> sections;
    bool withoutComments, pauseAtM6, keepM6;
    std::vector<JbLine> want;
    // Counts the changes and not the markers: a kept M6 without a marker still counts 1, and two
    // changes that meet on one line count 2 though one marker is left.
    int32_t toolChanges;
  };
  // In the case with the percent lines, M1 takes the text of the last comment-only line, "Clamp
  // the stock". "m00 (Flip the part)" takes its own comment, but the M0 after it says "Clamp the
  // stock" again, so a pause's own comment is not carried on. Lines are blanked and not removed,
  // which keeps the remaining lines in their places.
  const std::vector<Case> cases = {
      {"the pause line of a manual tool change becomes its marker",
       {"G21 (mm)", "M5", "(Change to T2)", "M0", "M3 S1000", "G1 X1 (cut)", ""},
       {{0, 0, 1, false}, {1, 2, 6, true}},
       false,
       true,
       false,
       {{"G21 (mm)", 0}, {"M5", 0}, {"(Change to T2)", 1}, {t2, 1}, {"M3 S1000", 1}, {"G1 X1 (cut)", 1}, {"", 1}},
       1},
      {"with pauseAtM6 the marker goes before the first M6 line, whose M6 goes",
       {"G0 Z5", "T2 M6", "G1 X1"},
       {{1, 0, 2, true}},
       true,
       true,
       false,
       {{"G0 Z5", 1}, {t2, 1}, {"T2", 1}, {"G1 X1", 1}},
       1},
      {"grblHAL keeps M6 and, without pauseAtM6, gets no marker but counts the change",
       {"G0 Z5", "T2 M6", "G1 X1"},
       {{1, 0, 2, true}},
       true,
       false,
       true,
       {{"G0 Z5", 1}, {"T2 M6", 1}, {"G1 X1", 1}},
       1},
      {"with pauseAtM6 and neither pause nor M6 the marker goes before the section",
       {"G0 Z5", "G1 X1"},
       {{1, 0, 1, true}},
       true,
       true,
       false,
       {{t2, 1}, {"G0 Z5", 1}, {"G1 X1", 1}},
       1},
      {"two messages on one line: the later one is shown",
       {"M0", "G1 X1"},
       {{0, 0, 1, true}, {1, 0, 1, true}},
       true,
       false,
       false,
       {{t2, 1}, {"G1 X1", 1}},
       2},
      {"percent lines and comment-only lines become empty; their comment names later pauses",
       {"%", "(Clamp the stock)", "G0 Z5", "M1", "m00 (Flip the part)", "M0", "%", ""},
       {{0, 0, 7, false}},
       true,
       true,
       false,
       {{"", 0},
        {"", 0},
        {"G0 Z5", 0},
        {jbMarker("Clamp the stock"), 0},
        {jbMarker("Flip the part"), 0},
        {jbMarker("Clamp the stock"), 0},
        {"", 0},
        {"", 0}},
       0},
      {"with the comments kept a comment-only line stays; a first pause says M0",
       {"M0", "(Clamp the stock)", "%"},
       {{0, 0, 2, false}},
       false,
       true,
       false,
       {{jbMarker("Program pause (M0)"), 0}, {"(Clamp the stock)", 0}, {"", 0}},
       0},
      {"a section beyond the output changes no tool",
       {"G0 Z5", "M0"},
       {{1, 5, 9, true}},
       true,
       true,
       false,
       {{"G0 Z5", -1}, {jbMarker("Program pause (M0)"), -1}},
       0},
  };
  const std::vector<Toolpath> toolpaths = jbTwoToolpaths();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The views only point into c.lines, which therefore has to stay unchanged while the lines are
    // marked.
    const std::vector<std::string_view> views(c.lines.begin(), c.lines.end());
    JobProgram p;
    markJobLines(p, views, c.sections, toolpaths, c.withoutComments, c.pauseAtM6, c.keepM6);
    std::vector<JbLine> got;
    for (const ProgramLine& l : p.lines) got.push_back({l.text, l.tool});
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(p.toolChanges, c.toolChanges);
  }
}

TEST(JobLineMarks, ToolChangeLineOfASection) {
  const std::vector<std::string> text = {"G0 Z5", "T2 M6", "(swap) M0", "G1 X1", "M6"};
  const std::vector<std::string_view> lines(text.begin(), text.end());
  struct Case {
    GcodeSegment section;
    bool pauseAtM6;
    int32_t line;
  };
  for (const Case& c : {Case{{1, 0, 4, true}, false, 2}, Case{{1, 0, 4, true}, true, 2},
                        Case{{1, 3, 4, true}, true, 4}, Case{{1, 3, 4, true}, false, -1},
                        Case{{1, 3, 3, true}, true, 3}, Case{{1, 0, 1, true}, true, 1},
                        Case{{1, 7, 9, true}, true, -1}, Case{{1, 3, 40, true}, false, -1}}) {
    SCOPED_TRACE(std::to_string(c.section.firstLine) + ".." + std::to_string(c.section.lastLine) +
                 (c.pauseAtM6 ? " pausing at M6" : ""));
    EXPECT_EQ(findToolChangeLine(lines, c.section, c.pauseAtM6), c.line);
  }
}

TEST(JobLineMarks, TheLastEmptyLineIsKeptButNeverStreamed) {
  const std::vector<std::string> text = {"G21", "M0 (Look)", "G0 X1", ""};
  const std::vector<std::string_view> lines(text.begin(), text.end());
  JobProgram p;
  markJobLines(p, lines, {{0, 0, 3, false}}, jbTwoToolpaths(), true, true, false);
  estimateJobProgram(p, 3000, {});
  ASSERT_EQ(p.lines.size(), 4u);
  EXPECT_EQ(p.lines.back().text, "");
  EXPECT_EQ(p.sendLines, (std::vector<std::string>{"G21", jbMarker("Look"), "G0 X1"}));
  // These are indices into p.lines, not into sendLines: the marker at 1 and the empty line at 3
  // are left out.
  EXPECT_EQ(p.codeLines, (std::vector<int32_t>{0, 2}));
}

// The document has three toolpaths for two tools, the last going back to Mill 1. This is why the
// tests expect two tool changes, with none for the tool the program starts with.
class JobBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override { machinejobstest::setUpTwoToolJob(app, dir); }
  void TearDown() override { jobBuilderSeams() = JobBuilderSeams{}; }
  // Frames of the machine phase until the worker's build is taken.
  void waitForBuild() {
    // Gives up after 4000 rounds of 5 ms, about 20 s. The second look at jobBuilding saves a sleep
    // once the build has been taken.
    for (int i = 0; i < 4000 && machineJobsOf(app).jobBuilding; ++i) {
      takeJobBuild(app);
      if (machineJobsOf(app).jobBuilding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(machineJobsOf(app).jobBuilding) << "the build never came back";
  }
  // Hands out shared ownership, so a test can keep one job and compare it with the one that
  // replaces it.
  std::shared_ptr<const JobProgram> job() { return machineJobsOf(app).job; }

  testsupport::ScratchDir dir{"machinejobs-builder"};
  AppContext app;
};

TEST_F(JobBuilderTest, TheWorkerAndTheDirectBuildAgree) {
  ASSERT_TRUE(requestJobBuild(app));
  EXPECT_EQ(app.status.message, "Building the job: 3 toolpath(s) through Grbl (mm) (*.gcode)...");
  // No result has been taken yet, so this request is refused however quickly the worker finished.
  EXPECT_FALSE(requestJobBuild(app));
  EXPECT_EQ(app.status.message, "Still building the job; please wait");
  waitForBuild();
  EXPECT_EQ(jobBuildProgress(), (std::pair<double, std::string>{1.0, "done"}));
  const std::shared_ptr<const JobProgram> worker = job();
  ASSERT_TRUE(worker);
  EXPECT_EQ(app.status.message, "Job ready: " + std::to_string(worker->sendLines.size()) + " lines, 3 toolpath(s)");

  ASSERT_TRUE(buildJobNow(app));
  const std::shared_ptr<const JobProgram> direct = job();
  // The two must be separate objects, or the comparisons below would check a program against
  // itself.
  ASSERT_NE(direct, worker);
  EXPECT_EQ(app.status.message, "Job ready: " + std::to_string(direct->sendLines.size()) + " lines, 3 toolpath(s)");
  for (const JobProgram* p : {worker.get(), direct.get()}) {
    EXPECT_EQ(p->name, "Sign (Grbl (mm) (*.gcode))");
    EXPECT_EQ(p->source, 0);
    EXPECT_FALSE(p->inches);
    EXPECT_EQ(p->toolChanges, 2);
    const auto& doc = app.document->toolpaths;
    EXPECT_EQ(p->toolpathIds, (std::vector<int32_t>{doc[0]->id, doc[1]->id, doc[2]->id}));
    EXPECT_TRUE(p->toolNumbers.empty());
    EXPECT_TRUE(p->warnings.empty());
  }
  EXPECT_EQ(worker->sendLines, direct->sendLines);
  EXPECT_EQ(worker->codeLines, direct->codeLines);
  ASSERT_EQ(worker->lines.size(), direct->lines.size());
  for (size_t i = 0; i < worker->lines.size(); ++i) {
    EXPECT_EQ(worker->lines[i].text, direct->lines[i].text) << i;
    EXPECT_EQ(worker->lines[i].tool, direct->lines[i].tool) << i;
  }
  // Exact equality of floating-point times is right here, because both builds estimate the same
  // lines in the same way.
  EXPECT_EQ(worker->lineTimes, direct->lineTimes);
  EXPECT_EQ(worker->totalTime, direct->totalTime);
  EXPECT_GT(direct->totalTime, 0);

  // Each tool is loaded by hand at a marker that names it, the toolpath in brackets.
  std::vector<std::string> markers;
  for (const ProgramLine& l : direct->lines)
    if (isMarkerLine(l.text)) markers.push_back(l.text.substr(1));
  EXPECT_EQ(markers, (std::vector<std::string>{"Tool change: load T2 Mill 2 (Finish)",
                                               "Tool change: load T1 Mill 1 (Clean-up)"}));

  // The program as streamed, read back: each toolpath's lines end at its last move.
  std::string text;
  // Marker and empty lines are not in the text, so its line numbers differ from those of the job;
  // this keeps the toolpath index for each line of the text.
  std::vector<int32_t> toolOfTextLine;
  for (int32_t i : direct->codeLines) {
    text += direct->lines[size_t(i)].text + "\n";
    toolOfTextLine.push_back(direct->lines[size_t(i)].tool);
  }
  const ParsedGcode parsed = parseGcodeProgram(text, Vec3{});
  EXPECT_TRUE(parsed.warnings.empty());
  std::map<int32_t, Vec3> lastOfTool;
  for (const ProgramMove& m : parsed.moves) {
    // The reader counts lines from 1 and the vector from 0. at() throws if a move names a line
    // outside the text.
    const int32_t tool = toolOfTextLine.at(size_t(m.line) - 1);
    // Each move overwrites the one before, so a toolpath's last move remains; lines that belong to
    // no toolpath are passed over.
    if (tool >= 0) lastOfTool[tool] = {m.x, m.y, m.z};
  }
  // Three entries for two tools, since the key is the toolpath index.
  ASSERT_EQ(lastOfTool.size(), 3u);
  for (int32_t k = 0; k < 3; ++k) {
    const Move& want = direct->toolpaths[size_t(k)]->moves.back();
    // The positions come back from decimal text, so they are compared within 0.001 and not
    // exactly.
    EXPECT_NEAR(lastOfTool[k].x, want.x, 1e-3) << k;
    EXPECT_NEAR(lastOfTool[k].y, want.y, 1e-3) << k;
    EXPECT_NEAR(lastOfTool[k].z, want.z, 1e-3) << k;
  }
}

TEST_F(JobBuilderTest, RefusalsSayWhy) {
  const std::string folder = app.builtinPostsDir;
  const auto posts = app.posts;
  app.posts.clear();
  EXPECT_FALSE(requestJobBuild(app));
  EXPECT_EQ(app.status.message, "No post processors found in " + folder);
  EXPECT_FALSE(buildJobNow(app));
  EXPECT_EQ(app.status.message, "No post processors found in " + folder);
  // The posts must be back before the toolpaths are switched off, or the next refusal would again
  // be about the missing posts.
  app.posts = posts;

  for (const Toolpath& tp : app.document->toolpaths) tp->enabled = false;
  EXPECT_FALSE(requestJobBuild(app));
  EXPECT_EQ(app.status.message, "No toolpaths to run");
  EXPECT_FALSE(buildJobNow(app));
  EXPECT_EQ(app.status.message, "No toolpaths to run");
  // A refused request must not leave the building mark set, which would make later requests wait
  // for a build that never started.
  EXPECT_FALSE(machineJobsOf(app).jobBuilding);
  EXPECT_FALSE(job());
}

TEST_F(JobBuilderTest, TheWorkerPostsWithThePostAsListedAndItsOwnCopies) {
  const std::string path = dir.str("broken.pp");
  {
    std::ofstream f(path);
    f << "POST_NAME = \"Broken\"\nVAR X_POSITION = [X|A|X|1.3\n";
  }
  // The chosen post came from that file, which has gone bad since it was listed: the worker takes
  // the post the list holds, and so builds what the main thread builds.
  const size_t chosen = size_t(app.postIndex);
  // The path is changed on a copy, so the post that the list held before stays as it was.
  auto copy = std::make_shared<PostDefData>(*app.posts[chosen]);
  copy->sourcePath = path;
  app.posts[chosen] = copy;
  // Built before the seam is set, so that handed holds only what the worker passes on.
  ASSERT_TRUE(buildJobNow(app));
  const std::shared_ptr<const JobProgram> direct = job();
  // Changes made while the worker builds do not reach its build.
  std::vector<std::string> posted;
  // Only addresses are kept; they are compared and never followed, so it does not matter whether
  // the worker's copies still exist.
  std::vector<const ToolpathData*> handed;
  jobBuilderSeams().generate = [&](const PostDef& post, const std::vector<Toolpath>& toolpaths, const GcodeJob& j,
                                   const std::string& name, const GcodeOptions& options) {
    for (const Toolpath& tp : toolpaths) handed.push_back(tp.get());
    MappedGcode m = generateMapped(post, toolpaths, j, name, options);
    posted.push_back(m.text);
    return m;
  };
  ASSERT_TRUE(requestJobBuild(app));
  waitForBuild();
  ASSERT_TRUE(job());
  EXPECT_EQ(job()->sendLines, direct->sendLines);
  ASSERT_EQ(handed.size(), app.document->toolpaths.size());
  for (size_t k = 0; k < handed.size(); ++k) {
    const ToolpathData& mine = *app.document->toolpaths[k];
    EXPECT_NE(handed[k], &mine);
    // A copied toolpath could still share its tool and params with the document, so each is
    // checked to be a separate object, and the JSON then shows that the contents are equal.
    EXPECT_NE(job()->toolpaths[k]->tool, mine.tool);
    EXPECT_NE(job()->toolpaths[k]->params, mine.params);
    EXPECT_EQ(jsonText(toolToJson(*job()->toolpaths[k]->tool)), jsonText(toolToJson(*mine.tool)));
    EXPECT_EQ(jsonText(*job()->toolpaths[k]->params), jsonText(*mine.params));
  }
}

TEST_F(JobBuilderTest, SaveSendAndPreviewWriteTheSameProgram) {
  // The program's "Created" line tells the second it was written in, and nothing else differs.
  const auto unstamped = [](const std::string& text) {
    // Replaces a stamp such as 01-02-2030 04:05:06 by "#", because the programs compared may be
    // written in different seconds.
    return std::regex_replace(text, std::regex(R"(\d\d-\d\d-\d{4} \d\d:\d\d:\d\d)"), "#");
  };
  std::vector<std::string> sent;
  jobBuilderSeams().generate = [&](const PostDef& post, const std::vector<Toolpath>& toolpaths, const GcodeJob& j,
                                   const std::string& name, const GcodeOptions& options) {
    MappedGcode m = generateMapped(post, toolpaths, j, name, options);
    sent.push_back(m.text);
    return m;
  };
  // Each tool change mode, the one with a program per tool too: the machine's job is one program
  // with its tools changed by hand, as Save and the preview write it in that mode.
  for (int32_t mode : {2, 1}) {
    SCOPED_TRACE("tool change mode " + std::to_string(mode));
    app.settings.toolChangeMode = mode;
    sent.clear();
    ASSERT_TRUE(requestJobBuild(app));
    waitForBuild();
    ASSERT_TRUE(buildJobNow(app));
    const std::string saved = dir.str("Sign" + std::to_string(mode) + ".gcode");
    ASSERT_TRUE(saveGcode(app, saved, app.document->toolpaths)) << app.status.message;
    const std::string preview = gcodePreviewText(app, app.document->toolpaths);
    // One text from the worker's build and then one from the direct build; Save and the preview do
    // not pass through this seam.
    ASSERT_EQ(sent.size(), 2u);
    const std::string file = unstamped(testsupport::readFile(saved));
    // Makes sure the stamp was found and replaced. Otherwise the comparisons would hold or fail
    // depending on whether a second had passed between the writes.
    EXPECT_NE(file.find("(Created: #)"), std::string::npos) << file.substr(0, 300);
    EXPECT_EQ(unstamped(sent[0]), file);
    EXPECT_EQ(unstamped(sent[1]), file);
    EXPECT_EQ(unstamped(preview), file);
  }
  app.settings.toolChangeMode = 0;
  sent.clear();
  // A job built in mode 0 must equal the file saved in mode 2, so the job does not follow the
  // chosen mode here.
  ASSERT_TRUE(buildJobNow(app));
  app.settings.toolChangeMode = 2;
  ASSERT_TRUE(saveGcode(app, dir.str("Manual.gcode"), app.document->toolpaths));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(unstamped(sent[0]), unstamped(testsupport::readFile(dir.str("Manual.gcode"))));
}

TEST_F(JobBuilderTest, AnythingTheWriterThrowsEndsTheBuild) {
  // A finished job has to be there first, so that each failed build can be seen to leave that same
  // object in place.
  ASSERT_TRUE(buildJobNow(app));
  const std::shared_ptr<const JobProgram> before = job();
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string status;
  };
  const std::vector<Case> cases = {
      {"an ordinary error", [] { throw std::runtime_error("no room for the tool change"); },
       "Post processor failed: no room for the tool change"},
      {"an error without a message", [] { throw std::runtime_error(""); }, "Post processor failed: unknown error"},
      {"something that is no error at all", [] { throw 42; }, "Post processor failed: unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    jobBuilderSeams().generate = [&c](const PostDef&, const std::vector<Toolpath>&, const GcodeJob&,
                                      const std::string&, const GcodeOptions&) -> MappedGcode {
      c.raise();
      // Never reached, as every raise throws; it is there because the lambda has to return a
      // MappedGcode.
      return {};
    };
    // The request itself succeeds; the failure happens on the worker and shows only once the build
    // is taken.
    ASSERT_TRUE(requestJobBuild(app));
    waitForBuild();
    EXPECT_EQ(app.status.message, c.status);
    EXPECT_EQ(job(), before) << "the current job stays";
  }
  // The direct build shows the writer's ordinary errors the same way.
  jobBuilderSeams().generate = [](const PostDef&, const std::vector<Toolpath>&, const GcodeJob&, const std::string&,
                                  const GcodeOptions&) -> MappedGcode {
    throw std::runtime_error("no room for the tool change");
  };
  // The direct build has no later step to report in, so it returns false at once with the status
  // already set.
  EXPECT_FALSE(buildJobNow(app));
  EXPECT_EQ(app.status.message, "Post processor failed: no room for the tool change");
  EXPECT_EQ(job(), before);
}

}  // namespace
}  // namespace mirsel
