// The controller thread against a controller the test answers itself: requests, character
// counting, answers matched to lines, the job's states, the greeting watch on a clock the test
// moves, and failures of the connection that must close the link and never escape the thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "link_support.h"
#include "base/errors.h"
#include "machine/controller_internal.h"

namespace mirsel::linktest {
namespace {

// Controller state words shared by the tests below.
const char* const kIdle = "<Idle|MPos:0,0,0|Bf:15,128|FS:0,0>\r\n";
const char* const kRun = "<Run|MPos:0,0,0|Bf:15,100|FS:0,0>\r\n";

struct LinkOnFake : ::testing::Test {
  TestClock clock;
  std::shared_ptr<FakeController> fake = std::make_shared<FakeController>();
  std::unique_ptr<ControllerLink> link;
  ConsoleLog console;

  void SetUp() override {
    (void)takeConsoleEntries();
    console.entries.clear();
    fake = std::make_shared<FakeController>();
    answered = 0;
    link = std::make_unique<ControllerLink>(fakeServices(clock, fake));
  }
  void TearDown() override { link.reset(); }

  void post(MsgKind kind, std::string text = {}, uint8_t byte = 0) {
    ControllerMsg m;
    m.kind = kind;
    m.text = std::move(text);
    m.byte = byte;
    link->post(std::move(m));
  }

  // The port opened, the link waiting for the greeting.
  void beginConnect(FirmwareKind fw = FirmwareKind::unknown, int32_t rx = 0, int32_t pollMs = 0) {
    ControllerMsg m;
    m.kind = MsgKind::mkConnect;
    m.conn.port = "/dev/fake";
    m.conn.baud = 115200;
    m.conn.firmware = fw;
    m.conn.rxBuffer = rx;
    m.conn.pollMs = pollMs;
    link->post(m);
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connecting; }, "connecting"));
  }
  // Connected, with the information queries answered.
  void connect(FirmwareKind fw = FirmwareKind::unknown, int32_t rx = 0, int32_t pollMs = 0) {
    beginConnect(fw, rx, pollMs);
    if (HasFatalFailure()) return;
    fake->reply("\r\nGrbl 1.1h ['$' for help]\r\n");
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected; }, "connected"));
    answerAll();
    fake->reply("<Idle|MPos:0,0,0|Bf:15,128|FS:0,0>\r\n");
    waitWritten(5);
  }

  // Waits until at least n lines were written.
  void waitWritten(size_t n) {
    for (int i = 0; i < 30000 && fake->writtenLines().size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  size_t answered = 0;
  // Forgets what was written so far (answers count from here).
  void clearWritten() {
    fake->takeWritten();
    answered = 0;
  }
  int64_t polls() {
    std::lock_guard<std::mutex> l(fake->m);
    return std::count(fake->written.begin(), fake->written.end(), '?');
  }
  // Moves the clock on by a second and waits for the status poll that follows.
  bool pollGoesOut() {
    const int64_t before = polls();
    clock.advance(1);
    for (int i = 0; i < 30000 && polls() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return polls() > before;
  }

  // Answers every line written so far that has no answer yet: "ok", after the version for "$I".
  void answerAll() {
    const std::vector<std::string> lines = fake->writtenLines();
    std::string r;
    for (; answered < lines.size(); ++answered)
      r += lines[answered] == "$I" ? "[VER:1.1h.20190830:]\r\n[OPT:V,15,128]\r\nok\r\n" : "ok\r\n";
    fake->reply(r);
  }
};

// A controller still starting when the wake-up came answers its empty lines only after its
// greeting, while the information queries are in flight: those "ok"s answer none of them.
TEST_F(LinkOnFake, TheWakeUpsLateAnswersAreNotTakenForTheQueries) {
  ASSERT_NO_FATAL_FAILURE(beginConnect());
  fake->reply("Grbl 1.1h ['$' for help]\r\n");
  waitWritten(6);  // the wake-up's two empty lines, then the four queries
  const auto inFlight = [&](int32_t bytes, const char* what) {
    return waitFor(*link, [bytes](const ControllerStatus& s) { return s.bytesInFlight == bytes; }, what);
  };
  ASSERT_TRUE(inFlight(12, "four queries in flight"));  // "$I", "$$", "$#", "$G", each with its newline
  fake->reply("ok\r\nok\r\nok\r\n");
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.statusCount > 0; }, "a report"));
  EXPECT_EQ(link->status().bytesInFlight, 12);
  fake->reply("[VER:1.1h.20190830:]\r\n[OPT:V,15,128]\r\nok\r\n");
  ASSERT_TRUE(inFlight(9, "\"$I\" answered"));
  fake->reply("$0=10\r\nok\r\n[G54:0.000,0.000,0.000]\r\nok\r\n[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\nok\r\n");
  ASSERT_TRUE(inFlight(0, "every query answered"));
  EXPECT_EQ(link->status().parserState, "G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0");
  // A job's lines are matched to their own answers from the first.
  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G21", "G0 X1", "G1 X2 F100"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 3; }, "three lines sent"));
  fake->reply("ok\r\nok\r\n");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesAcked == 2; }, "two answered"));
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.statusCount > 1; }, "a second report"));
  EXPECT_EQ(link->status().jobState, JobState::running);
}

