// The Print Manual window in scripted frames, against a manual builder of the test's own: what it
// posts, its progress view, and its buttons before and after the pages come.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "help/helpstate.h"
#include "help/printmanual.h"
#include "pdf/pdfdoc.h"
#include "support/app/scriptedframe.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

using apptest::ScriptedFrames;

class PrintManualFrames : public ::testing::Test {
 protected:
  ScriptedFrames frames;
  AppContext& app = *frames.app;
  std::map<std::string, Rect> reported;
  std::map<std::string, std::string> contexts;
  std::vector<ManualRequest> posted;
  std::deque<ManualResult> ready;
  ManualProgress progress;
  int printDialogs = 0, choosers = 0, pagesDrawn = 0;

  void SetUp() override {
    frames.ui().widgetRectReport = [this](const std::string& context, const std::string& label, const Rect& r) {
      reported[label] = r;
      contexts[label] = context;
    };
    ManualBuilderHooks& hooks = manualBuilderHooks();
    hooks.submit = [this](const ManualRequest& r) { posted.push_back(r); };
    hooks.takeResults = [this] {
      std::vector<ManualResult> out(ready.begin(), ready.end());
      ready.clear();
      return out;
    };
    hooks.busy = [this] { return !ready.empty(); };
    hooks.progress = [this] { return progress; };
    hooks.drawPage = [this](AppContext&, const PdfDoc&, int32_t, const Rect&, double) { pagesDrawn += 1; };
    hooks.chooseManualPdfPath = [this](AppContext&) { choosers += 1; };
    hooks.openPrintDialog = [this](AppContext&) { printDialogs += 1; };
  }
  void TearDown() override { manualBuilderHooks() = ManualBuilderHooks{}; }

  void draw(const std::vector<InputEvent>& events = {}) {
    reported.clear();
    frames.frame(events, [this] {
      pollManualResults(app);
      drawPrintManual(app);
    });
  }
  void click(const std::string& label) {
    ASSERT_TRUE(reported.count(label)) << label;
    const Rect r = reported.at(label);
    apptest::clickThrough([this](const std::vector<InputEvent>& e) { draw(e); }, r.x + r.w / 2, r.y + r.h / 2);
  }
};

TEST_F(PrintManualFrames, OnePreviewIsPostedAndPrintWaitsForItsPages) {
  openPrintManual(app);
  openPrintManual(app);  // a preview is on its way: no second one
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].kind, ManualKind::mkManual);
  EXPECT_TRUE(posted[0].outputPath.empty());
  EXPECT_EQ(posted[0].number, manualRequestCount());
  EXPECT_DOUBLE_EQ(posted[0].paper[0], 210.0);
  EXPECT_EQ(posted[0].version, "1.1.2");

  // While the builder works, the progress view says how far it is.
  progress = ManualProgress{ManualKind::mkManual, 2, 5};
  draw();
  draw();
  EXPECT_TRUE(reported.count("Laying out the manual: chapter 3 of 5"));
  EXPECT_EQ(posted.size(), 1u);  // drawing posts nothing while the preview is pending
  click("Print...");
  EXPECT_EQ(printDialogs, 0);  // no pages yet

  ManualResult result;
  result.kind = ManualKind::mkManual;
  result.number = manualRequestCount();
  result.pages = std::make_shared<PdfDoc>();
  result.pages->pages.resize(2, PdfPage{210, 297, {}, {}});
  ready.push_back(result);
  draw();
  draw();
  EXPECT_TRUE(reported.count("2 pages"));
  EXPECT_EQ(contexts["Paper"], "manual");  // context help looks up the window's own ids
  EXPECT_TRUE(reported.count("Page 1"));
  EXPECT_GT(pagesDrawn, 0);
  click("Print...");
  EXPECT_EQ(printDialogs, 1);

  // A print PDF being prepared disables Print... again.
  helpOf(app).printPdfPath = frames.dir.str("print.pdf");
  draw();
  click("Print...");
  EXPECT_EQ(printDialogs, 1);
  helpOf(app).printPdfPath.clear();

  click("Save PDF...");
  EXPECT_EQ(choosers, 1);
  click("Close");
  EXPECT_FALSE(helpOf(app).manualWindow->open);
  EXPECT_EQ(helpOf(app).manualPages->pages.size(), 2u);  // closing keeps the pages
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(PrintManualFrames, AFailedPreviewClosesTheWindowAndOpeningAgainBuildsAnew) {
  openPrintManual(app);
  draw();
  ManualResult failed;
  failed.kind = ManualKind::mkManual;
  failed.number = manualRequestCount();
  failed.error = "no font for the manual";
  ready.push_back(failed);
  draw();
  EXPECT_FALSE(helpOf(app).manualWindow->open);
  EXPECT_EQ(app.status.message, "Could not lay out the manual: no font for the manual");
  openPrintManual(app);
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[1].number, posted[0].number + 1);
}

}  // namespace
}  // namespace mirsel
