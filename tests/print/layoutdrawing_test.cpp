// The layout drawing: its fit into the box, the thinning of long toolpaths, runs of cutting moves,
// area operations, the caption and an empty sheet.
#include <gtest/gtest.h>

#include "document/sheets.h"
#include "geometry/path.h"
#include "print/layoutdrawing.h"
#include "printtest.h"

namespace mirsel {
namespace {

// Draws layouts into a fresh A4 flow and measures the items that land on its pages, without
// reading a file back except for one rendering check. The tests rely on the drawing order of
// frame, stock fill and stock outline, with the caption last, and find the stock by counting on
// from the page header's items. They cover the scale, the thinning of long toolpaths, what is
// drawn or left out, and how blocks move the flow.
AppContextRef stockOf(double w, double h, double t) {
  AppContextRef app = printtest::emptyApp();
  setStockSetup(*app->document, w, h, t, Origin::bottomLeft, ZZero::materialSurface);
  return app;
}

Toolpath toolpathOf(const char* opKind, std::vector<Move> moves) {
  Toolpath tp = newToolpath("T", opKind, nullptr);
  tp->moves = std::move(moves);
  return tp;
}

// Counts items of one kind whose dash state equals the flag, so the default counts undashed ones
// and leaves dashed ones out.
size_t countOf(const PdfPage& page, PdfItemKind kind, bool dashed = false) {
  size_t n = 0;
  for (const PdfItem& item : page.items) n += item.kind == kind && item.dashed == dashed;
  return n;
}

TEST(LayoutDrawing, StockOf600By300FitsA190By110BoxAtScale03) {
  AppContextRef app = stockOf(600, 300, 18);
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  // startPage has already put header items on the page; those after this index come from the
  // drawing.
  const size_t before = flow.doc->pages[0].items.size();
  drawLayout(*app, flow, 0, 0, {}, Rect{14, 50, 190, 110}, true, "");
  const std::vector<PdfItem> items(flow.doc->pages[0].items.begin() + long(before), flow.doc->pages[0].items.end());
  ASSERT_GE(items.size(), 3u);
  // Frame, stock fill, stock outline.
  EXPECT_EQ(items[0].kind, PdfItemKind::rect);
  EXPECT_DOUBLE_EQ(items[0].w, 190);
  const PdfItem& stock = items[1];
  EXPECT_TRUE(stock.fill);
  // The caption strip takes 7.5 mm of the height and a 5 mm margin runs round the rest, leaving
  // 180 x 92.5 mm. The scale is the smaller of 180 / 600 = 0.3 and 92.5 / 300 = 0.308, hence 180 x
  // 90 mm.
  EXPECT_NEAR(stock.w, 180, 1e-9);
  EXPECT_NEAR(stock.h, 90, 1e-9);
  EXPECT_NEAR(stock.x, 19, 1e-9);
  // Centred in the 102.5 mm above the caption strip: 50 + 6.25.
  EXPECT_NEAR(stock.y, 50 + (102.5 - 90) / 2, 1e-9);
  const PdfItem& caption = items.back();
  EXPECT_EQ(caption.text, "600 mm x 300 mm x 18 mm   datum: Bottom Left   Z zero: Material Surface");
  EXPECT_DOUBLE_EQ(caption.x, 16.5);
  EXPECT_DOUBLE_EQ(caption.y, 50 + 102.5 + 5);
  EXPECT_EQ(flow.y, kContentTop);  // drawLayout leaves the cursor alone
  printtest::renderChecked(*flow.doc, "layout");
}

TEST(LayoutDrawing, StrideKeepsTheLastCutAndRunsStartAtTheRapidsEnd) {
  struct Case {
    size_t moves;
    size_t stride;
  };
  // The expected values match whole division by 20000: 39999 gives 1, 40000 and 50000 give 2,
  // 100000 gives 5.
  for (const Case& c : {Case{39999, 1}, Case{40000, 2}, Case{50000, 2}, Case{100000, 5}})
    EXPECT_EQ(layoutStride(c.moves), c.stride) << c.moves;

  std::vector<Move> long50k;
  for (int i = 0; i < 50000; ++i) long50k.push_back(Move{MoveKind::feed, double(i), 0, -1});
  std::vector<std::vector<Vec2>> runs = cuttingRuns(*toolpathOf("Profile", long50k));
  ASSERT_EQ(runs.size(), 1u);
  // Stride 2 takes the ends 0, 2 and so on to 49998, which is 25000 points. The last end, 49999,
  // is skipped by the stride and has to be added, or the drawn cut would stop short.
  EXPECT_EQ(runs[0].size(), 1 + 25000 + 1u);  // home, every second end, and the last end
  EXPECT_EQ(runs[0].back().x, 49999);
  std::vector<Move> long39999(long50k.begin(), long50k.begin() + 39999);
  // With stride 1 the last end is already taken and must not be added twice.
  EXPECT_EQ(cuttingRuns(*toolpathOf("Profile", long39999))[0].size(), 1 + 39999u);

  Toolpath tp = toolpathOf("Profile", {Move{MoveKind::rapid, 10, 0, 5}, Move{MoveKind::feed, 20, 0, -1}, Move{MoveKind::feed, 20, 10, -1},
                                       Move{MoveKind::rapid, 30, 30, 5}, Move{MoveKind::rapid, 31, 30, 5}, Move{MoveKind::feed, 40, 30, -1}});
  // The first move is a rapid, so home must not appear in the runs. The first begins at that
  // rapid's end, the second at the end of the later of two rapids, (31, 30).
  tp->homeX = -5;
  runs = cuttingRuns(*tp);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::vector<Vec2>{{10, 0}, {20, 0}, {20, 10}}));
  EXPECT_EQ(runs[1], (std::vector<Vec2>{{31, 30}, {40, 30}}));
}