TEST_F(LinkOnFake, ConnectsQueriesAndRunsAJobToDone) {
  connect();
  const std::vector<std::string> lines = fake->writtenLines();
  // The four line ends of the wake-up are empty lines; then the queries of a fresh connection.
  const std::vector<std::string> queries(lines.end() - 4, lines.end());
  EXPECT_EQ(queries, (std::vector<std::string>{"$I", "$$", "$#", "$G"}));
  console.take();
  EXPECT_TRUE(console.hasPrefix(ConsoleKind::note, "Connected to fake (Grbl 1.1h"));

  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G21", "G0 X1", "G1 X2 F100"}, 0, {}, 7, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 3; }, "three lines sent"));
  answerAll();
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesAcked == 3; }, "three answered"));
  fake->reply("<Idle|MPos:0,0,0|Bf:15,128|FS:0,0>\r\n");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::done; }, "done"));
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.jobId, 7);
  EXPECT_EQ(s.jobTotalLines, 3);
  EXPECT_EQ(s.jobMessage, "");
  EXPECT_TRUE(console.hasPrefix(ConsoleKind::note, "Job finished in "));
}


// A connected controller that stands still, with nothing to send: the link waits for it until its
// next status poll instead of waking every 10 ms; while a line waits for its answer it looks often.
TEST_F(LinkOnFake, AnIdleLinkWaitsForTheNextPollAndABusyOneLooksOften) {
  connect();
  if (HasFatalFailure()) return;
  clock.advance(1);  // past the quick polls that follow the connection's queries
  auto waitsSince = [&](int ms) {
    {
      std::lock_guard<std::mutex> l(fake->m);
      fake->waits.clear();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    std::lock_guard<std::mutex> l(fake->m);
    return fake->waits;
  };
  const std::vector<int> idle = waitsSince(400);
  ASSERT_FALSE(idle.empty());
  EXPECT_GT(*std::max_element(idle.begin(), idle.end()), 10);
  EXPECT_LE(*std::max_element(idle.begin(), idle.end()), 50);
  clearWritten();
  post(MsgKind::mkConsole, "G0 X1");
  waitWritten(1);
  const std::vector<int> busy = waitsSince(100);
  ASSERT_FALSE(busy.empty());
  EXPECT_LE(*std::max_element(busy.begin(), busy.end()), 10);
  answerAll();
}

// Grbl plans the lines in its buffer before it starts to move: a report asked for before the last
// answer may say Idle although the whole job is still to run.
TEST_F(LinkOnFake, OnlyAReportAskedForAfterTheLastAnswerEndsTheJob) {
  connect();
  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G0 X1", "G0 X2"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 2; }, "two lines sent"));
  ASSERT_TRUE(pollGoesOut());
  fake->reply("ok\r\nok\r\n");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesAcked == 2; }, "both answered"));
  const int32_t seen = link->status().statusCount;
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [seen](const ControllerStatus& s) { return s.statusCount > seen; }, "the late report"));
  EXPECT_EQ(link->status().jobState, JobState::running);
  ASSERT_TRUE(pollGoesOut());
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::done; }, "done"));
}

// A busy Grbl answers the polls that met in its input with one report. Polls it so answered, long
// before the last answer, are owed nothing: the first report to a poll after that answer ends the job.
TEST_F(LinkOnFake, PollsAnsweredTogetherDoNotHoldTheJobOpen) {
  connect();
  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G0 X1", "G0 X2"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 2; }, "two lines sent"));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(pollGoesOut());
  fake->reply(kRun);
  fake->reply("ok\r\nok\r\n");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesAcked == 2; }, "both answered"));
  ASSERT_TRUE(pollGoesOut());
  const int32_t seen = link->status().statusCount;
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [seen](const ControllerStatus& s) { return s.statusCount > seen; }, "the report"));
  EXPECT_EQ(link->status().jobState, JobState::done) << statusSummary(link->status());
}

