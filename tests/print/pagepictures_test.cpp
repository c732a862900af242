// A setup-sheet-like document (header, heading, field grid, icons and a toolpath table over two
// pages) drawn by poppler and compared with the pictures it gave when it was looked at.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "print/toolpathtable.h"
#include "printtest.h"

namespace mirsel {
namespace {

// Builds a made-up job sheet and holds its two printed pages against stored pictures. The builder
// fills one page flow in reading order (page start, heading, field grid, second heading, toolpath
// table), and the table's thirty rows push it onto a second page. The test writes that document
// once, has pdftoppm draw each page at 50 dpi, and passes the drawing with its reference to a
// Python script that answers with difference figures. Everything drawn is fixed, so a change in
// the pictures comes from the layout or from poppler.
PdfDocPtr kitDocument() {
  AppContextRef app = printtest::emptyApp();
  app->settings.companyName = "Oakleaf Joinery";
  app->settings.companyAddress = "12 Mill Lane; Leeds LS1 4AB";
  app->settings.companyEmail = "shop@oakleaf.example";
  PageFlow flow = printtest::a4Flow();
  flow.sheetLabel = "Sheet 1, top";
  startPage(*app, flow);
  drawHeading(*app, flow, "Job");
  drawFieldGrid(*app, flow,
                {{"Material", "Birch plywood"}, {"Size", "600 x 300 x 18 mm"}, {"Origin", "Bottom Left"},
                 {"Z zero", "Material Surface"}, {"Notes", "Clamp at the corners; the grain runs along X"}},
                2);
  drawHeading(*app, flow, "Toolpaths");
  const char* ops[] = {"Pocket", "Profile", "V-Carve", "Drill", "Engrave"};
  std::vector<Toolpath> list;
  for (int i = 0; i < 30; ++i) {
    Tool tool = std::make_shared<ToolData>();
    tool->name = "End Mill 6mm";
    tool->toolNumber = 1 + i % 3;
    tool->feedRate = 1500;
    tool->plungeRate = 500;
    tool->spindleSpeed = 18000;
    Toolpath tp = newToolpath("Part " + std::to_string(i + 1), ops[i % 5], tool);
    tp->id = 500 + i;
    tp->color = {float(0.1 + 0.03 * i), 0.4f, float(0.9 - 0.02 * i)};
    // Off for i = 2, 8, 14, 20 and 26, so the table shows both enabled and disabled rows.
    tp->enabled = i % 6 != 2;
    tp->moves = {Move{MoveKind::rapid, 0, 0, 5}, Move{MoveKind::feed, 0, 0, -2.0 - i}, Move{MoveKind::feed, 50.0 + i, 0, -2.0 - i}};
    list.push_back(tp);
  }
  drawToolpathTable(*app, flow, list);
  return flow.doc;
}

TEST(PrintPagePictures, DrawnByPopplerAsWhenLookedAt) {
  PdfDocPtr doc = kitDocument();
  ASSERT_EQ(doc->pages.size(), 2u);
  const std::string pdf = printtest::renderChecked(*doc, "kit");
  const std::string oracle = std::string(MIRSEL_TEST_DATA) + "/../../pdf/data/pdf_oracle.py";
  for (int page = 1; page <= 2; ++page) {
    const std::string prefix = testsupport::scratchPath("kitpage" + std::to_string(page));
    std::string out;
    // With -singlefile pdftoppm adds no page number, so the output is exactly the prefix plus
    // ".png".
    ASSERT_EQ(testsupport::runTool({"pdftoppm", "-png", "-r", "50", "-singlefile", "-f", std::to_string(page), "-l",
                                    std::to_string(page), pdf, prefix},
                                   out),
              0)
        << out;
    const std::string reference = testsupport::dataPath("kit-page" + std::to_string(page) + ".png");
    // With the variable set the reference is overwritten before the comparison, so that run
    // compares the page with itself.
    if (std::getenv("MIRSEL_REGENERATE_GOLDEN"))
      testsupport::writeFile(reference, testsupport::readFile(prefix + ".png"));
    const auto answers = testsupport::askOracle(oracle, "compare", prefix + ".png " + reference, "kitcmp");
    std::remove((prefix + ".png").c_str());
    ASSERT_EQ(answers.count("sameSize"), 1u);
    EXPECT_EQ(answers.at("sameSize"), 1) << page;
    EXPECT_LT(answers.at("meanDiff"), 0.5) << page;
    EXPECT_LT(answers.at("farPixels"), 20) << page;
  }
}

}  // namespace
}  // namespace mirsel
