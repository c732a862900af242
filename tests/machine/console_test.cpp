/*
 * Tests the two places console text goes, the list of pending entries that a caller takes and the
 * log file that a writer fills from a queue, and then the timestamps put on logged lines. The
 * console state outlives a single test, so the fixture resets it before and after. A log test sets
 * folder and size, adds lines, flushes, and only then looks at the disk, because lines are queued
 * before they are written. The timestamp tests need no log file and change the process's time zone
 * instead.
 */
#include "machine/console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "machine/link.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

namespace fs = std::filesystem;
using testsupport::ScratchDir;

// Length of "2023-11-14 22:13:20.005": 10 for the date, 1 space, 8 for the time, and 4 for the dot
// and thousandths. It must agree with the pattern in logTexts.
constexpr size_t kTimestampLength = 23;

// The lines of a log file without their timestamps (" < ok", "   Connecting to ..."); a line
// without a well-formed timestamp fails the test and is returned whole.
std::vector<std::string> logTexts(const std::string& path) {
  static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");
  std::vector<std::string> out;
  std::istringstream in(testsupport::readFile(path));
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, stamp)) {
      out.push_back(line.substr(kTimestampLength));
    } else {
      out.push_back(line);
    }
  }
  return out;
}

// Whether this process holds the file open.
bool openHere(const std::string& path) {
  // Links under /proc/self/fd hold resolved absolute paths, so the wanted path is made canonical
  // before comparing. The weak form also accepts a path whose last parts do not exist.
  std::error_code ec;
  const fs::path want = fs::weakly_canonical(path, ec);
  for (const fs::directory_entry& e : fs::directory_iterator("/proc/self/fd", ec)) {
    // Each link gets its own error code, so a descriptor that cannot be read is passed over and
    // the search goes on.
    std::error_code lec;
    if (fs::read_symlink(e.path(), lec) == want) return true;
  }
  return false;
}

// Returns -1 when the size cannot be read, which keeps a missing file distinct from an empty one.
// The rotation test relies on this where it expects exactly 0.
int64_t fileSize(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? -1 : int64_t(n);
}

// Each test starts with no pending entries and logging off, and leaves the writer unheld.
class ConsoleTest : public testing::Test {
 protected:
  void SetUp() override {
    setConsoleLog("", 0);
    // The flush comes after logging is turned off, so the writer has dealt with the change before
    // the test body starts.
    flushConsoleLogForTests();
    takeConsoleEntries();
  }
  void TearDown() override {
    // The hold is released before the flush, which needs the writer free to work through its
    // queue, even when a test stopped early on a failed assertion.
    holdConsoleLogWriterForTests(false);
    setConsoleLog("", 0);
    flushConsoleLogForTests();
  }
};

TEST_F(ConsoleTest, EntriesArePendingUntilTakenAndEveryOneIsLoggedWithItsPrefix) {
  ScratchDir dir("console-entries");
  setConsoleLog(dir.str(), 1);
  EXPECT_FALSE(hasConsoleEntries());
  const double before = controllerClock();
  consoleAdd(ConsoleKind::received, "ok", false);
  consoleAdd(ConsoleKind::sent, "?", true);
  consoleAdd(ConsoleKind::note, "Opened demo", false);
  consoleAdd(ConsoleKind::error, "error:9", false);
  const double after = controllerClock();
  EXPECT_TRUE(hasConsoleEntries());

  std::vector<ConsoleEntry> got = takeConsoleEntries();
  EXPECT_FALSE(hasConsoleEntries());
  EXPECT_TRUE(takeConsoleEntries().empty());
  ASSERT_EQ(got.size(), 4u);
  for (ConsoleEntry& e : got) {
    EXPECT_GE(e.time, before);
    EXPECT_LE(e.time, after);
    // The time was checked against its bounds above and is zeroed so that whole entries can be
    // compared with fixed values.
    e.time = 0;
  }
  EXPECT_EQ(got, (std::vector<ConsoleEntry>{{ConsoleKind::received, "ok", 0, false},
                                            {ConsoleKind::sent, "?", 0, true},
                                            {ConsoleKind::note, "Opened demo", 0, false},
                                            {ConsoleKind::error, "error:9", 0, false}}));

  // Filtered entries reach the file too.
  flushConsoleLogForTests();
  EXPECT_EQ(logTexts(consoleLogPath(dir.str())),
            (std::vector<std::string>{" < ok", " > ?", "   Opened demo", " ! error:9"}));
}

