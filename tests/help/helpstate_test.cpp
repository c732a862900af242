#include "help/helpstate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "pdf/pdfdoc.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

HelpBookRef threePageBook() {
  HelpBookRef book = buildHelpBook({{"01-a.md", "# Alpha {#alpha}\n\n## Beta {#beta}\n\n## Gamma {#gamma}\n"}}, {});
  return book;
}

// A builder that records what is posted and hands back the results a test queues.
struct FakeManualBuilder {
  std::vector<ManualRequest> posted;
  std::deque<ManualResult> ready;
  bool busy = false;
  ManualProgress progress;

  FakeManualBuilder() {
    ManualBuilderHooks& hooks = manualBuilderHooks();
    hooks.submit = [this](const ManualRequest& r) { posted.push_back(r); };
    hooks.takeResults = [this] {
      std::vector<ManualResult> out(std::make_move_iterator(ready.begin()), std::make_move_iterator(ready.end()));
      ready.clear();
      return out;
    };
    hooks.busy = [this] { return busy; };
    hooks.progress = [this] { return progress; };
  }
  ~FakeManualBuilder() { manualBuilderHooks() = ManualBuilderHooks{}; }
};

TEST(HelpState, GoToHelpPageKeepsHistoryAndCountsEveryValidMove) {
  AppContext app;
  installHelpBook(app, threePageBook());
  HelpState& help = helpOf(app);
  ASSERT_EQ(help.helpBook->pages.size(), 3u);
  help.forwardStack = {2};
  const int32_t before = help.pageChangeCount;

  struct Step {
    int32_t page;
    bool push;
    int32_t wantPage;
    std::vector<int32_t> wantBack, wantForward;
    int32_t wantCount;
  };
  const Step steps[] = {
      {1, true, 1, {0}, {}, 1},      // a move to another page keeps the old one
      {1, true, 1, {0}, {}, 2},      // the same page: no history, still a page change
      {3, true, 1, {0}, {}, 2},      // outside the book: nothing
      {-1, true, 1, {0}, {}, 2},     // outside the book: nothing
      {2, false, 2, {0}, {}, 3},     // without history
      {0, true, 0, {0, 2}, {}, 4},
  };
  for (const Step& step : steps) {
    help.helpScrollTo = -1;
    goToHelpPage(app, step.page, step.push);
    SCOPED_TRACE(step.page);
    EXPECT_EQ(help.helpPage, step.wantPage);
    EXPECT_EQ(help.backStack, step.wantBack);
    EXPECT_EQ(help.forwardStack, step.wantForward);
    EXPECT_EQ(help.pageChangeCount - before, step.wantCount);
    const bool valid = step.page >= 0 && step.page < 3;
    EXPECT_EQ(help.helpScrollTo, valid ? step.page : -1);
  }
}

TEST(HelpState, InstallOpensTheIdOrPageAskedForBeforeTheManualCame) {
  struct Case {
    std::string anchor;
    int32_t topic;
    int32_t pageBefore;
    int32_t wantPage;
    int32_t wantScrollTo;
  };
  const Case cases[] = {
      {"gamma", 1, 0, 2, 2},    // an id wins over a page
      {"#beta#", -1, 0, 1, 1},  // signs around the id are ignored
      {"nowhere", 2, 1, 0, 0},  // an id that no page owns opens the first page
      {"", 1, 0, 1, 1},         // a page
      {"", -1, 7, 0, 0},        // a page outside the book goes back to the first
      {"", -1, 2, 2, -1},       // a valid page stays, with no scroll
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anchor + " " + std::to_string(c.topic));
    AppContext app;
    HelpState& help = helpOf(app);
    help.pendingAnchor = c.anchor;
    help.pendingTopic = c.topic;
    help.helpPage = c.pageBefore;
    help.helpLoadRequested = true;
    installHelpBook(app, threePageBook());
    EXPECT_EQ(help.helpPage, c.wantPage);
    EXPECT_EQ(help.helpScrollTo, c.wantScrollTo);
    EXPECT_EQ(help.pendingTopic, -1);
    EXPECT_TRUE(help.pendingAnchor.empty());
    EXPECT_FALSE(help.helpLoadRequested);
    EXPECT_TRUE(help.backStack.empty());
    EXPECT_TRUE(app.redrawRequested);
  }
}

