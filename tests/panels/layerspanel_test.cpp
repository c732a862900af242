// The Layers sections in scripted frames: the row texts with the components of the current side at
// any depth, the new layer's name, hiding that deselects, the last layer kept, the colour choices
// in order, the selection button with only components selected, and deleting a layer that holds
// objects and components of both sides as one Undo.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "actions/selectionmove.h"
#include "actions/sideswitch.h"
#include "sidelists_fixture.h"
#include "ui/widgets.h"

namespace mirsel {
namespace {

class LayersPanelTest : public SideListsPanelTest {
 protected:
  LayersPanelTest() {
    second = addLayer(*app.document, "Second")->id;
    third = addLayer(*app.document, "Third")->id;
  }
  Layer layer(int32_t id) const { return layerById(*app.document, id); }
  // The eye button of a row: the second cell, left of the lock button and the list row.
  void clickEye(const std::string& rowText) {
    frame();
    const Rect row = rectOf(rowText);
    clickAt(row.x - 2 * (22 + spacing(*ui)) + 11, row.y + row.h / 2);
  }

  int32_t second = 0, third = 0;
};

TEST_F(LayersPanelTest, RowTextsCountVectorsAndTheCurrentSidesComponentsAtAnyDepth) {
  vectorOn(0, 1);
  vectorOn(1, 1, 200);  // every sheet's vectors count
  blockOn(*top, 0, 1);
  const ComponentPtr a = blockOn(*top, 0, second, 30), b = blockOn(*top, 0, 1, 50);
  groupOn(*top, a, b, third);  // a in the group on Third still counts for Second
  blockOn(*bottom, 0, third);  // the other side's does not count
  frame();
  for (const std::string text : {"Layer 1  (2 vectors, 2 models)", "Second  (1 model)", "Third  (1 model)"})
    EXPECT_TRUE(shown.count(text)) << text;
  app.document->objects.clear();
  vectorOn(0, 1);
  vectorOn(0, 1, 150);
  removeComponent(*top, allComponents(*top)[0]);
  frame();
  EXPECT_TRUE(shown.count("Layer 1  (2 vectors, 1 model)"));
  switchSide(app, 1);
  frame();
  EXPECT_TRUE(shown.count("Layer 1  (2 vectors)"));
  EXPECT_TRUE(shown.count("Second"));
  EXPECT_TRUE(shown.count("Third  (1 model)"));
}

TEST_F(LayersPanelTest, ObjectsAreCountedOnLayersWhateverTheirIdsAndNowhereWithoutOne) {
  struct Case {
    const char* what;
    int32_t thirdId;
  };
  for (const Case& c : {Case{"ids close together", third}, Case{"ids far apart", 2000000000}}) {
    SCOPED_TRACE(c.what);
    app.document->objects.clear();
    layer(third)->id = c.thirdId;
    vectorOn(0, c.thirdId);
    vectorOn(0, c.thirdId, 200);
    vectorOn(0, second);
    vectorOn(0, 77777);  // names no layer
    vectorOn(0, -3);
    const LayerCounts counts = countByLayer(*app.document, top.get());
    EXPECT_EQ(counts.vectors, (std::vector<int64_t>{0, 1, 2}));
    frame();
    EXPECT_TRUE(shown.count("Second  (1 vector)"));
    EXPECT_TRUE(shown.count("Third  (2 vectors)"));
    EXPECT_TRUE(shown.count("Layer 1"));
  }
}

TEST_F(LayersPanelTest, AddNamesTheLayerByItsNumberOrTheTypedNameAndMakesItCurrent) {
  frame();
  click("Add");
  ASSERT_EQ(app.document->layers.size(), 4u);
  EXPECT_EQ(app.document->layers[3]->name, "Layer 4");
  EXPECT_EQ(app.document->activeLayer, app.document->layers[3]->id);
  EXPECT_TRUE(app.document->undoStack.empty());
  panel().newLayerName = "Engraving";
  frame();
  click("Add");
  EXPECT_EQ(app.document->layers[4]->name, "Engraving");
  EXPECT_EQ(panel().newLayerName, "");
}

TEST_F(LayersPanelTest, HidingDeselectsAndShowingDoesNotReselect) {
  const DocObject on = vectorOn(0, second, 100, true), off = vectorOn(0, 1, 200, true);
  clickEye("Second  (1 vector)");
  EXPECT_FALSE(layer(second)->visible);
  EXPECT_FALSE(on->selected);
  EXPECT_TRUE(off->selected);
  EXPECT_EQ(app.document->selectionOrder, std::vector<int32_t>{off->id});
  clickEye("Second  (1 vector)");
  EXPECT_TRUE(layer(second)->visible);
  EXPECT_FALSE(on->selected);
  EXPECT_TRUE(app.document->undoStack.empty());
  // The lock button beside it.
  frame();
  const Rect row = rectOf("Second  (1 vector)");
  clickAt(row.x - (22 + spacing(*ui)) + 11, row.y + row.h / 2);
  EXPECT_TRUE(layer(second)->locked);
}

TEST_F(LayersPanelTest, DeletingTheFirstLayerMovesEverythingToTheSecondAndTheLastLayerStays) {
  const DocObject v = vectorOn(0, 1);
  frame();
  click("Layer 1  (1 vector)");
  click("Delete layer");
  EXPECT_EQ(app.document->layers.size(), 2u);
  EXPECT_EQ(v->layer, second);
  EXPECT_EQ(app.document->activeLayer, second);
  EXPECT_EQ(panel().layersPanelLayer, second);
  EXPECT_EQ(undoTopName(*app.document), "Delete layer");
  // Another layer goes to the first; the last one is never deleted.
  click("Delete layer");
  click("Delete layer");
  ASSERT_EQ(app.document->layers.size(), 1u);
  EXPECT_EQ(app.document->layers[0]->id, third);
  EXPECT_EQ(v->layer, third);
  EXPECT_EQ(app.document->undoStack.size(), 2u);
}

TEST_F(LayersPanelTest, DeletingALayerWithComponentsOfBothSidesIsOneUndo) {
  vectorOn(0, 1);
  vectorOn(1, 1, 200);
  vectorOn(0, second, 300);
  const ComponentPtr a = blockOn(*top, 0, 1), b = blockOn(*top, 0, second, 40);
  const ComponentPtr group = groupOn(*top, a, b, 1);
  const ComponentPtr under = blockOn(*bottom, 0, 1, 20);
  const Saved before = saved();
  panel().layersPanelLayer = 1;
  frame();
  click("Delete layer");
  // Components on the deleted layer, nested or on the other side, went with the objects.
  for (const ComponentPtr& c : {a, group, under}) EXPECT_EQ(c->layerId, second);
  EXPECT_EQ(actionsOf(app).modelUndo.size(), 1u);
  frame();
  EXPECT_TRUE(shown.count("Second  (3 vectors, 3 models)"));
  expectRoundTrip(before, true);
}

TEST_F(LayersPanelTest, MoveSelectionHereIsEnabledWithOnlyComponentsSelected) {
  const ComponentPtr c = blockOn(*top, 0, 1);
  panel().layersPanelLayer = third;
  app.sectionFilter = "layerprops";  // the Sheets section has a button of the same name
  frame();
  click("Move selection here");
  EXPECT_EQ(c->layerId, 1);
  actionsOf(app).selectedComponentIds = {c->id};
  actionsOf(app).activeComponentId = c->id;
  frame();
  click("Move selection here");
  EXPECT_EQ(c->layerId, third);
}

TEST_F(LayersPanelTest, TheColourPickerOffersTheSixteenChoicesInOrder) {
  panel().layersPanelLayer = second;
  frame();
  click("Colour swatch");
  ASSERT_NE(ui->popupId, 0u);
  const Rect popup = ui->popupRect;
  const std::vector<Color>& choices = layerColorChoices();
  ASSERT_EQ(choices.size(), 16u);
  const std::vector<std::array<float, 3>> want = {
      {0.1f, 0.1f, 0.1f},   {0.85f, 0.1f, 0.1f},  {0.1f, 0.5f, 0.9f},   {0.1f, 0.6f, 0.2f},
      {0.9f, 0.5f, 0.1f},   {0.6f, 0.2f, 0.8f},   {0.0f, 0.6f, 0.6f},   {0.8f, 0.1f, 0.5f},
      {0.2f, 0.55f, 0.95f}, {0.95f, 0.45f, 0.15f}, {0.25f, 0.7f, 0.35f}, {0.8f, 0.25f, 0.7f},
      {0.9f, 0.75f, 0.1f},  {0.15f, 0.7f, 0.75f}, {0.85f, 0.3f, 0.3f},  {0.45f, 0.4f, 0.85f}};
  app.document->modified = false;
  // The grid: 8 swatches a row, 26 apart, below the field and the hue strip.
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const double x = popup.x + 8 + double(i % 8) * 26 + 11, y = popup.y + 190 + double(i / 8) * 26 + 11;
    frame({uitest::moveTo(x, y)});
    frame({uitest::pressAt(x, y)});
    frame({uitest::releaseAt(x, y)});
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(layer(second)->color[size_t(k)], want[i][size_t(k)], 1e-6);
  }
  EXPECT_TRUE(app.document->modified);
  // New layers take the first eight in turn.
  EXPECT_NEAR(layer(third)->color[0], 0.1f, 1e-6);
  EXPECT_NEAR(layer(third)->color[2], 0.9f, 1e-6);
}

}  // namespace
}  // namespace mirsel