// The quick polls of a job end with it: an idle machine is asked at its profile's rate again.
TEST_F(LinkOnFake, AfterAJobTheIdleMachineIsPolledAtItsOwnRate) {
  connect(FirmwareKind::unknown, 0, 500);
  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G0 X1"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 1; }, "the line sent"));
  answerAll();
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesAcked == 1; }, "answered"));
  ASSERT_TRUE(pollGoesOut());
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::done; }, "done"));
  ASSERT_TRUE(pollGoesOut());
  fake->reply(kIdle);
  // A quarter of a second after the last poll: past the job's 100 ms, short of the profile's 500 ms.
  const int64_t before = polls();
  clock.advance(0.2);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(polls(), before);
  clock.advance(0.3);
  for (int i = 0; i < 30000 && polls() == before; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(polls(), before + 1);
}

bool hasByte(const std::string& bytes, char b) { return bytes.find(b) != std::string::npos; }

TEST_F(LinkOnFake, JobStatesFollowTheControllersAnswers) {
  struct Case {
    const char* what;
    std::vector<std::string> program;
    std::function<void(LinkOnFake&)> drive;  // after the job lines went out
    JobState state;
    std::string jobMessage;
    std::string console;  // a console line of the ending
  };
  const std::vector<Case> cases = {
      {"an alarm mid-stream fails the job",
       {"G0 X1", "G0 X2"},
       [](LinkOnFake& t) { t.fake->reply("ok\r\nALARM:1\r\n"); },
       JobState::failed, "Hard limit triggered.", "Job failed: Hard limit triggered."},
      {"a reset under a running job fails it",
       {"G0 X1", "G0 X2"},
       [](LinkOnFake& t) { t.fake->reply("ok\r\nGrbl 1.1h ['$' for help]\r\n"); },
       JobState::failed, "controller reset", "Job failed: controller reset"},
      {"the door pauses the job",
       {"G0 X1", "G0 X2"},
       [](LinkOnFake& t) { t.fake->reply("ok\r\n<Door:0|MPos:0,0,0|Bf:15,120|FS:0,0>\r\n"); },
       JobState::paused, "", "Paused: The safety door is open: close it, then Resume."},
      {"a feed hold at the controller pauses the job",
       {"G0 X1", "G0 X2"},
       [](LinkOnFake& t) { t.fake->reply("ok\r\n<Hold:0|MPos:0,0,0|Bf:15,120|FS:0,0>\r\n"); },
       JobState::paused, "", "Paused: The controller holds the job (a feed hold there). Resume carries on."},
      {"an error on a job line pauses it",
       {"G0 X1", "G0 X2"},
       [](LinkOnFake& t) { t.fake->reply("error:20\r\n"); },
       JobState::paused, "line 1 'G0 X1': error:20 Unsupported command", ""},
      {"the Tool state of an announced change goes on by itself",
       {"M6 T2", "G0 X2"},
       [](LinkOnFake& t) { t.fake->reply("<Tool|MPos:0,0,0|Bf:15,120|FS:0,0>\r\n"); },
       JobState::running, "", "The controller held for the tool change (M6 T2): the tool is in, carrying on"},
      {"the Tool state of an unannounced change pauses",
       {"G0 X1", "M6 T2", "G0 X2"},
       [](LinkOnFake& t) { t.fake->reply("ok\r\n<Tool|MPos:0,0,0|Bf:15,120|FS:0,0>\r\n"); },
       JobState::paused, "", "Paused: Tool change: the controller holds for it (M6). Change the tool, then Resume."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    connect();
    answerAll();
    link->post(ControllerMsg{MsgKind::mkStartJob, "", c.program, 0, {}, 1, 0});
    ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& s) { return s.linesSent == int(c.program.size()); },
                        "lines sent"));
    clock.advance(2);  // past the quiet second after a resume
    c.drive(*this);
    ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& s) { return s.jobState == c.state && s.statusCount >= 0; },
                        jobStateLabel(c.state)));
    // Let the round that changed the state finish its console lines.
    ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus&) { return !c.console.empty() ? console.hasPrefix(ConsoleKind::note, c.console) || console.hasPrefix(ConsoleKind::error, c.console) : true; },
                        c.console));
    EXPECT_TRUE(link->status().jobMessage.starts_with(c.jobMessage)) << link->status().jobMessage;
  }
}