TEST(HelpState, WaitForHelpBookTakesTheBuildersBookOrMakesOneItself) {
  const HelpBookRef delivered = threePageBook();
  {
    // No builder: the manual is built here at once.
    AppContext app;
    const HelpBookRef book = waitForHelpBook(app);
    ASSERT_TRUE(book);
    EXPECT_NE(book, delivered);
    EXPECT_FALSE(helpOf(app).helpLoadRequested);
  }
  {
    // The builder's book is the one installed, and only one load is posted.
    FakeManualBuilder builder;
    AppContext app;
    requestHelpLoad(app);
    requestHelpLoad(app);
    ASSERT_EQ(builder.posted.size(), 1u);
    EXPECT_EQ(builder.posted[0].kind, ManualKind::mkHelpBook);
    EXPECT_TRUE(builder.posted[0].fonts[0].empty());
    builder.ready.push_back(ManualResult{ManualKind::mkHelpBook, "", delivered, nullptr, "", 0, 0});
    EXPECT_EQ(waitForHelpBook(app), delivered);
    requestHelpLoad(app);
    EXPECT_EQ(builder.posted.size(), 1u);
  }
  {
    // A failed load is made good here.
    FakeManualBuilder builder;
    AppContext app;
    builder.busy = true;
    requestHelpLoad(app);
    builder.ready.push_back(
        ManualResult{ManualKind::mkHelpBook, "the help folder is unreadable", nullptr, nullptr, "", 0, 0});
    builder.busy = false;
    const HelpBookRef book = waitForHelpBook(app);
    ASSERT_TRUE(book);
    EXPECT_NE(book, delivered);
  }
  {
    // A builder that is idle and never answers does not hang the caller.
    FakeManualBuilder builder;
    AppContext app;
    ASSERT_TRUE(waitForHelpBook(app));
    EXPECT_EQ(builder.posted.size(), 1u);
  }
}

ManualResult previewResult(int32_t number, const std::string& error, int32_t pages) {
  ManualResult result;
  result.kind = ManualKind::mkManual;
  result.number = number;
  result.error = error;
  if (error.empty()) {
    result.pages = std::make_shared<PdfDoc>();
    result.pages->pages.resize(size_t(pages));
    result.pageCount = pages;
  }
  return result;
}

TEST(HelpState, OnlyTheNewestPreviewIsTakenWhateverTheOrder) {
  for (const bool newerFirst : {false, true}) {
    SCOPED_TRACE(newerFirst);
    FakeManualBuilder builder;
    AppContext app;
    HelpState& help = helpOf(app);
    const int32_t older = manualRequestCount() += 1;
    const int32_t newer = manualRequestCount() += 1;
    help.manualBuildPending = true;
    if (newerFirst) builder.ready.push_back(previewResult(newer, "", 5));
    builder.ready.push_back(previewResult(older, "", 2));
    if (!newerFirst) {
      pollManualResults(app);
      EXPECT_TRUE(help.manualBuildPending);
      EXPECT_FALSE(help.manualPages);
      builder.ready.push_back(previewResult(newer, "", 5));
    }
    pollManualResults(app);
    EXPECT_FALSE(help.manualBuildPending);
    ASSERT_TRUE(help.manualPages);
    EXPECT_EQ(help.manualPages->pages.size(), 5u);
    // A late older result does not replace the newest pages.
    help.manualBuildPending = true;
    builder.ready.push_back(previewResult(older, "", 2));
    pollManualResults(app);
    EXPECT_EQ(help.manualPages->pages.size(), 5u);
  }
}

TEST(HelpState, FinishedJobsReportOnTheStatusLineAndToThePrintFlow) {
  FakeManualBuilder builder;
  AppContext app;
  HelpState& help = helpOf(app);

  // A failed preview closes the window.
  help.manualWindow = std::make_shared<DialogState>();
  help.manualWindow->open = true;
  help.manualBuildPending = true;
  builder.ready.push_back(previewResult(manualRequestCount(), "no font for the manual", 0));
  pollManualResults(app);
  EXPECT_EQ(app.status.message, "Could not lay out the manual: no font for the manual");
  EXPECT_FALSE(help.manualWindow->open);
  EXPECT_FALSE(help.manualBuildPending);

  // Saves.
  struct Save {
    std::string error;
    std::string status;
  };
  for (const Save& save : {Save{"", "Saved Mirsel User Manual.pdf (12 pages)"},
                           Save{"disk full", "PDF failed: disk full"}}) {
    help.pdfSavePending = true;
    ManualResult result{ManualKind::mkManual, save.error, nullptr, nullptr, "/tmp/out/Mirsel User Manual.pdf", 12, 0};
    builder.ready.push_back(result);
    pollManualResults(app);
    EXPECT_EQ(app.status.message, save.status);
    EXPECT_FALSE(help.pdfSavePending);
  }

  // The print flow: its request is posted at the next poll, its result goes back to it only.
  help.printPdfPath = "/tmp/mirsel-print-1.pdf";
  help.printPdfRequest = true;
  EXPECT_TRUE(printPdfPending(app));
  builder.posted.clear();
  builder.progress = ManualProgress{ManualKind::mkManual, 3, 6};
  pollManualResults(app);
  ASSERT_EQ(builder.posted.size(), 1u);
  EXPECT_EQ(builder.posted[0].kind, ManualKind::mkManual);
  EXPECT_EQ(builder.posted[0].outputPath, help.printPdfPath);
  EXPECT_EQ(builder.posted[0].number, 0);
  EXPECT_FALSE(help.printPdfRequest);
  EXPECT_TRUE(printPdfPending(app));
  EXPECT_EQ(app.status.message, "Preparing the manual for the printer... 50%");
  app.status.message.clear();
  builder.ready.push_back(ManualResult{ManualKind::mkManual, "", nullptr, nullptr, help.printPdfPath, 4, 0});
  pollManualResults(app);
  EXPECT_TRUE(help.printPdfReady);
  EXPECT_TRUE(help.printPdfError.empty());
  EXPECT_FALSE(printPdfPending(app));
  EXPECT_TRUE(app.status.message.empty());
  EXPECT_FALSE(help.manualPages);  // printing leaves the preview alone

  help.printPdfReady = false;
  builder.ready.push_back(
      ManualResult{ManualKind::mkManual, "cannot write", nullptr, nullptr, help.printPdfPath, 0, 0});
  pollManualResults(app);
  EXPECT_EQ(help.printPdfError, "cannot write");
  EXPECT_FALSE(printPdfPending(app));

  // With nothing awaited, results stay with the builder.
  builder.ready.push_back(previewResult(manualRequestCount(), "", 1));
  pollManualResults(app);
  EXPECT_EQ(builder.ready.size(), 1u);
}

