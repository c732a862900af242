// The shell's doors for files: the command line, drops and second launches queue their files, the
// frame serves the queue, and a chosen file is imported by kind.
#include <gtest/gtest.h>

#include <string>

#include "actions/actionsstate.h"
#include "app/jobfit.h"
#include "app/mainloop.h"
#include "app/shell.h"
#include "document/document.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "geometry/path.h"
#include "document/undo.h"
#include "panels/openfiles.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel {
namespace {

TEST(OpenFileHooks, TheShellsFileDoorsReachTheJobSideImport) {
  testsupport::ScratchDir scratch("openfilehooks");
  AppContext app;
  app.document = makeDocument();

  shellOf(app).welcomeShown = true;
  openFiles(app, std::vector<std::string>{"/home/u/a.txt"});
  EXPECT_TRUE(shellOf(app).welcomeShown) << "nothing was opened";
  EXPECT_EQ(app.status.message, "Can't import a.txt: not a file type Mirsel imports");

  const std::string svg = scratch.str("logo.svg");
  testsupport::writeFile(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\" height=\"5\"/></svg>");
  actionsOf(app).projectLoading = true;
  shellOf(app).welcomeShown = true;
  openFiles(app, std::vector<std::string>{svg});
  EXPECT_FALSE(shellOf(app).welcomeShown) << "the job is shown";
  EXPECT_TRUE(app.document->objects.empty()) << "waits for the project being read";
  actionsOf(app).projectLoading = false;
  processPendingOpens(app);
  EXPECT_EQ(undoTopName(*app.document), "Import logo.svg");

  EXPECT_FALSE(importFileByKind(app, scratch.str("gone.dxf"), {}, false));
  EXPECT_EQ(app.status.message, "Import failed: gone.dxf not found");
}

Job jobOfSize(const DocumentData& doc, double w, double h) {
  Job job = doc.job;
  job.width = w;
  job.height = h;
  return job;
}

// A drawing that reaches past the stock makes the stock its box and a margin, and stands in its
// middle; one already on the stock, or none, leaves the job as it is.
TEST(OpenFileHooks, TheStockIsFittedToADrawingThatOverhangsIt) {
  const struct {
    const char* name;
    Bounds drawing;  // empty: no drawing
    bool fitted;
    double width, height;
  } cases[] = {
      {"on the stock", {10, 10, 90, 40}, false, 100, 50},
      {"wider", {-20, 5, 250.4, 30}, true, 291, 45},
      {"taller, off the origin", {300, 300, 340, 419.5}, true, 60, 140},
      {"no drawing", {}, false, 100, 50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = makeDocument();
    setJob(*doc, jobOfSize(*doc, 100, 50));
    if (!isEmpty(c.drawing))
      addPathObject(*doc,
                    rectPath(c.drawing.minX, c.drawing.minY, c.drawing.maxX - c.drawing.minX,
                             c.drawing.maxY - c.drawing.minY),
                    "Shape");
    EXPECT_EQ(fitStockToDrawing(*doc), c.fitted);
    EXPECT_EQ(doc->job.width, c.width);
    EXPECT_EQ(doc->job.height, c.height);
    if (isEmpty(c.drawing)) continue;
    const Bounds now = objectsBounds(doc->objects), stock = stockRect(doc->job);
    EXPECT_GE(now.minX, stock.minX);
    EXPECT_LE(now.maxX, stock.maxX);
    EXPECT_GE(now.minY, stock.minY);
    EXPECT_LE(now.maxY, stock.maxY);
    if (c.fitted) {
      EXPECT_NEAR(now.minX - stock.minX, stock.maxX - now.maxX, 1e-9);
      EXPECT_NEAR(now.minY - stock.minY, stock.maxY - now.maxY, 1e-9);
      EXPECT_GE(now.minX - stock.minX, kFittedStockMargin);
    }
  }
}

// With no job open, a drawing opened from outside (the command line, a drop, a second launch)
// becomes the job that is shown, fitted to it; with a job open it joins that job as it is. A file
// that does not open is named in a message box, not only on the status line.
TEST(OpenFileHooks, AFileOpenedWithNoJobOpenBecomesTheJobItFits) {
  testsupport::ScratchDir scratch("openfilehooks-fit");
  const std::string svg = scratch.str("star.svg");
  testsupport::writeFile(svg,
                         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"300mm\" height=\"120mm\" "
                         "viewBox=\"0 0 300 120\"><rect width=\"300\" height=\"120\"/></svg>");
  for (bool noJobOpen : {true, false}) {
    SCOPED_TRACE(noJobOpen ? "from the welcome page" : "into the open job");
    AppContext app;
    app.document = makeDocument();
    setJob(*app.document, jobOfSize(*app.document, 100, 50));
    shellOf(app).welcomeShown = noJobOpen;
    openFiles(app, std::vector<std::string>{svg});
    EXPECT_FALSE(shellOf(app).welcomeShown);
    ASSERT_EQ(app.document->objects.size(), 1u);
    EXPECT_EQ(app.document->job.width, noJobOpen ? 320 : 100);
    EXPECT_EQ(app.document->job.height, noJobOpen ? 140 : 50);
    EXPECT_FALSE(app.messageDialog.open);
  }

  AppContext app;
  app.document = makeDocument();
  shellOf(app).welcomeShown = true;
  const std::string broken = scratch.str("broken.svg");
  testsupport::writeFile(broken, "<svg");
  for (const std::string& path : {broken, scratch.str("gone.dxf"), scratch.str("notes.txt")}) {
    SCOPED_TRACE(path);
    app.messageDialog.open = false;
    openFiles(app, std::vector<std::string>{path});
    EXPECT_TRUE(app.messageDialog.open);
    EXPECT_NE(app.messageText.find(path.substr(path.rfind('/') + 1)), std::string::npos) << app.messageText;
    EXPECT_TRUE(shellOf(app).welcomeShown);
  }
}

}  // namespace
}  // namespace mirsel