TEST_F(LinkOnFake, AnErrorHoldsOnceAndResumeSkipsTheLine) {
  connect();
  answerAll();
  clearWritten();
  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G0 X1", "BAD", "G0 X3"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 3; }, "all sent"));
  fake->reply("ok\r\nerror:20\r\n");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::paused; }, "paused"));
  EXPECT_EQ(link->status().errorLine, 1);
  const std::string pause = link->status().pauseMessage;
  EXPECT_TRUE(pause.starts_with("Error on line 2 'BAD': error:20 ")) << pause;
  EXPECT_TRUE(pause.ends_with(". Resume skips it, Stop ends the job.")) << pause;
  fake->reply("ok\r\n");  // the third line, in flight when the error came
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesAcked == 2; }, "third answered"));
  EXPECT_EQ(link->status().jobState, JobState::paused);
  const std::string bytes = fake->takeWritten();
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '!'), 1);
  post(MsgKind::mkResume);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::running; }, "running"));
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::done; }, "done"));
  EXPECT_EQ(link->status().errorCount, 1);
  EXPECT_TRUE(hasByte(fake->takeWritten(), '~'));
}

TEST_F(LinkOnFake, CharacterCountingKeepsTheBufferFull) {
  struct Case {
    FirmwareKind firmware;
    int32_t rx;
    int32_t limit;
  };
  for (const Case& c : std::vector<Case>{{FirmwareKind::grbl, 0, 128}, {FirmwareKind::grblHal, 0, 1024}, {FirmwareKind::grbl, 300, 300}}) {
    SCOPED_TRACE(c.limit);
    TearDown();
    SetUp();
    answered = 0;
    connect(c.firmware, c.rx);
    answerAll();
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0; }, "queries answered"));
    // Lines of 9 characters (10 bytes with the newline): the buffer takes limit / 10 of them.
    std::vector<std::string> program(200, "G1 X1.234");
    link->post(ControllerMsg{MsgKind::mkStartJob, "", program, 0, {}, 1, 0});
    ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& s) { return s.linesSent == std::min(200, c.limit / 10); },
                        "buffer filled"));
    fake->reply("ok\r\n");
    ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& s) { return s.linesSent == std::min(200, c.limit / 10) + 1; },
                        "one more after an ok"));
    EXPECT_LE(link->status().bytesInFlight, c.limit);
  }
}

TEST_F(LinkOnFake, OverLongLinesNeverStallTheStream) {
  connect();
  answerAll();
  clearWritten();
  const std::string longLine = "G1 X1 (" + std::string(190, 'c') + ")";
  // A queued line that can never fit is dropped with an error; a job line of that size counts as
  // the controller's error on it: the job pauses there and Resume skips it.
  post(MsgKind::mkConsole, longLine);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return !s.lastError.empty(); }, "queued line refused"));
  EXPECT_EQ(link->status().lastError, "'" + longLine + "' is longer than the controller's receive buffer (128 bytes)");
  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G0 X1", longLine, "G0 X2"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::paused; }, "paused on the line"));
  EXPECT_EQ(link->status().jobMessage, "line 2 is longer than the controller's receive buffer (128 bytes)");
  EXPECT_EQ(link->status().errorLine, 1);
  answerAll();
  post(MsgKind::mkResume);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 2; }, "third line sent"));
  answerAll();
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::done; }, "done"));
  for (const std::string& l : fake->writtenLines()) EXPECT_LT(l.size(), 128u) << l;
}

TEST_F(LinkOnFake, RealtimeBytesAreLeftOutOfLines) {
  connect();
  answerAll();
  clearWritten();
  const std::vector<std::string> program = {"G0 X1 (90\xc2\xb0 turn)", "G1 X2 (\xe2\x80\x9equote! why? ~)", "G0 X3"};
  link->post(ControllerMsg{MsgKind::mkStartJob, "", program, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 3; }, "sent"));
  const std::string bytes = fake->takeWritten();
  // Only whole lines went out: every byte of them is plain ASCII and none acts at once.
  EXPECT_EQ(bytes.find_first_of("!~\x18"), std::string::npos);
  for (unsigned char b : bytes) EXPECT_LT(b, 0x80);
  EXPECT_NE(bytes.find("G0 X1 (90 turn)\n"), std::string::npos);
  EXPECT_NE(bytes.find("G1 X2 (quote why )\n"), std::string::npos);
  // The count is of the bytes written.
  EXPECT_EQ(link->status().bytesInFlight, int(std::string("G0 X1 (90 turn)\nG1 X2 (quote why )\nG0 X3\n").size()));
  EXPECT_TRUE(console.hasPrefix(ConsoleKind::note, "Characters the controller would take as commands"));
}