TEST(HelpState, WaitForManualWorkGivesUpAfterItsMinuteOnTheClock) {
  FakeManualBuilder builder;
  double now = 1000;
  std::vector<double> sleeps;
  manualBuilderHooks().waitClock = [&now] { return now; };
  manualBuilderHooks().waitSleep = [&](double seconds) {
    sleeps.push_back(seconds);
    now += 0.5;  // a slow machine: every pass costs half a second
  };
  AppContext app;
  HelpState& help = helpOf(app);
  help.pdfSavePending = true;
  builder.progress = ManualProgress{ManualKind::mkManual, 1, 4};
  const auto started = std::chrono::steady_clock::now();
  waitForManualWork(app, 60);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "no real sleeping";
  EXPECT_TRUE(help.pdfSavePending);
  EXPECT_DOUBLE_EQ(now, 1060);
  ASSERT_EQ(sleeps.size(), 120u);
  EXPECT_DOUBLE_EQ(sleeps[0], 0.002);
  EXPECT_EQ(app.status.message, "Saving the manual as a PDF... 25%");

  // A result on the last pass before the minute ends the wait there.
  sleeps.clear();
  manualBuilderHooks().waitSleep = [&](double) {
    now += 0.5;
    if (now >= 1119.5)
      builder.ready.push_back(ManualResult{ManualKind::mkManual, "", nullptr, nullptr, "/tmp/b.pdf", 3, 0});
  };
  waitForManualWork(app, 60);
  EXPECT_FALSE(help.pdfSavePending);
  EXPECT_DOUBLE_EQ(now, 1119.5);
  EXPECT_EQ(app.status.message, "Saved b.pdf (3 pages)");
}

TEST(HelpState, ABookDeliveredFromTheBuildersThreadIsInstalledWhileWaiting) {
  // The builder's side runs on a thread of its own, as the real one does: it takes the posted load,
  // works a while and publishes the book under its lock.
  std::mutex mutex;
  std::vector<ManualRequest> queue;
  std::vector<ManualResult> results;
  std::atomic<bool> busy{false};
  const HelpBookRef delivered = threePageBook();
  ManualBuilderHooks& hooks = manualBuilderHooks();
  hooks.submit = [&](const ManualRequest& r) {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(r);
    busy = true;
  };
  hooks.takeResults = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    return std::exchange(results, {});
  };
  hooks.busy = [&] { return busy.load(); };
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    while (!stop) {
      std::vector<ManualRequest> taken;
      {
        std::lock_guard<std::mutex> lock(mutex);
        taken = std::exchange(queue, {});
      }
      for (const ManualRequest& r : taken) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::lock_guard<std::mutex> lock(mutex);
        results.push_back(ManualResult{r.kind, "", r.kind == ManualKind::mkHelpBook ? delivered : nullptr,
                                       nullptr, "", 0, 0});
        busy = !queue.empty();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  AppContext app;
  helpOf(app).pendingAnchor = "gamma";
  goToHelpPage(app, 1, true);  // waits for the book, opens the id asked for, then the page
  stop = true;
  worker.join();
  manualBuilderHooks() = ManualBuilderHooks{};
  HelpState& help = helpOf(app);
  EXPECT_EQ(help.helpBook, delivered);
  EXPECT_FALSE(help.helpLoadRequested);
  EXPECT_EQ(help.helpPage, 1);
  EXPECT_EQ(help.backStack, (std::vector<int32_t>{2}));
}

TEST(HelpState, WaitForManualWorkStopsWhenDoneOrOutOfTime) {
  FakeManualBuilder builder;
  AppContext app;
  HelpState& help = helpOf(app);
  help.pdfSavePending = true;
  waitForManualWork(app, 0.02);  // nothing arrives: returns after its time
  EXPECT_TRUE(help.pdfSavePending);
  builder.ready.push_back(ManualResult{ManualKind::mkManual, "", nullptr, nullptr, "/tmp/a.pdf", 1, 0});
  waitForManualWork(app, 60);
  EXPECT_FALSE(help.pdfSavePending);
  EXPECT_EQ(app.status.message, "Saved a.pdf (1 pages)");
}

}  // namespace
}  // namespace mirsel