TEST(LayoutDrawing, AreaOperationsAsDashedBoxesAndHiddenToolpathsLeaveTheExtent) {
  AppContextRef app = stockOf(600, 300, 18);
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  const size_t header = flow.doc->pages[0].items.size();
  // An area operation is drawn as the four dashed sides of a box instead of its cutting path.
  Toolpath area = toolpathOf("3D Roughing", {Move{MoveKind::rapid, 10, 10, 5}, Move{MoveKind::feed, 10, 10, -1},
                                             Move{MoveKind::feed, 100, 50, -1}});
  Toolpath outside = toolpathOf("Profile", {Move{MoveKind::rapid, 0, 0, 5}, Move{MoveKind::feed, 0, 0, -1}, Move{MoveKind::feed, 1200, 0, -1}});
  drawLayout(*app, flow, 0, 0, {area, outside}, Rect{14, 50, 190, 110}, true, "My caption");
  const PdfPage& page = flow.doc->pages[0];
  EXPECT_EQ(countOf(page, PdfItemKind::line, true), 4u);
  // The cut outside widens the extent: the stock is drawn smaller.
  EXPECT_LT(page.items[header + 1].w, 180 - 1);
  EXPECT_EQ(page.items.back().text, "My caption");
  // Without toolpaths shown the same cut neither widens the extent nor is drawn.
  startPage(*app, flow);
  // Counted on the second page, whose header items are skipped the same way; the item after the
  // frame is the stock fill.
  const size_t second = flow.doc->pages[1].items.size();
  drawLayout(*app, flow, 0, 0, {area, outside}, Rect{14, 50, 190, 110}, false, "");
  EXPECT_NEAR(flow.doc->pages[1].items[second + 1].w, 180, 1e-9);
  EXPECT_EQ(countOf(flow.doc->pages[1], PdfItemKind::path), 0u);
  EXPECT_EQ(countOf(flow.doc->pages[1], PdfItemKind::line, true), 0u);
}

TEST(LayoutDrawing, VectorsOfTheSideOnVisibleLayersOnly) {
  AppContextRef app = stockOf(600, 300, 18);
  app->document->job.doubleSided = true;
  Layer hidden = addLayer(*app->document, "Hidden");
  hidden->visible = false;
  struct Obj {
    const char* name;
    ObjKind kind;
    int32_t layer, side, sheet;
    bool drawn;
  };
  // A layer of 0 stands for the document's first layer and is replaced below. The id 4711 belongs
  // to no layer, and such an object is still drawn.
  const Obj objs[] = {{"top", ObjKind::path, 0, 0, 0, true},          {"missing layer", ObjKind::path, 4711, 0, 0, true},
                      {"hidden layer", ObjKind::path, hidden->id, 0, 0, false}, {"bottom", ObjKind::path, 0, 1, 0, false},
                      {"other sheet", ObjKind::path, 0, 0, 1, false},  {"bitmap", ObjKind::bitmap, 0, 0, 0, false}};
  for (const Obj& o : objs) {
    DocObject obj = std::make_shared<DocObjectData>();
    obj->name = o.name;
    obj->kind = o.kind;
    obj->layer = o.layer == 0 ? app->document->layers.front()->id : o.layer;
    obj->side = o.side;
    obj->sheet = o.sheet;
    obj->path = pathFromPoints({{10, 10}, {50, 10}, {50, 40}}, true);
    app->document->objects.push_back(obj);
  }
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  drawLayout(*app, flow, 0, 0, {}, Rect{14, 50, 190, 110}, false, "");
  size_t vectors = 0;
  for (const PdfItem& item : flow.doc->pages[0].items)
    if (item.kind == PdfItemKind::path) {
      ++vectors;
      EXPECT_TRUE(item.closed);
      EXPECT_DOUBLE_EQ(item.lineWidth, 0.15);
    }
  // The first two objects; hidden layer, other side, other sheet and bitmap are left out.
  EXPECT_EQ(vectors, 2u);
}

TEST(LayoutDrawing, AZeroStockDrawsNothingWhileTheFlowMovesOn) {
  AppContextRef app = stockOf(0, 0, 0);
  PageFlow flow = printtest::a4Flow();
  startPage(*app, flow);
  const size_t header = flow.doc->pages[0].items.size();
  layoutBlock(*app, flow, 0, 0, {}, 100);
  EXPECT_EQ(flow.doc->pages[0].items.size(), header);
  // The flow advances by the block's 100 mm and a 4 mm gap although nothing was drawn.
  EXPECT_DOUBLE_EQ(flow.y, kContentTop + 104);
  // A block that does not fit starts a page first.
  layoutBlock(*app, flow, 0, 0, {}, 150);
  EXPECT_EQ(flow.page, 1);
  EXPECT_DOUBLE_EQ(flow.y, kContentTop + 154);
}

}  // namespace
}  // namespace mirsel