TEST_F(LinkOnFake, LostLinesPauseTheJobAndResumeCarriesOnWithout) {
  connect();
  answerAll();
  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G0 X1", "G0 X2", "G0 X3"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 3; }, "sent"));
  fake->reply("ok\r\n");  // two lines lost on the way
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesAcked == 1; }, "one answered"));
  fake->reply(kIdle);
  clock.advance(5);  // within the grace of a plain line: nothing yet
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.statusCount >= 3; }, "reports read"));
  EXPECT_EQ(link->status().jobState, JobState::running);
  clock.advance(6);  // past it
  fake->reply(kIdle);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::paused; }, "paused"));
  const ControllerStatus s = link->status();
  EXPECT_EQ(s.pauseMessage,
            "No answer from the controller to line 2 'G0 X2' and 1 more, though it has nothing left to do: the answer "
            "was lost on the line? Resume carries on without it, Stop ends the job.");
  EXPECT_EQ(s.linesAcked, 3);
  EXPECT_EQ(s.bytesInFlight, 0);
  post(MsgKind::mkResume);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::running; }, "running"));
  // Only a report to a poll sent after the resume ends the job: the fake answers the polls now.
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus& s) {
    fake->reply(kIdle);
    return s.jobState == JobState::done;
  }, "done"));
  EXPECT_EQ(link->status().jobMessage, "2 lines were not answered by the controller");
}

// Answers that cannot all be true: more than the lines sent, or an error for a line without code.
// The link stops the job, says it lost count, and keeps no error as any line's.
TEST_F(LinkOnFake, MoreAnswersThanLinesStopTheJob) {
  struct Case {
    std::vector<std::string> program;
    std::string answers;
    std::string why;
  };
  const std::vector<Case> cases = {
      {{"G0 X1", "G0 X2"}, "ok\r\nok\r\nok\r\n", "an answer came with no line waiting for one"},
      {{"G0 X1", "G0 X", "(finish spiral)", "G0 X3"}, "ok\r\nok\r\nerror:2\r\n",
       "error:2 Bad number format: missing the expected G-code word value or numeric value format is not valid "
       "was matched to line 3, which holds no code"},
      // The error blamed on the wrong line first, then the answer too many shows it.
      {{"G0 X1", "G0 X", "G0 X3"}, "ok\r\nok\r\nerror:2\r\nok\r\n", "an answer came with no line waiting for one"},
  };
  for (const Case& c : cases) {
    SetUp();
    connect();
    answerAll();
    clearWritten();
    link->post(ControllerMsg{MsgKind::mkStartJob, "", c.program, 0, {}, 1, 0});
    const int32_t n = int32_t(c.program.size());
    ASSERT_TRUE(waitFor(*link, [n](const ControllerStatus& s) { return s.linesSent == n; }, "sent"));
    fake->reply(c.answers);
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.jobState == JobState::stopped; }, "stopped"));
    const ControllerStatus s = link->status();
    const std::string want = "The link lost count of the controller's answers (" + c.why +
                             "), so no answer can be matched to its line any more: the job was stopped";
    EXPECT_EQ(s.jobMessage, want);
    EXPECT_EQ(s.lastError, want);
    EXPECT_EQ(s.errorLine, -1);
    EXPECT_TRUE(console.has(ConsoleKind::error, want));
    EXPECT_FALSE(console.hasPrefix(ConsoleKind::error, "line 3 '(finish spiral)'"));
    EXPECT_TRUE(hasByte(fake->takeWritten(), 0x18));
  }
}

// A status report read in pieces, cut at every byte, or a byte at a time, is one console line and
// one report: the reader joins what the port hands it in chunks and cuts only at line feeds.
TEST_F(LinkOnFake, AReportReadInPiecesIsOneLine) {
  LinkServices services = fakeServices(clock, fake);
  ControllerLink idle(services);  // its thread never starts: the test drives the state by hand
  LinkThread t(idle, services);
  ControllerMsg m;
  m.kind = MsgKind::mkConnect;
  m.conn.port = "/dev/fake";
  t.handleMessage(m);
  t.feedReceived("Grbl 1.1h ['$' for help]\r\n");
  ASSERT_EQ(t.live.connState, ConnectionState::connected);
  const std::string report = "<Run|MPos:1.000,2.000,0.000|Bf:15,127|FS:63,0|Pn:PXYZRHS|WCO:0.000,0.000,0.000>";
  const auto receivedLines = [] {
    std::vector<std::string> lines;
    for (const ConsoleEntry& e : takeConsoleEntries())
      if (e.kind == ConsoleKind::received) lines.push_back(e.text);
    return lines;
  };
  (void)receivedLines();
  const std::string whole = report + "\r\n";
  for (size_t cut = 0; cut <= whole.size(); ++cut) {
    const int32_t before = t.live.statusCount;
    t.feedReceived(whole.substr(0, cut));
    t.feedReceived(whole.substr(cut));
    EXPECT_EQ(receivedLines(), std::vector<std::string>{report}) << "cut at " << cut;
    EXPECT_EQ(t.live.statusCount, before + 1);
    EXPECT_EQ(t.live.report.mpos[1], 2.0);
  }
  for (char c : whole + whole) t.feedReceived(std::string(1, c));
  EXPECT_EQ(receivedLines(), (std::vector<std::string>{report, report}));
  t.closeConnection("");
}

