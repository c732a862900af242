// The Print Manual window over scripted frames on the recording canvas and GPU, with the real
// manual builder thread running a job of the test's own (which can hold the worker): the zoom the
// window shows and stores, the page sizes of fit width, the previews a paper change posts and the
// preference it saves, the progress view, and the rows of a wide and a narrow window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "help/helpstate.h"
#include "help/printmanual.h"
#include "pdf/pdfdoc.h"
#include "print/manualbuild.h"
#include "state/appcontext.h"
#include "state/settings.h"
#include "support/testsupport.h"
#include "support/ui/shownwidgets.h"
#include "support/ui_fixture.h"
#include "ui/canvas.h"
#include "ui/dialogs.h"

namespace mirsel {
namespace {

// A preview job that answers at once with blank pages of the request's paper (3 on A4, 4 on
// Letter), unless the test holds it: then the worker waits inside the job until released.
struct PreviewGate {
  std::mutex mutex;
  std::condition_variable changed;
  bool hold = false, inside = false;
  std::vector<ManualRequest> ran;

  PreviewGate() {
    manualJobRunner() = [this](const ManualRequest& request) {
      std::unique_lock<std::mutex> lock(mutex);
      ran.push_back(request);
      inside = true;
      changed.notify_all();
      changed.wait(lock, [this] { return !hold; });
      inside = false;
      ManualResult result;
      result.kind = request.kind;
      result.path = request.outputPath;
      result.number = request.number;
      result.pages = std::make_shared<PdfDoc>();
      const bool letter = request.paper[0] > 211;
      result.pages->pages.resize(letter ? 4 : 3, PdfPage{request.paper[0], request.paper[1], {}, {}});
      result.pageCount = int32_t(result.pages->pages.size());
      return result;
    };
  }
  ~PreviewGate() {
    release();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (manualBusy() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    takeManualResults();
    manualJobRunner() = runJob;
  }
  void holdJobs() {
    std::lock_guard<std::mutex> lock(mutex);
    hold = true;
  }
  void waitInside() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return inside; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(mutex);
    hold = false;
    changed.notify_all();
  }
  std::vector<ManualRequest> jobs() {
    std::lock_guard<std::mutex> lock(mutex);
    return ran;
  }
};

class PrintManualWindowFrames : public uitest::UiFixture, public uitest::ShownWidgets {
 protected:
  testsupport::ScratchDir root{"printmanualwindow"};
  testsupport::EnvVar configVar{"XDG_CONFIG_HOME", root.str("config")};
  AppContext app;
  PreviewGate gate;
  // The glyphs drawn inside the Zoom field in the last frame, as positions and atlas places.
  std::vector<std::tuple<float, float, float, float>> zoomGlyphs;

  void SetUp() override { useWindow(1200, 900, 1.0); }
  void TearDown() override { manualBuilderHooks() = ManualBuilderHooks{}; }

