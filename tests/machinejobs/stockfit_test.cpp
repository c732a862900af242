// The stock worked out for a G-code file: set from its header in an empty project without an undo
// step, only warned about in a project with content, the top of the cuts from sideways feeds, and
// the note on where the stock came from, which lapses once the stock is edited.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "document/sheets.h"
#include "fileworker_support.h"
#include "machinejobs/fileworker.h"
#include "machinejobs/machinestate.h"
#include "machinejobs/stockfit.h"
#include "support/machinejobs/machinejobs_support.h"

namespace mirsel {
namespace {

class StockFitTest : public ::testing::Test {
 protected:
  void SetUp() override { machinejobstest::setUpRouterApp(app, dir); }
  std::string loadFile(const std::string& name, const std::string& text) {
    const std::string path = dir.str(name);
    testsupport::writeFile(path, text);
    EXPECT_TRUE(loadGcodeFile(app, path, true));
    EXPECT_TRUE(machinejobstest::takeFileResultsWhileBusy(app));
    return app.status.message;
  }
  testsupport::ScratchDir dir{"machinejobs-stockfit"};
  AppContext app;
};

const char* const kStockFitProgram =
    "(Stock: X=600 Y=400 Z=18)\nG21\nG0 X10 Y10 Z5\nG1 Z-3 F300\nG1 X590 Y390\nG0 Z5\n";

TEST_F(StockFitTest, AnEmptyProjectTakesTheHeadersStock) {
  const std::string message = loadFile("s.nc", kStockFitProgram);
  EXPECT_EQ(message,
            "Loaded s.nc: 5 lines. Stock from the program's header: 600 mm x 400 mm x 18 mm, XY datum "
            "bottom left, Z zero on the material surface (check it in Stock setup)");
  const DocumentData& doc = *app.document;
  EXPECT_EQ(doc.job.width, 600);
  EXPECT_EQ(doc.job.height, 400);
  EXPECT_EQ(doc.job.thickness, 18);
  EXPECT_TRUE(doc.undoStack.empty()) << "no undo step";
  EXPECT_FALSE(doc.modified);
  EXPECT_EQ(stockNote(app), "from the program's header");
  setStockThickness(*app.document, 19);
  EXPECT_EQ(stockNote(app), "") << "an edited stock drops the note";

  // No sideways feed (rapids and a plunge): no top of the cuts, the header alone sizes the stock.
  app.document = std::make_shared<DocumentData>();
  EXPECT_EQ(loadFile("r.nc", "(Stock: X=300 Y=200 Z=12)\nG0 X10 Y10\nG1 Z-2 F100\nG0 X100 Y100 Z2\n"),
            "Loaded r.nc: 3 lines. Stock from the program's header: 300 mm x 200 mm x 12 mm, XY datum center, "
            "Z zero on the material surface (check it in Stock setup)");
  EXPECT_EQ(topOfProgramCuts(*machineJobsOf(app).job), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(app.document->job.thickness, 12);
}

TEST_F(StockFitTest, AProjectWithContentIsOnlyWarned) {
  setStockSetup(*app.document, 600, 400, 18, Origin::bottomLeft, ZZero::materialSurface);
  app.document->objects.push_back(std::make_shared<DocObjectData>());
  ASSERT_TRUE(documentHasContent(app));
  const std::string key = jobSetupKey(app);
  EXPECT_EQ(loadFile("s.nc", kStockFitProgram), "Loaded s.nc: 5 lines") << "cuts within the stock: nothing added";
  // Cuts 0.6 mm past the right edge of the stock.
  EXPECT_EQ(loadFile("w.nc", "G21\nG0 X10 Y10 Z5\nG1 Z-3 F300\nG1 X600.6\nG0 Z5\n"),
            "Loaded w.nc: 5 lines. Its cuts run past the job's stock: Fit stock to program sizes it for them");
  EXPECT_EQ(jobSetupKey(app), key) << "the stock stays";
  EXPECT_EQ(app.document->job.width, 600);
}

TEST_F(StockFitTest, TheTopOfTheCutsComesFromSidewaysFeeds) {
  JobProgram program;
  Toolpath tp = newToolpath("a", "Profile", newTool("m", ToolKind::endMill, 3));
  tp->homeX = 5;
  tp->homeY = 5;
  feedMove(*tp, 5, 5, 30, 100);   // straight down from home: not sideways
  rapidMove(*tp, 50, 50, 25);  // a rapid
  feedMove(*tp, 60, 50, -2, 100); // sideways, the top
  feedMove(*tp, 60, 50, 12, 100); // up: not sideways
  feedMove(*tp, 61, 50, -4, 100);
  program.toolpaths.push_back(tp);
  EXPECT_EQ(topOfProgramCuts(program), -2);
}

}  // namespace
}  // namespace mirsel