TEST_F(LinkOnFake, AStopThenDisconnectResetsTheMachineFirst) {
  connect();
  answerAll();
  link->post(ControllerMsg{MsgKind::mkStartJob, "", {"G1 X100 F10", "G1 X0"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent == 2; }, "sent"));
  fake->reply(kRun);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.report.state == ControllerState::run; }, "moving"));
  fake->takeWritten();
  post(MsgKind::mkStop);
  post(MsgKind::mkDisconnect);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed"));
  const std::string bytes = fake->takeWritten();
  ASSERT_FALSE(bytes.empty());
  EXPECT_NE(bytes.find('!'), std::string::npos);
  EXPECT_EQ(bytes.back(), '\x18') << "the soft reset goes out before the close";
  EXPECT_EQ(link->status().jobState, JobState::failed);
}

TEST_F(LinkOnFake, NonVolatileWritesGoAloneOnGrbl) {
  for (FirmwareKind fw : {FirmwareKind::grbl, FirmwareKind::grblHal}) {
    SCOPED_TRACE(firmwareName(fw));
    TearDown();
    SetUp();
    answered = 0;
    connect(fw);
    answerAll();
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0; }, "idle"));
    fake->takeWritten();
    post(MsgKind::mkConsole, "G0 X1\n$110=5000\nG0 X2\nG10 L20 P1 X0\nG0 X3");
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight > 0; }, "writing"));
    clock.advance(0.01);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fake->writtenLines().size(), fw == FirmwareKind::grbl ? 1u : 5u);
    if (fw == FirmwareKind::grbl) {
      // Each answer lets exactly one more line go: a write waits for an empty buffer, and the
      // line after a write waits for its answer. The answer to "$110=5000" also queued a reading
      // of the settings, which follows the last line.
      for (size_t n = 2; n <= 5; ++n) {
        fake->reply("ok\r\n");
        waitWritten(n);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(fake->writtenLines().size(), n == 5 ? 6 : n);
      }
      EXPECT_EQ(fake->writtenLines().back(), "$$");
    }
  }
}

// Grbl refuses "$$" while a move runs (error:8). The reading a setting change asks for is then
// asked again once the controller stands idle, so the settings shown follow the change.
TEST_F(LinkOnFake, ASettingsReadRefusedWhileMovingIsAskedAgainWhenIdle) {
  connect(FirmwareKind::grbl);
  answerAll();
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0; }, "idle"));
  clearWritten();
  const auto reads = [&] {
    const std::vector<std::string> lines = fake->writtenLines();
    return std::count(lines.begin(), lines.end(), "$$");
  };
  post(MsgKind::mkConsole, "$13=1");
  waitWritten(1);
  fake->reply(kRun);
  fake->reply("ok\r\n");
  waitWritten(2);
  ASSERT_EQ(reads(), 1);
  fake->reply("error:8\r\n");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.bytesInFlight == 0; }, "refused"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(reads(), 1) << "asked again while the machine still runs";
  fake->reply(kIdle);
  waitWritten(3);
  EXPECT_EQ(reads(), 2);
  fake->reply("$13=1\r\nok\r\n");
  EXPECT_TRUE(waitFor(*link, [&](const ControllerStatus&) {
    const ControllerSettings cs = link->settings();
    return cs.values.count(13) && cs.values.at(13) == "1";
  }, "$13 read as 1"));
}

TEST_F(LinkOnFake, GreetingWatchResetsThenAssumesTheControllerIsUp) {
  ASSERT_NO_FATAL_FAILURE(beginConnect());
  clock.advance(2.6);
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus&) { return console.has(ConsoleKind::note, "No greeting yet, sending a soft reset"); },
                      "soft reset"));
  EXPECT_TRUE(hasByte(fake->takeWritten(), '\x18'));
  EXPECT_EQ(link->status().connState, ConnectionState::connecting);
  clock.advance(3);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected; }, "assumed up"));
  EXPECT_TRUE(console.has(ConsoleKind::note, "No greeting from the controller; assuming it is up"));
  EXPECT_TRUE(console.has(ConsoleKind::note, "Connected to fake (Unknown)"));
}