  void useWindow(int32_t w, int32_t h, double scale) {
    makeUi(w, h, scale);
    app.ui = ui;
    app.uiFonts = {font, bold, nullptr, nullptr, nullptr};
    app.settings = defaultSettings();
    recordShown(*ui);
    installManualBuilder([](AppContext&) {});
  }
  void draw(const std::vector<InputEvent>& events = {}) {
    shown.clear();
    frame(events, [this] {
      pollManualResults(app);
      const size_t mark = canvas->vertices.size();
      drawPrintManual(app);
      zoomGlyphs.clear();
      const Rect field = has("Zoom") ? atLast("Zoom") : Rect{};
      for (size_t i = mark; i < canvas->vertices.size(); ++i) {
        const CanvasVertex& v = canvas->vertices[i];
        if (int(v.q[2]) != int(DrawMode::glyph) || v.x < field.x || v.x > field.x + field.w || v.y < field.y ||
            v.y > field.y + field.h)
          continue;
        zoomGlyphs.emplace_back(v.x, v.y, v.u, v.v);
      }
    });
  }
  // Frames until the builder has nothing left and its results are taken.
  void settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    do {
      draw();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } while ((manualBusy() || helpOf(app).manualBuildPending) && std::chrono::steady_clock::now() < until);
    draw();
  }
  void click(const Rect& r) {
    const double x = r.x + r.w / 2, y = r.y + r.h / 2;
    draw({uitest::moveTo(x, y)});
    draw({uitest::pressAt(x, y)});
    draw({uitest::releaseAt(x, y)});
  }
  // Opens the combo of the row and picks the entry, as a user does.
  void pick(const std::string& row, const std::string& entry) {
    click(atLast(row));
    draw();
    click(atLast(entry));
    draw();
  }
  int32_t savedPaper() {
    std::string out;
    const int rc = testsupport::runTool({"/usr/bin/python3", "-c",
                                         "import json, sys; print(json.load(open(sys.argv[1]))['sheetPaper'])",
                                         settingsPath()},
                                        &out, nullptr);
    EXPECT_EQ(rc, 0) << settingsPath();
    return rc == 0 ? std::stoi(out) : -1;
  }
};

TEST_F(PrintManualWindowFrames, ZoomShowsTheChoiceOfItsRangeAndPickingStoresTheTable) {
  for (const double scale : {1.0, 1.25, 1.5, 2.0}) {
    SCOPED_TRACE(scale);
    useWindow(1200, 900, scale);
    openPrintManual(app);
    settle();
    // What the field shows for each table value is each choice's own text.
    const std::pair<const char*, double> table[] = {{"Fit width", 0}, {"50%", 1.89}, {"75%", 2.83}, {"100%", 3.78}};
    std::vector<std::vector<std::tuple<float, float, float, float>>> looks;
    for (const auto& [name, factor] : table) {
      helpOf(app).manualZoom = factor * scale;
      draw();
      ASSERT_FALSE(zoomGlyphs.empty()) << name;
      looks.push_back(zoomGlyphs);
    }
    for (size_t i = 1; i < looks.size(); ++i) ASSERT_NE(looks[i], looks[i - 1]);
    const struct {
      double factor;  // manualZoom over the scale
      size_t shown;   // index into the table
    } cases[] = {{-1, 0}, {1.0, 1}, {2.49, 1}, {2.5, 2}, {3.29, 2}, {3.3, 3}, {6, 3}};
    for (const auto& c : cases) {
      helpOf(app).manualZoom = c.factor * scale;
      draw();
      EXPECT_EQ(zoomGlyphs, looks[c.shown]) << c.factor << " should show " << table[c.shown].first;
    }
    // Picking a choice stores its table value, also the one shown for a zoom between the values
    // (as after the interface scale changed under it).
    const struct {
      double before;
      const char* entry;
      double after;
    } picks[] = {{0, "100%", 3.78}, {3.78, "Fit width", 0}, {3.0, "75%", 2.83}, {2.2, "50%", 1.89}};
    for (const auto& p : picks) {
      helpOf(app).manualZoom = p.before * scale;
      draw();
      pick("Zoom", p.entry);
      EXPECT_DOUBLE_EQ(helpOf(app).manualZoom, p.after * scale) << p.entry << " from " << p.before;
    }
    helpOf(app).manualWindow->open = false;
    helpOf(app).manualZoom = 0;
  }
}

TEST_F(PrintManualWindowFrames, PagesFitTheWidthOrTakeTheZoomOneUnderTheOther) {
  openPrintManual(app);
  settle();
  ASSERT_TRUE(has("3 pages"));
  const double s = ui->scale, gap = 16 * s, bar = ui->theme.scrollbarWidth * s;
  // Wide: the preview starts 12 pixels right of the 200-pixel column and ends at the window's
  // content edge, where the Close button ends.
  const double left = at("Paper").x + 200 * s + 12 * s;
  const double right = atLast("Close").x + atLast("Close").w;
  const Rect first = atLast("Page 1"), second = atLast("Page 2");
  EXPECT_NEAR(first.x, left + gap, 0.01);
  EXPECT_NEAR(first.w, right - left - bar - 2 * gap, 0.01);
  EXPECT_NEAR(first.h, first.w * 297 / 210, 0.01);
  EXPECT_NEAR(second.y, first.y + first.h + gap, 0.01);
  EXPECT_NEAR(second.x, first.x, 0.01);

  pick("Zoom", "50%");
  const Rect zoomed = atLast("Page 1");
  EXPECT_NEAR(zoomed.w, 210 * 1.89, 0.01);
  EXPECT_NEAR(zoomed.h, 297 * 1.89, 0.01);
  // Centred in the width left of the scroll bar.
  EXPECT_NEAR(zoomed.x - left, right - bar - (zoomed.x + zoomed.w), 0.01);
  EXPECT_NEAR(zoomed.y, first.y, 0.01);
}

TEST_F(PrintManualWindowFrames, APaperChangePostsOnePreviewAndSavesThePaper) {
  openPrintManual(app);
  settle();
  ASSERT_EQ(gate.jobs().size(), 1u);
  EXPECT_DOUBLE_EQ(gate.jobs()[0].paper[0], 210.0);
  const int32_t firstNumber = gate.jobs()[0].number;

  pick("Paper", "Letter");
  EXPECT_EQ(app.settings.sheetPaper, 1);
  EXPECT_EQ(savedPaper(), 1);
  settle();
  const std::vector<ManualRequest> jobs = gate.jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].number, firstNumber + 1);
  EXPECT_DOUBLE_EQ(jobs[1].paper[0], 215.9);
  EXPECT_DOUBLE_EQ(jobs[1].paper[1], 279.4);
  EXPECT_TRUE(jobs[1].outputPath.empty());
  EXPECT_TRUE(has("4 pages"));

  // Picking the paper shown changes nothing and posts nothing.
  pick("Paper", "Letter");
  settle();
  EXPECT_EQ(gate.jobs().size(), 2u);
  pick("Paper", "A4");
  EXPECT_EQ(savedPaper(), 0);
  settle();
  EXPECT_EQ(gate.jobs().size(), 3u);
  EXPECT_TRUE(has("3 pages"));
}

