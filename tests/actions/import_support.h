// A project for the 3D model import's tests: a job of chosen stock and sides, STL fixtures of boxes
// written by python3's struct and checked by admesh (one run for a whole table), and the frame's
// steps around the collection of the worker's results, driven one frame at a time.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "actions/calcworker.h"
#include "actions/collect.h"
#include "actions/importmodel.h"
#include "actions/importpreview.h"
#include "actions/importstate.h"
#include "actions/lifecycle.h"
#include "actions/modelplanes.h"
#include "base/jsontree.h"
#include "document/sheets.h"
#include "geometry/types.h"
#include "support/actions/worker_support.h"

namespace mirsel {

struct BoxModel {
  std::string file;
  std::vector<std::pair<Vec3, Vec3>> boxes;  // outward-facing boxes, lo and hi corners
};

class ImportTest : public WorkerTest {
 protected:
  ImportTest() { setStock(300, 200, 18, false); }

  // A fresh start for the next case of a table: no reliefs, no model history, the import's settings
  // and preview as new.
  void startAgain() {
    ActionsState& a = actionsOf(app);
    a.activeRelief.reset();
    a.sideReliefs = {};
    a.modelUndo.clear();
    st() = ModelImportState();
  }
  void setStock(double width, double height, double thickness, bool doubleSided, bool flip = false) {
    Job job = app.document->job;
    job.width = width;
    job.height = height;
    job.thickness = thickness;
    job.doubleSided = doubleSided;
    job.flipHorizontal = flip;
    job.resolution = Resolution::low;
    setJob(*app.document, job);
    syncReliefToStock(app);
  }

  // Writes the models' STL files in one python3 run; admesh must read each back as a closed model of
  // twelve facets a box with the boxes' extent.
  void writeModels(std::vector<BoxModel>& models) {
    Json q = Json::object();
    q["models"] = Json::array();
    for (BoxModel& m : models) {
      m.file = scratch.str(m.file);
      Json boxes = Json::array();
      for (const auto& [lo, hi] : m.boxes)
        boxes.push_back(Json::array({Json::array({lo.x, lo.y, lo.z}), Json::array({hi.x, hi.y, hi.z})}));
      q["models"].push_back(Json::object({{"file", m.file}, {"boxes", boxes}}));
    }
    const auto answers = testsupport::askOracle(MIRSEL_TEST_DATA "/stl_fixtures.py", "write", jsonText(q), "stl");
    for (size_t i = 0; i < models.size(); ++i) {
      auto a = [&](const char* name) { return answers.at(std::to_string(i) + "." + name); };
      Vec3 lo = models[i].boxes[0].first, hi = models[i].boxes[0].second;
      for (const auto& [l, h] : models[i].boxes) {
        lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
        hi = {std::max(hi.x, h.x), std::max(hi.y, h.y), std::max(hi.z, h.z)};
      }
      SCOPED_TRACE(models[i].file);
      EXPECT_EQ(a("facets"), 12.0 * double(models[i].boxes.size()));
      EXPECT_EQ(a("disconnected"), 0);
      EXPECT_EQ(a("reversed"), 0);
      EXPECT_NEAR(a("minx"), lo.x, 1e-4);
      EXPECT_NEAR(a("maxz"), hi.z, 1e-4);
    }
  }

  // The model steps of one frame, in the frame's order.
  void frame() {
    importPreviewFrameSteps(app);
    updateActiveModel(app);
    collectBackgroundResults(app, 0);
    const bool pending = actionsOf(app).modelImporting;
    updateModelImport(app);
    if (!pending && actionsOf(app).modelImporting) ++requests;
  }
  // Frames until the pending import is collected.
  void framesUntilCollected() {
    while (actionsOf(app).modelImporting) {
      waitForFlag(calcWorkerState().modelDone);
      frame();
    }
  }
  // The preview requests the frames sent.
  int32_t requests = 0;

  ModelImportState& st() { return modelImportOf(app); }
  ReliefPtr top() { return sideModel(app, 0); }
  ReliefPtr bottom() { return sideModel(app, 1); }
};

}  // namespace mirsel
