// A context for the project commands' tests, with its configuration folder in the scratch area,
// and a project with something of every kind in it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actions/actionsstate.h"
#include "base/jsontree.h"
#include "codecs/bitmap.h"
#include "codecs/png.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/sheets.h"
#include "document/textobjects.h"
#include "geometry/path.h"
#include "relief/relief.h"
#include "relief/reliefjson.h"
#include "state/appcontext.h"
#include "support/testsupport.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

class ActionsTest : public ::testing::Test {
 protected:
  ActionsTest() : scratch("actions"), configHome("XDG_CONFIG_HOME", scratch.str()) {
    app.configDir = scratch.str("mirsel");
    std::filesystem::create_directories(app.configDir);
    app.document = makeDocument();
  }

  testsupport::ScratchDir scratch;
  // The preferences and the tool library are saved in the configuration folder: the scratch one.
  testsupport::EnvVar configHome;
  AppContext app;
};

// A model over the stock with one raised component at the cell position.
inline ReliefPtr modelWithComponent(double width, double height, int32_t cells, const std::string& name,
                                    int32_t cellX, float h) {
  ReliefPtr r = newRelief(width, height, 0, 0, cells);
  ComponentPtr c = newComponent(*r, name, "shape");
  c->field = newHeightGrid(12, 8, 0, 0, r->cell, h);
  c->cellX = cellX;
  c->cellY = 3;
  c->topGap = 0.5;
  addComponent(*r, c, true);
  updateRelief(*r);
  return r;
}

// Makes the current side's model a 300 x 200 mm one holding one raised component, "Dome", of the
// given height at the cell position (the other side's model empty), and returns it.
inline ReliefPtr useOneComponentModel(AppContext& app, float height, int32_t cellX, int32_t cellY) {
  ReliefPtr r = newRelief(300, 200, 0, 0, 120);
  ComponentPtr c = newComponent(*r, "Dome", "shape");
  c->field = newHeightGrid(12, 8, 0, 0, r->cell, height);
  c->cellX = cellX;
  c->cellY = cellY;
  addComponent(*r, c, true);
  updateRelief(*r);
  ActionsState& a = actionsOf(app);
  a.sideReliefs = {r, newRelief(300, 200, 0, 0, 120)};
  a.activeRelief = r;
  return r;
}

inline Toolpath toolpathWithMoves(DocumentData& doc, const std::string& name, int32_t sheet, int32_t side, int moves) {
  Toolpath tp = newToolpath(name, "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
  tp->id = newId(doc);
  tp->sheet = sheet;
  tp->side = side;
  rapidMove(*tp, 0, 0, 5);
  for (int i = 0; i < moves; ++i) feedMove(*tp, 10 + i * 0.5, 20 + (i % 7), -1 - (i % 3) * 0.25, 1200);
  doc.toolpaths.push_back(tp);
  return tp;
}

// A double-sided job of three sheets with vectors, a text, a picture, toolpaths on both sides and
// a model on each side.
inline void buildTwoSidedProject(AppContext& app) {
  DocumentData& doc = *app.document;
  Job job = doc.job;
  job.width = 600;
  job.height = 400;
  job.thickness = 18;
  job.doubleSided = true;
  setJob(doc, job);
  addSheet(doc, "Lid");
  addSheet(doc, "Base");
  addPathObject(doc, rectPath(50, 50, 200, 100), "Panel");
  DocObject text = newTextObject("Mirsel", 20, 100, 300, "", false, false, TextAlign::left);
  addObject(doc, text);
  Image image = newImage(4, 4, 4);
  for (size_t i = 0; i < image->data.size(); ++i) image->data[i] = uint8_t(i * 13);
  const std::vector<uint8_t> pixels = image->data;
  auto picture = std::make_shared<DocObjectData>();
  picture->kind = ObjKind::bitmap;
  picture->name = "Photo";
  picture->bitmap = bitmapFromPixels(4, 4, pixels, encodePng(image, true));
  picture->bitmapOrigin = {300, 200};
  picture->bitmapSize = {40, 40};
  addObject(doc, picture);
  toolpathWithMoves(doc, "Profile 1", 0, 0, 40);
  toolpathWithMoves(doc, "Profile 2", 1, 1, 30);
  toolpathWithMoves(doc, "Profile 3", 2, 0, 20);
  ActionsState& a = actionsOf(app);
  a.sideReliefs = {modelWithComponent(600, 400, 120, "Dome", 5, 2.5f),
                   modelWithComponent(600, 400, 120, "Back", 20, 1.25f)};
  a.activeRelief = a.sideReliefs[0];
  app.safeZ = 7;
  app.homeX = 1.5;
  app.homeY = -2;
  app.homeZ = 30;
  a.reliefTopGap = 0.75;
}

}  // namespace mirsel
