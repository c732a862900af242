/*
 * Checks what a new document holds and the functions around it: layers, ids, lengths as text, the
 * placing and flipping of the stock, and resolution. Each test builds its own document or job, so
 * changes do not carry over to another. Lengths are held in millimetres whatever the job's units,
 * and are converted when shown or entered. Layers and objects draw their ids from one counter,
 * nextId, and the first layer has already used 1.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include <limits>

#include "base/errors.h"
#include "geometry/vec.h"

namespace mirsel {
namespace {

TEST(Document, NewDocumentDefaults) {
  Document doc = makeDocument();
  const DocumentData& d = *doc;
  EXPECT_EQ(d.job.name, "Untitled");
  EXPECT_EQ(d.job.units, Units::mm);
  EXPECT_EQ(d.job.width, 300);
  EXPECT_EQ(d.job.height, 200);
  EXPECT_EQ(d.job.thickness, 18);
  EXPECT_EQ(d.job.origin, Origin::bottomLeft);
  EXPECT_EQ(d.job.zZero, ZZero::materialSurface);
  EXPECT_EQ(d.job.resolution, Resolution::standard);
  EXPECT_FALSE(d.job.doubleSided);
  EXPECT_EQ(d.defaultStock.width, 300);
  EXPECT_EQ(d.defaultStock.height, 200);
  EXPECT_EQ(d.defaultStock.thickness, 18);
  ASSERT_EQ(d.sheets.size(), 1u);
  EXPECT_EQ(d.sheets[0], "Sheet 1");
  EXPECT_EQ(d.activeSheet, 0);
  EXPECT_TRUE(d.sheetStock.empty());
  ASSERT_EQ(d.layers.size(), 1u);
  EXPECT_EQ(d.layers[0]->id, 1);
  EXPECT_EQ(d.layers[0]->name, "Layer 1");
  EXPECT_TRUE(d.layers[0]->visible);
  EXPECT_FALSE(d.layers[0]->locked);
  EXPECT_EQ(d.layers[0]->color, (std::array<float, 3>{0.1f, 0.1f, 0.1f}));
  EXPECT_EQ(d.activeLayer, 1);
  EXPECT_EQ(d.nextId, 2);
  EXPECT_EQ(d.nextPart, 1);
  EXPECT_EQ(d.modelTabs.width, 8);
  EXPECT_EQ(d.modelTabs.inward, 2);
  EXPECT_EQ(d.modelTabs.length, 20);
  EXPECT_EQ(d.modelTabs.thickness, 3);
  EXPECT_TRUE(d.modelTabs.items.empty());
  EXPECT_EQ(d.undoLimit, 100);
  EXPECT_FALSE(d.modified);
  EXPECT_TRUE(d.objects.empty() && d.toolpaths.empty() && d.quotes.empty() && d.guides.empty());
  EXPECT_EQ(d.activeSide, 0);
  EXPECT_TRUE(d.path.empty());
}

TEST(Document, LayerPaletteWraps) {
  Document doc = makeDocument();
  const std::array<float, 3> palette[8] = {{0.1f, 0.1f, 0.1f}, {0.85f, 0.1f, 0.1f}, {0.1f, 0.5f, 0.9f},
                                           {0.1f, 0.6f, 0.2f}, {0.9f, 0.5f, 0.1f},  {0.6f, 0.2f, 0.8f},
                                           {0.0f, 0.6f, 0.6f}, {0.8f, 0.1f, 0.5f}};
  // The new document's own layer sits at index 0, so the layer added in round i has index i, id i
  // + 1 and colour i % 8. Round 8 wraps to palette[0] and round 9 to palette[1].
  for (int i = 1; i <= 9; ++i) {
    Layer l = addLayer(*doc, "L" + std::to_string(i));
    EXPECT_EQ(l->id, i + 1);
    EXPECT_EQ(l->color, palette[i % 8]) << i;
    EXPECT_TRUE(l->visible);
  }
  // The ninth layer (index 8) takes the first colour again.
  EXPECT_EQ(doc->layers[8]->color, palette[0]);
  // Adding layers neither switches the active one nor marks the document as modified; that is left
  // to the caller.
  EXPECT_EQ(doc->activeLayer, 1);
  EXPECT_FALSE(doc->modified);
}

TEST(Document, LayerById) {
  Document doc = makeDocument();
  Layer second = addLayer(*doc, "Cuts");
  EXPECT_EQ(layerById(*doc, second->id), second);
  // An unknown id falls back to the first layer, so a null result means that the document has no
  // layers at all.
  EXPECT_EQ(layerById(*doc, 77), doc->layers[0]);
  doc->layers.clear();
  EXPECT_EQ(layerById(*doc, 1), nullptr);
}

TEST(Document, FormatJobLength) {
  // The value is converted, rounded to the given decimals, and stripped of trailing zeros after
  // the point, though not of those in 100. 12.5 mm is 12.5 / 25.4 = 0.4921 in, shown as 0.492. A
  // negative value that rounds to zero loses its sign, and -1 decimals stands for six.
  struct Case {
    Units units;
    double mm;
    int32_t decimals;
    const char* text;
  } cases[] = {
      {Units::inches, 25.4, 3, "1 in"},
      {Units::mm, -0.0001, 2, "0 mm"},
      {Units::mm, 0.5, 1, "0.5 mm"},
      {Units::mm, 12.5, 3, "12.5 mm"},
      {Units::inches, 12.5, 3, "0.492 in"},
      {Units::mm, 3, 3, "3 mm"},
      {Units::mm, 100, 0, "100 mm"},
      {Units::mm, -0.4, 0, "0 mm"},
      {Units::mm, -1.26, 1, "-1.3 mm"},
      {Units::mm, 1.23456789, -1, "1.234568 mm"},
      {Units::mm, 1e20, 2, "100000000000000000000 mm"},
  };
  for (const auto& c : cases) {
    Job j = initJob();
    j.units = c.units;
    EXPECT_EQ(formatJobLength(j, c.mm, c.decimals), c.text) << c.mm;
  }
  // The decimals may run from -1 to 32; the values just outside are refused.
  EXPECT_THROW(formatJobLength(initJob(), 1, 33), ValueError);
  EXPECT_THROW(formatJobLength(initJob(), 1, -2), ValueError);
  // The largest double has 309 digits before the point, and with 32 decimals it makes the longest
  // text that the function has to hold.
  EXPECT_NO_THROW(formatJobLength(initJob(), 1.7976931348623157e308, 32));
}

TEST(Document, UnitConversion) {
  Job j = initJob();
  EXPECT_EQ(toJobUnits(j, 25.4), 25.4);
  EXPECT_EQ(unitName(j), "mm");
  j.units = Units::inches;
  EXPECT_DOUBLE_EQ(toJobUnits(j, 25.4), 1);
  EXPECT_DOUBLE_EQ(fromJobUnits(j, 2), 50.8);
  EXPECT_EQ(unitName(j), "in");
}

TEST(Document, StockRectForEveryOrigin) {
  struct Case {
    Origin origin;
    Vec2 offset;
    Bounds rect;
  } cases[] = {
      {Origin::bottomLeft, {0, 0}, {0, 0, 300, 200}},       {Origin::bottomRight, {300, 0}, {-300, 0, 0, 200}},
      {Origin::topRight, {300, 200}, {-300, -200, 0, 0}},   {Origin::topLeft, {0, 200}, {0, -200, 300, 0}},
      {Origin::center, {150, 100}, {-150, -100, 150, 100}},
  };
  for (const auto& c : cases) {
    Job j = initJob();
    j.origin = c.origin;
    Vec2 o = originOffset(j);
    EXPECT_EQ(o.x, c.offset.x);
    EXPECT_EQ(o.y, c.offset.y);
    // The rectangle is the stock from 0, 0 to 300, 200 less the origin's offset. For the centre,
    // 150 and 100 are taken off, giving -150, -100 to 150, 100.
    Bounds b = stockRect(j);
    EXPECT_EQ(b.minX, c.rect.minX) << int(c.origin);
    EXPECT_EQ(b.minY, c.rect.minY) << int(c.origin);
    EXPECT_EQ(b.maxX, c.rect.maxX) << int(c.origin);
    EXPECT_EQ(b.maxY, c.rect.maxY) << int(c.origin);
  }
}

TEST(Document, StockFacesAndFlip) {
  Job j = initJob();
  EXPECT_EQ(jobStockTopZ(j), 0);
  EXPECT_EQ(jobStockBottomZ(j), -18);
  j.zZero = ZZero::machineBed;
  EXPECT_EQ(jobStockTopZ(j), 18);
  EXPECT_EQ(jobStockBottomZ(j), 0);

  // The flip mirrors across the middle of the stock, so a coordinate v becomes min + max - v: y by
  // default, x when flipHorizontal is set. With the origin at the bottom left, y 20 becomes 0 +
  // 200 - 20 = 180. At the top right x runs from -300 to 0, so -10 becomes -300 + 0 + 10 = -290.
  struct Case {
    Origin origin;
    bool horizontal;
    Vec2 in, out;
  } cases[] = {
      {Origin::bottomLeft, false, {10, 20}, {10, 180}},
      {Origin::bottomLeft, true, {10, 20}, {290, 20}},
      {Origin::center, false, {10, 20}, {10, -20}},
      {Origin::topRight, true, {-10, -20}, {-290, -20}},
  };
  for (const auto& c : cases) {
    Document doc = makeDocument();
    doc->job.origin = c.origin;
    doc->job.flipHorizontal = c.horizontal;
    Affine2 m = flipTransform(*doc);
    Vec2 p = applyAffine(m, c.in);
    EXPECT_DOUBLE_EQ(p.x, c.out.x);
    EXPECT_DOUBLE_EQ(p.y, c.out.y);
    Vec2 back = applyAffine(m, p);  // its own inverse
    EXPECT_DOUBLE_EQ(back.x, c.in.x);
    EXPECT_DOUBLE_EQ(back.y, c.in.y);
  }
}

TEST(Document, Ids) {
  Document doc = makeDocument();
  // An id of 0 marks an object that has none yet; assignIds fills in just those.
  auto leaf = [](int32_t id) {
    auto o = std::make_shared<DocObjectData>();
    o->id = id;
    return o;
  };
  DocObject root = leaf(0);
  DocObject inner = leaf(0);
  inner->children = {leaf(0), leaf(50)};
  root->children = {inner, leaf(0)};
  assignIds(*doc, *root);
  // Depth first, a parent before its children; a given id is kept.
  EXPECT_EQ(root->id, 2);
  EXPECT_EQ(inner->id, 3);
  EXPECT_EQ(inner->children[0]->id, 4);
  EXPECT_EQ(inner->children[1]->id, 50);
  EXPECT_EQ(root->children[1]->id, 5);
  // Four objects took 2 to 5, so the counter stands at 6; the kept id 50 does not move it.
  EXPECT_EQ(doc->nextId, 6);
  clearIds(*root);
  // Clearing also drops the id that was given by hand, at every depth.
  EXPECT_EQ(inner->children[1]->id, 0);
  EXPECT_EQ(root->children[1]->id, 0);

  // The counter must not wrap: newId throws before changing it, and addLayer must get its id
  // before it appends, or a failed call would leave a layer behind.
  doc->nextId = std::numeric_limits<int32_t>::max();
  EXPECT_THROW(newId(*doc), OverflowError);
  EXPECT_EQ(doc->nextId, std::numeric_limits<int32_t>::max());
  EXPECT_THROW(addLayer(*doc, "x"), OverflowError);
  EXPECT_EQ(doc->layers.size(), 1u);
}

TEST(Document, Resolution) {
  EXPECT_EQ(resolutionChoices(),
            (std::vector<std::string>{"Low (600)", "Standard (1000)", "High (1600)", "Very high (2400)"}));
  // The cell counts have to agree with the numbers in the labels above, which are written out
  // separately.
  EXPECT_EQ(resolutionCells(Resolution::veryHigh), 2400);
  Job j = initJob();
  EXPECT_EQ(jobResolutionCells(j), 1000);
}

}  // namespace
}  // namespace mirsel