TEST_F(ConsoleTest, AFullPendingListDropsItsOldestThousandBeforeAppending) {
  // The first 20000 entries fit. The next one drops 0 to 999 before it is appended, leaving 20000
  // - 1000 + 1 = 19001, with "1000" in front.
  for (int i = 0; i < 20000; ++i) consoleAdd(ConsoleKind::received, std::to_string(i), false);
  consoleAdd(ConsoleKind::note, "new", false);
  const std::vector<ConsoleEntry> got = takeConsoleEntries();
  ASSERT_EQ(got.size(), 19001u);
  EXPECT_EQ(got.front().text, "1000");
  EXPECT_EQ(got[got.size() - 2].text, "19999");
  EXPECT_EQ(got.back().text, "new");

  // Below the limit nothing is dropped.
  for (int i = 0; i < 19999; ++i) consoleAdd(ConsoleKind::received, std::to_string(i), false);
  consoleAdd(ConsoleKind::note, "new", false);
  EXPECT_EQ(takeConsoleEntries().size(), 20000u);
}

TEST_F(ConsoleTest, LinesCarryTheWallClockTime) {
  ScratchDir dir("console-time");
  setConsoleLog(dir.str(), 1);
  const auto wall = [] {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  const std::string before = logTimestamp(wall());
  logLine('>', "G0 X1");
  // Taken before the flush, so the stamp has to come from the moment the line was logged. One made
  // later by the writer could fall after this bound.
  const std::string after = logTimestamp(wall());
  flushConsoleLogForTests();
  const std::string text = testsupport::readFile(consoleLogPath(dir.str()));
  ASSERT_GT(text.size(), kTimestampLength);
  const std::string stamp = text.substr(0, kTimestampLength);
  // Comparing as text works because the fields have fixed widths and run from year down to
  // thousandths.
  EXPECT_LE(before, stamp);
  EXPECT_GE(after, stamp);
  EXPECT_EQ(text.substr(kTimestampLength), " > G0 X1\n");
}

TEST_F(ConsoleTest, SizeZeroQueuesNothingAndClosesTheOpenFile) {
  ScratchDir dir("console-off");
  const std::string path = consoleLogPath(dir.str());
  setConsoleLog(dir.str(), 1);
  logLine('<', "kept");
  flushConsoleLogForTests();
  EXPECT_TRUE(openHere(path));

  setConsoleLog(dir.str(), 0);
  logLine('<', "dropped");
  logSessionMarker("Connecting to demo");
  consoleAdd(ConsoleKind::note, "still shown", false);
  flushConsoleLogForTests();
  EXPECT_FALSE(openHere(path));
  // Only consoleAdd makes a pending entry; logLine and logSessionMarker go to the log alone.
  // Turning the log off does not stop entries from being collected.
  EXPECT_EQ(takeConsoleEntries().size(), 1u);

  // Nothing was kept while logging was off: turning it on again writes none of it.
  setConsoleLog(dir.str(), 1);
  flushConsoleLogForTests();
  logLine('<', "again");
  flushConsoleLogForTests();
  // That "kept" survives also shows that the session marker sent while logging was off did
  // nothing, since a working marker empties the current file.
  EXPECT_EQ(logTexts(path), (std::vector<std::string>{" < kept", " < again"}));
  EXPECT_FALSE(fs::exists(dir.str("console.1.log")));

  // A negative size is off as well; lines queued with a size but no folder are dropped by the
  // writer when the folder is still empty as it takes them.
  setConsoleLog(dir.str(), -3);
  logLine('<', "negative");
  setConsoleLog("", 1);
  logLine('<', "no folder");
  flushConsoleLogForTests();
  EXPECT_FALSE(openHere(path));
  setConsoleLog(dir.str(), 1);
  flushConsoleLogForTests();
  EXPECT_EQ(logTexts(path), (std::vector<std::string>{" < kept", " < again"}));
}

// With a limit of 1 MiB the file moves aside when it and the pending text reach 512 KiB, however
// the lines were split into batches.
TEST_F(ConsoleTest, TheLogRotatesAtHalfTheLimitAndANewSessionStartsAFreshPair) {
  const std::string text(997, 'x');  // 23 + 3 + 997 + 1 = 1024 bytes a line
  struct Case {
    std::vector<int> batches;
    int firstInOld;
    int64_t currentSize;
  };
  // Each row gives the lines per flush, the first line number expected in the old file (-1 for no
  // old file) and the current size. In the last row 1000 lines rotate once at 512 and leave 488;
  // 24 more fill the file again, so the old file now holds 512 to 1023 and the remaining 76 lines
  // make 76 KiB.
  const Case cases[] = {
      {{511}, -1, 511 * 1024},
      {{512}, 0, 0},
      {{511, 1}, 0, 0},
      {{1000, 100}, 512, 76 * 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batches.size() == 1 ? std::to_string(c.batches[0]) : "split");
    // Every case gets the same folder name afresh: the file of the case before must be closed.
    setConsoleLog("", 0);
    flushConsoleLogForTests();
    ScratchDir dir("console-rotate");
    const std::string current = consoleLogPath(dir.str());
    const std::string old = dir.str("console.1.log");
    setConsoleLog(dir.str(), 1);
    int n = 0;
    for (int batch : c.batches) {
      // The counter n runs on across batches. Each line starts with its number and is filled up
      // with x to 997 characters, so every line takes 1024 bytes whatever its number of digits.
      for (int i = 0; i < batch; ++i, ++n)
        logLine('<', std::to_string(n).append(text, 0, 997 - std::to_string(n).size()));
      flushConsoleLogForTests();
    }
    // After exactly 512 lines this expects 0, not -1: a fresh, empty current file must exist as
    // soon as the full one has moved aside.
    EXPECT_EQ(fileSize(current), c.currentSize);
    if (c.firstInOld < 0) {
      EXPECT_FALSE(fs::exists(old));
      continue;
    }
    EXPECT_EQ(fileSize(old), 512 * 1024);
    const std::vector<std::string> lines = logTexts(old);
    ASSERT_EQ(lines.size(), 512u);
    // The x after the number marks where it ends. For 512 the first 3 + 3 + 1 = 7 characters must
    // be " < 512x".
    EXPECT_EQ(lines.front().substr(0, 3 + std::to_string(c.firstInOld).size() + 1),
              " < " + std::to_string(c.firstInOld) + "x");

    // A new connection removes the older half and empties the current file.
    logSessionMarker("Connecting to demo");
    logLine('<', "Grbl 1.1h");
    flushConsoleLogForTests();
    EXPECT_FALSE(fs::exists(old));
    EXPECT_EQ(logTexts(current), (std::vector<std::string>{"   Connecting to demo", " < Grbl 1.1h"}));
  }
}

TEST_F(ConsoleTest, AChangedFolderClosesTheFileAndTheLogGoesOnInTheNewOne) {
  ScratchDir dir("console-move");
  const std::string first = dir.str("a");
  const std::string second = dir.str("b/c/logs");  // made with its parents
  setConsoleLog(first, 1);
  logLine('<', "one");
  flushConsoleLogForTests();
  EXPECT_TRUE(openHere(consoleLogPath(first)));

  setConsoleLog(second, 1);
  logLine('<', "two");
  flushConsoleLogForTests();
  EXPECT_FALSE(openHere(consoleLogPath(first)));
  EXPECT_TRUE(openHere(consoleLogPath(second)));
  EXPECT_EQ(logTexts(consoleLogPath(first)), std::vector<std::string>{" < one"});
  EXPECT_EQ(logTexts(consoleLogPath(second)), std::vector<std::string>{" < two"});

  // Back in the first folder the file is appended to, not started afresh.
  setConsoleLog(first, 1);
  logLine('<', "three");
  flushConsoleLogForTests();
  EXPECT_EQ(logTexts(consoleLogPath(first)), (std::vector<std::string>{" < one", " < three"}));
}

TEST_F(ConsoleTest, AFolderThatCannotBeMadeLosesItsLinesAndNothingElse) {
  ScratchDir dir("console-blocked");
  ASSERT_TRUE(testsupport::writeFile(dir.str("file"), "not a folder"));
  // A regular file stands where a parent folder would be needed, so the log folder cannot be
  // created.
  setConsoleLog(dir.str("file/logs"), 1);
  logSessionMarker("Connecting to demo");
  logLine('<', "lost");
  flushConsoleLogForTests();

  setConsoleLog(dir.str("logs"), 1);
  logLine('<', "kept");
  flushConsoleLogForTests();
  // Lines meant for the blocked folder are not carried over to the next one.
  EXPECT_EQ(logTexts(consoleLogPath(dir.str("logs"))), std::vector<std::string>{" < kept"});
}

TEST_F(ConsoleTest, AFullQueueDropsItsOldestThousandAndTheFileSaysSo) {
  ScratchDir dir("console-queue");
  // At 100 MiB the roughly 2 MB written here stay far below the rotation point; a limit of 1 would
  // split them over files.
  setConsoleLog(dir.str(), 100);
  // Holding the writer lets the queue fill up regardless of how fast the disk is.
  holdConsoleLogWriterForTests(true);
  for (int i = 0; i < 51000; ++i) logLine('<', "line " + std::to_string(i));
  holdConsoleLogWriterForTests(false);
  flushConsoleLogForTests();
  logLine('<', "after");
  flushConsoleLogForTests();

  const std::vector<std::string> lines = logTexts(consoleLogPath(dir.str()));
  // One notice, the 50000 lines left of 51000, and "after" make 50002. The last line follows
  // without a second notice, so the dropped count is reported once.
  ASSERT_EQ(lines.size(), 50002u);
  EXPECT_EQ(lines[0], "(1000 lines not written: the disk was too slow)");
  EXPECT_EQ(lines[1], " < line 1000");
  EXPECT_EQ(lines[50000], " < line 50999");
  EXPECT_EQ(lines[50001], " < after");
}

// Local time as Python's time module gives it for the same zone, with the thousandths cut and
// padded to three digits.
TEST(LogTimestamp, MatchesPythonsLocalTimeWithPaddedThousandths) {
  struct Case {
    int64_t seconds;
    int millis;
  };
  // A double near 1700000000 moves in steps of 2^-22 s, so 1700000000.050 is stored as about
  // 1700000000.04999995. The expected "050" therefore needs a small tolerance before the cut. The
  // pair -1 and 5 is -0.995 and must give second -1, not 0.
  const Case cases[] = {
      {1700000000, 5},   {1700000000, 0}, {1700000000, 999}, {1700000000, 50},
      {1711846799, 123},  // the last second before central Europe's clocks go forward
      {1711846800, 7},   {0, 1},          {-1, 5},
  };
  // POSIX zone strings count offsets west of UTC as positive, so -5:30 lies east of it. The third
  // one spells out its own daylight saving rules.
  const char* zones[] = {"UTC0", "<+0530>-5:30", "CET-1CEST,M3.5.0,M10.5.0/3", "America/New_York"};
  std::vector<std::string> args = {"/usr/bin/python3", "-c",
                                   "import sys, time\n"
                                   "for a in sys.argv[1:]:\n"
                                   "    print(time.strftime('%Y-%m-%d %H:%M:%S', time.localtime(int(a))))\n"};
  for (const Case& c : cases) args.push_back(std::to_string(c.seconds));
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    std::vector<std::string> got;
    std::string out;
    {
      // The variable must be set while both sides run: the Python child inherits it, and tzset
      // makes this process read it again. The tzset after the block does the same once tz is gone.
      testsupport::EnvVar tz("TZ", std::string(zone));
      ::tzset();
      ASSERT_EQ(testsupport::runTool(args, &out), 0);
      for (const Case& c : cases) got.push_back(logTimestamp(double(c.seconds) + c.millis / 1000.0));
    }
    ::tzset();
    std::istringstream in(out);
    for (size_t i = 0; i < std::size(cases); ++i) {
      std::string want;
      ASSERT_TRUE(std::getline(in, want));
      char ms[8];
      std::snprintf(ms, sizeof ms, ".%03d", cases[i].millis);
      EXPECT_EQ(got[i], want + ms) << cases[i].seconds;
    }
  }
}

// These values bound any tolerance from above: .9999 must not spill into the next second, nor
// .0059 become 006. Before 1970 the cut still goes towards the earlier time, so -0.995 is 5
// thousandths after second -1.
TEST(LogTimestamp, CutsTheThousandthsInsteadOfRounding) {
  {
    testsupport::EnvVar tz("TZ", std::string("UTC0"));
    ::tzset();
    EXPECT_EQ(logTimestamp(1700000000.0059), "2023-11-14 22:13:20.005");
    EXPECT_EQ(logTimestamp(1700000000.9999), "2023-11-14 22:13:20.999");
    EXPECT_EQ(logTimestamp(-0.995), "1969-12-31 23:59:59.005");
  }
  ::tzset();
}

}  // namespace
}  // namespace mirsel
