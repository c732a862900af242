// A job and a tool library for the calculation tests.
#pragma once

#include <cmath>

#include "actions/actionsstate.h"
#include "base/jsontree.h"
#include "actions/lifecycle.h"
#include "document/sheets.h"
#include "support/actions/project_support.h"
#include "support/testsupport.h"
#include "tools/tool.h"

namespace mirsel {

// Gives calculation tests a document with a 300 x 200 x 18 job, a two-tool library and a relief
// fitted to that stock, with helpers that change the job, add toolpaths and put questions to the
// Python oracle. Job changes go through a copy that setJob stores. The relief is synced last, once
// the job's size is set; a test that changes the size later and relies on the relief calls
// syncReliefToStock again.
class CalcTest : public ActionsTest {
 protected:
  CalcTest() {
    Job job = app.document->job;
    job.width = 300;
    job.height = 200;
    job.thickness = 18;
    setJob(*app.document, job);
    Tool mill = newTool("End Mill 6", ToolKind::endMill, 6);
    mill->id = 1;
    mill->passDepth = 3;
    mill->stepover = 2.4;
    mill->feedRate = 1500;
    mill->plungeRate = 500;
    mill->spindleSpeed = 18000;
    Tool vbit = newTool("V-Bit 90", ToolKind::vBit, 12);
    vbit->id = 2;
    vbit->includedAngle = 90;
    // Tests pick tools by position, so this order matters: index 0 is the end mill, index 1 the
    // V-bit.
    app.tools = {mill, vbit};
    app.safeZ = 5;
    app.homeZ = 20;
    syncReliefToStock(app);
  }
  void setJobField(auto&& change) {
    Job job = app.document->job;
    change(job);
    setJob(*app.document, job);
  }
  // An enabled toolpath with one cut, on the sheet and side.
  Toolpath addToolpath(int32_t sheet, int32_t side, double y = 10) {
    Toolpath tp = newToolpath("Cut", "Profile", newTool("End Mill 6", ToolKind::endMill, 6));
    tp->id = newId(*app.document);
    tp->sheet = sheet;
    tp->side = side;
    rapidMove(*tp, 0, y, 5);
    // The feed starts at the rapid's end, z 5, and slopes down to z -2 at x 50.
    feedMove(*tp, 50, y, -2, 1000);
    app.document->toolpaths.push_back(tp);
    return tp;
  }
};

inline std::vector<int32_t> idsOf(const std::vector<Toolpath>& list) {
  std::vector<int32_t> out;
  for (const Toolpath& tp : list) out.push_back(tp->id);
  return out;
}

// A height grid for the Python oracle.
inline Json oracleGridJson(const HeightGrid& g) {
  Json j = Json::object();
  j["w"] = g.w;
  j["h"] = g.h;
  j["ox"] = g.ox;
  j["oy"] = g.oy;
  j["cell"] = g.cell;
  Json data = Json::array();
  // JSON has no NaN number, so a NaN height is held as a string until askCalcOracle rewrites it.
  for (float v : g.data) data.push_back(std::isnan(v) ? Json("nan") : Json(double(v)));
  j["data"] = data;
  return j;
}

// Asks tests/actions/data/calc_oracle.py; NaN heights travel as the token Python's reader takes.
inline std::map<std::string, double> askCalcOracle(const std::string& mode, const Json& question) {
  std::string text = jsonText(question);
  // The five characters include the quotes. The replacement does not match the search, so the loop
  // ends.
  for (size_t at; (at = text.find("\"nan\"")) != std::string::npos;) text.replace(at, 5, "NaN");
  return testsupport::askOracle(testsupport::dataPath("calc_oracle.py"), mode, text, mode);
}

}  // namespace mirsel