TEST_F(PrintManualWindowFrames, QuickPaperChangesLeaveOnePreviewWaitingAndShowTheLast) {
  gate.holdJobs();
  openPrintManual(app);
  gate.waitInside();  // the opening preview runs and is held
  draw();
  draw();
  pick("Paper", "Letter");
  pick("Paper", "A4");
  pick("Paper", "Letter");
  EXPECT_TRUE(manualBusy());
  gate.release();
  settle();
  // The held preview, then only the newest of the three posted behind it.
  const std::vector<ManualRequest> jobs = gate.jobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].number, manualRequestCount());
  EXPECT_DOUBLE_EQ(jobs[1].paper[0], 215.9);
  EXPECT_FALSE(helpOf(app).manualBuildPending);
  ASSERT_TRUE(helpOf(app).manualPages);
  EXPECT_EQ(helpOf(app).manualPages->pages.size(), 4u);  // the held A4 preview was dropped
  EXPECT_TRUE(has("4 pages"));
  EXPECT_EQ(savedPaper(), 1);
}

TEST_F(PrintManualWindowFrames, TheProgressViewCountsChaptersWhileTheManualIsLaidOut) {
  gate.holdJobs();
  openPrintManual(app);
  gate.waitInside();
  const struct {
    ManualProgress progress;
    std::string text;
  } cases[] = {
      {{ManualKind::mkManual, 2, 23}, "Laying out the manual: chapter 3 of 23"},
      {{ManualKind::mkManual, 0, 23}, "Laying out the manual: chapter 1 of 23"},
      {{ManualKind::mkManual, 23, 23}, "Laying out the manual: chapter 23 of 23"},
      {{ManualKind::mkManual, 0, 0}, "Laying out the manual..."},
      {{ManualKind::mkHelpBook, 2, 23}, "Laying out the manual..."},  // a load of the help is no layout
  };
  for (const auto& c : cases) {
    manualBuilderHooks().progress = [&c] { return c.progress; };
    draw();
    EXPECT_TRUE(has(c.text)) << c.text;
    EXPECT_FALSE(has("Page 1"));
  }
  // The block stands in the middle of the preview area, 40% down.
  const Rect text = atLast("Laying out the manual...");
  const double left = at("Paper").x + 212, right = atLast("Close").x + atLast("Close").w;
  EXPECT_NEAR(text.x, left + (right - left - 360) / 2, 1.0);
}

TEST_F(PrintManualWindowFrames, AWideWindowHasAColumnAndAFooterTextANarrowOneStacks) {
  const std::string footerText = "Print the manual, or save it as a PDF to read it anywhere.";
  for (const double scale : {1.0, 1.5}) {
    SCOPED_TRACE(scale);
    useWindow(int32_t(1200 * scale), int32_t(900 * scale), scale);
    openPrintManual(app);
    settle();
    const double s = scale;
    EXPECT_TRUE(has(footerText));
    EXPECT_NEAR(atLast("Paper").x + atLast("Paper").w, at("Paper").x + 200 * s, 0.01);
    EXPECT_NEAR(atLast("Paper").x, at("Paper").x + 60 * s + ui->theme.spacing * s, 0.01);
    EXPECT_NEAR(atLast("Print...").w, 100 * s, 0.01);
    EXPECT_NEAR(atLast("Close").w, 90 * s, 0.01);
    EXPECT_LT(atLast(footerText).x, atLast("Print...").x);
    EXPECT_GT(atLast("Page 1").x, at("Paper").x + 200 * s) << "the preview beside the column";
    EXPECT_LT(atLast("Page 1").y, at("Paper").y);
    helpOf(app).manualWindow->open = false;

    // Narrow: the controls over the whole width, the preview under them, three equal buttons.
    useWindow(int32_t(480 * scale), int32_t(800 * scale), scale);
    openPrintManual(app);
    settle();
    EXPECT_FALSE(has(footerText));
    const Rect print = atLast("Print..."), save = atLast("Save PDF..."), close = atLast("Close");
    EXPECT_NEAR(print.w, save.w, 0.01);
    EXPECT_NEAR(save.w, close.w, 0.01);
    EXPECT_NEAR(print.x, at("Paper").x, 0.01);
    EXPECT_NEAR(atLast("Paper").x + atLast("Paper").w, close.x + close.w, 0.01);
    EXPECT_GT(atLast("Page 1").y, atLast("Zoom").y + atLast("Zoom").h);
    helpOf(app).manualWindow->open = false;
  }
}

}  // namespace
}  // namespace mirsel