TEST_F(LinkOnFake, ConnectionFailuresCloseTheLinkAndNeverEscape) {
  struct Case {
    const char* what;
    std::function<void(FakeController&)> fail;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a read error", [](FakeController& f) { f.failRead = true; }, "Connection lost: the fake hung up"},
      {"a failure of no error type", [](FakeController& f) { f.throwOther = true; }, "Connection lost: unknown failure"},
      {"a write error", [](FakeController& f) { f.open = false; }, "Connection lost: fake is not open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    answered = 0;
    connect();
    answerAll();
    link->post(ControllerMsg{MsgKind::mkStartJob, "", std::vector<std::string>(50, "G0 X1"), 0, {}, 1, 0});
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.linesSent > 0; }, "streaming"));
    {
      std::lock_guard<std::mutex> l(fake->m);
      c.fail(*fake);
    }
    if (std::string(c.what) == "a write error") fake->reply("ok\r\n");
    ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::disconnected; }, "closed"));
    const ControllerStatus s = link->status();
    EXPECT_EQ(s.connError, c.reason);
    EXPECT_EQ(s.jobState, JobState::failed);
    EXPECT_EQ(s.jobMessage, "Connection lost");
    EXPECT_EQ(s.report.state, ControllerState::disconnected);
    EXPECT_TRUE(console.has(ConsoleKind::error, c.reason));
    EXPECT_FALSE(console.hasPrefix(ConsoleKind::error, "Job failed"));
  }
}

TEST(ControllerLinkCalls, OpeningFailureIsReportedAndRequestsNeedAConnection) {
  TestClock clock;
  LinkServices s = testServices(clock);
  s.open = [](const ConnectParams&) -> std::shared_ptr<LinkPort> { throw OSError("could not open /dev/none: gone"); };
  ControllerLink link(s);
  (void)takeConsoleEntries();
  link.postJog("$J=G91 X1 F100");
  link.postJog("$J=G91 X1 F100");
  link.post(ControllerMsg{MsgKind::mkStartJob, "", {"G0 X1"}, 0, {}, 1, 0});
  ASSERT_TRUE(waitFor(link, [&](const ControllerStatus&) { return !link.inboxBusy(); }, "inbox taken"));
  ControllerMsg c;
  c.kind = MsgKind::mkConnect;
  c.conn.port = "/dev/none";
  c.conn.baud = 115200;
  link.post(c);
  ASSERT_TRUE(waitFor(link, [](const ControllerStatus& st) { return !st.connError.empty(); }, "failed"));
  EXPECT_EQ(link.status().connError, "could not open /dev/none: gone");
  EXPECT_EQ(link.status().connState, ConnectionState::disconnected);
  EXPECT_EQ(link.status().jobState, JobState::idle);
  EXPECT_EQ(link.jogsOutstanding(), 0) << "refused jogs were taken";
  ConsoleLog console;
  EXPECT_TRUE(console.has(ConsoleKind::error, "Not connected"));
  EXPECT_TRUE(console.has(ConsoleKind::error, "could not open /dev/none: gone"));
}

TEST_F(LinkOnFake, ConsoleTextIsSplitIntoLinesOnlyWhenConnected) {
  ControllerMsg m;
  m.kind = MsgKind::mkConnect;
  m.conn.port = "/dev/fake";
  link->post(m);
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connecting; }, "connecting"));
  post(MsgKind::mkConsole, "G0 X9\n");
  ASSERT_TRUE(waitFor(*link, [&](const ControllerStatus&) { return !link->inboxBusy(); }, "taken while connecting"));
  fake->reply("Grbl 1.1h ['$' for help]\r\n");
  ASSERT_TRUE(waitFor(*link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected; }, "connected"));
  answerAll();
  post(MsgKind::mkConsole, " G0 X1\r\nG55 Y2 \n\n\r\n");
  waitWritten(8);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::vector<std::string> lines = fake->writtenLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "G0 X9"), 0);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), (std::vector<std::string>{"G0 X1", "G55 Y2"}));
  EXPECT_EQ(link->status().wcsIndex, 1);
}

