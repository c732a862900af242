// Component pictures on the layout drawings, rendered on llvmpipe under the test Xvfb: made once for
// any number of drawings of the same component, made again when its shape changes, and placed over
// the component's rectangle in the written file, where poppler finds one picture per shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/gpu/gl_context.h"
#include "actions/actionsstate.h"
#include "document/sheets.h"
#include "pdf/pdfdoc.h"
#include "print/layoutdrawing.h"
#include "print/pageflow.h"
#include "print/printstate.h"
#include "printtest.h"
#include "relief/relief.h"
#include "views/renderer3d.h"

namespace mirsel {
namespace {

// A dome of 40 x 20 cells of 0.5 mm on a relief over the job's 300 x 200 stock.
ComponentPtr domeComponent() {
  auto c = std::make_shared<Component>();
  c->id = 7;
  c->name = "Dome";
  c->sheet = 1;
  c->visible = true;
  c->field = newHeightGrid(40, 20, 0, 0, 0.5, 0);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      const double dx = (x - 19.5) / 20, dy = (y - 9.5) / 10;
      c->field->data[size_t(y) * 40 + size_t(x)] = float(std::max(0.0, 1 - dx * dx - dy * dy) * 4);
    }
  c->cellX = 100;
  c->cellY = 60;
  return c;
}

std::vector<PdfItem> picturesOn(const PdfDoc& doc) {
  std::vector<PdfItem> out;
  for (const PdfPage& page : doc.pages)
    for (const PdfItem& item : page.items)
      if (item.kind == PdfItemKind::image) out.push_back(item);
  return out;
}

class LayoutComponentPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureGlContext();
    app = printtest::emptyApp();
    app->renderer3d = newRenderer3D();
    Job job = app->document->job;
    job.width = 300;
    job.height = 200;
    setJob(*app->document, job);
    relief = newRelief(300, 200, 0, 0, 600);
    relief->cell = 0.5;
    relief->components.push_back(domeComponent());
    actionsOf(*app).activeRelief = relief;
  }
  // Two drawings of the sheet on one page of a new document.
  PdfDocPtr twoDrawings() {
    PageFlow flow = printtest::a4Flow();
    startPage(*app, flow);
    layoutBlock(*app, flow, 0, 0, {}, 100);
    layoutBlock(*app, flow, 0, 0, {}, 100);
    return flow.doc;
  }

  AppContextRef app;
  ReliefPtr relief;
};

TEST_F(LayoutComponentPictures, RenderedOncePerShapeAndPlacedOverTheComponent) {
  const PdfDocPtr first = twoDrawings();
  const std::vector<PdfItem> shown = picturesOn(*first);
  ASSERT_EQ(shown.size(), 2u);
  ASSERT_TRUE(shown[0].image);
  EXPECT_EQ(shown[0].image, shown[1].image);
  EXPECT_EQ(shown[0].image->width, 40);
  EXPECT_EQ(shown[0].image->height, 20);
  // A dome fills its middle and leaves its corners: the picture keeps both.
  const PdfImage& picture = *shown[0].image;
  ASSERT_EQ(picture.rgb.size(), size_t(40 * 20 * 3));
  const size_t middle = (10 * 40 + 20) * 3;
  EXPECT_GT(int(uint8_t(picture.rgb[middle])) + uint8_t(picture.rgb[middle + 1]) + uint8_t(picture.rgb[middle + 2]), 0);
  // The component's 20 x 10 mm, mapped at the drawing's scale: 182 mm across the 300 mm stock's
  // box of (210 - 28 - 10) mm, so the picture keeps the stock's proportion of 20 to 300.
  const double stockWidth = 210 - 28 - 10;
  const double scale = std::min(stockWidth / 300, (100 - 7.5 - 10) / 200.0);
  EXPECT_NEAR(shown[0].w, 20 * scale, 1e-9);
  EXPECT_NEAR(shown[0].h, 10 * scale, 1e-9);
  ASSERT_EQ(printOf(*app).componentImageCache.size(), 1u);

  // A later build reuses the picture; a changed shape makes another.
  const PdfDocPtr again = twoDrawings();
  EXPECT_EQ(picturesOn(*again)[0].image, shown[0].image);
  relief->components[0]->field->data[0] = 9;
  relief->components[0]->field->data[61] = 9;
  const PdfDocPtr changed = twoDrawings();
  const std::vector<PdfItem> redrawn = picturesOn(*changed);
  ASSERT_EQ(redrawn.size(), 2u);
  EXPECT_NE(redrawn[0].image, shown[0].image);
  EXPECT_EQ(redrawn[0].image, redrawn[1].image);
  EXPECT_EQ(printOf(*app).componentImageCache.size(), 1u);

  // In the file: one picture, shown twice, of the rendered size.
  const std::string path = printtest::renderChecked(*first, "componentpictures");
  std::string list;
  ASSERT_EQ(testsupport::runTool({"pdfimages", "-list", path}, list), 0) << list;
  // Rows: page num type width height color comp bpc enc interp object ID ...
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(list);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (row.size() > 10 && row[2] == "image") rows.push_back(row);
  }
  ASSERT_EQ(rows.size(), 2u) << list;
  for (const std::vector<std::string>& row : rows) {
    EXPECT_EQ(row[0], "1") << list;
    EXPECT_EQ(row[3], "40") << list;
    EXPECT_EQ(row[4], "20") << list;
    EXPECT_EQ(row[10], rows[0][10]) << list;  // the same object
  }
}

TEST_F(LayoutComponentPictures, AComponentWithoutAFieldHasNoPicture) {
  relief->components[0]->field = nullptr;
  EXPECT_FALSE(componentPdfImage(*app, *relief->components[0]));
  EXPECT_TRUE(printOf(*app).componentImageCache.empty());
}

}  // namespace
}  // namespace mirsel