TEST(ControllerLinkCalls, JogsOutstandingCountsPostedQueuedAndUnanswered) {
  TestClock clock;
  auto fake = std::make_shared<FakeController>();
  ControllerLink link(fakeServices(clock, fake));
  ControllerMsg c;
  c.kind = MsgKind::mkConnect;
  c.conn.port = "/dev/fake";
  link.post(c);
  fake->reply("Grbl 1.1h ['$' for help]\r\n");
  // The wake-up's two empty lines and the four queries.
  for (int i = 0; i < 30000 && fake->writtenLines().size() < 6; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  fake->reply("[VER:1.1h.20190830:]\r\nok\r\nok\r\nok\r\nok\r\n");
  ASSERT_TRUE(waitFor(link, [](const ControllerStatus& s) { return s.connState == ConnectionState::connected && s.bytesInFlight == 0; },
                      "connected"));
  for (int i = 0; i < 3; ++i) link.postJog("$J=G91 X1 F100");
  EXPECT_GE(link.jogsOutstanding(), 3);
  ASSERT_TRUE(waitFor(link, [&](const ControllerStatus& s) { return s.bytesInFlight == 45; }, "jogs written"));
  EXPECT_EQ(link.jogsOutstanding(), 3);
  fake->reply("ok\r\nok\r\n");
  ASSERT_TRUE(waitFor(link, [&](const ControllerStatus&) { return link.jogsOutstanding() == 1; }, "two answered"));
  link.post(ControllerMsg{MsgKind::mkJogCancel, "", {}, 0, {}, 0, 0});
  ASSERT_TRUE(waitFor(link, [&](const ControllerStatus&) { return !link.inboxBusy(); }, "cancel taken"));
  fake->reply("ok\r\n");  // the cancelled jog was accepted after all: one more cancel goes out
  ASSERT_TRUE(waitFor(link, [&](const ControllerStatus&) { return link.jogsOutstanding() == 0; }, "all answered"));
  for (int i = 0; i < 200 && std::count(fake->written.begin(), fake->written.end(), '\x85') < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::lock_guard<std::mutex> l(fake->m);
  EXPECT_EQ(std::count(fake->written.begin(), fake->written.end(), '\x85'), 2);
}

TEST(LinkLineRules, WordsOfGcodeLines) {
  struct Case {
    const char* line;
    bool nonVolatile, toolChange, axisWord;
    double grace;
  };
  const std::vector<Case> cases = {
      {"$110=5000", true, false, false, 10},
      {"$J=G91 X1 F100", false, false, true, 10},
      {"$H", false, false, false, 10},
      {"G10 L20 P1 X0", true, false, true, 10},
      {"G10 L2 P1 X0", true, false, true, 10},
      {"G10 L1 P1 Z0", false, false, true, 10},
      {"g28.1", true, false, false, 10},
      {"G30.1", true, false, false, 10},
      {"G28", false, false, false, 10},
      {"M6", false, true, false, 10},
      {"M06 T2", false, true, false, 10},
      {"m 6 T2", false, true, false, 10},
      {"M60", false, false, false, 10},
      {"M6.1", false, false, false, 10},
      {"(M6) G0 X1", false, false, true, 10},
      {"G0 X1 ; M6", false, false, true, 10},
      {"M3 S1000", false, false, false, 30},
      {"M4", false, false, false, 30},
      {"G4 P2.5", false, false, false, 12.5},
      {"G4 P0", false, false, false, 10},
      {"(G4 P50) G1 Z-1", false, false, true, 10},
      {"G1 Z-1 (X1)", false, false, true, 10},
      {"G1 (X1)", false, false, false, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(writesNonVolatile(c.line), c.nonVolatile);
    EXPECT_EQ(isToolChangeLine(c.line), c.toolChange);
    EXPECT_EQ(hasAxisWord(c.line), c.axisWord);
    EXPECT_DOUBLE_EQ(lostLineGrace(c.line), c.grace);
  }
  EXPECT_EQ(lineKind("$$"), LineKind::settings);
  EXPECT_EQ(lineKind("$ES"), LineKind::settingInfo);
  EXPECT_EQ(lineKind("$#"), LineKind::offsets);
  EXPECT_EQ(lineKind("$G"), LineKind::parserState);
  EXPECT_EQ(lineKind("$I"), LineKind::info);
  EXPECT_EQ(lineKind("$J=G91 X1"), LineKind::jog);
  EXPECT_EQ(lineKind("$$ "), LineKind::other);
  EXPECT_EQ(withoutRealtimeBytes("G0 (a?b!c~d\x18" "e\xc2\xb0)"), "G0 (abcde)");
}
}  // namespace
}  // namespace mirsel::linktest
