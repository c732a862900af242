// What the tests of jogging, machine commands and job starts share: an application connected to a
// stand-in link that records what is posted (console texts, jogs, real-time bytes, started jobs),
// a machine homed with soft limits set by the controller's settings, and avoid areas drawn as
// rectangles in the document.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/document.h"
#include "geometry/avoid.h"
#include "machine/console.h"
#include "machinejobs/machinestate.h"
#include "machinejobs_support.h"
#include "state/appcontext.h"
#include "support/testsupport.h"

namespace mirsel::machinejobstest {

// Everything posted, as text: "console:...", "jog:...", "realtime:24", "start:<id>:<lines>", or
// the message kind's number.
struct PostedLog {
  std::vector<std::string> posted;
  ControllerStatus status;

  void install() {
    MachineJobsHooks& h = machineJobsHooks();
    h.post = [this](ControllerMsg m) {
      if (m.kind == MsgKind::mkConsole) {
        posted.push_back("console:" + m.text);
      } else if (m.kind == MsgKind::mkRealtime) {
        posted.push_back("realtime:" + std::to_string(m.byte));
      } else if (m.kind == MsgKind::mkStartJob) {
        posted.push_back("start:" + std::to_string(m.number) + ":" + std::to_string(m.lines.size()));
      } else {
        posted.push_back(std::to_string(int(m.kind)));
      }
    };
    h.postJog = [this](const std::string& line) { posted.push_back("jog:" + line); };
    h.status = [this] { return status; };
  }
};

// A connected Grbl machine with homing on ($22=1) and travel 800 x 760 x 100 from $130 to $132,
// its coordinates running down from 0; the work zero at machine (-400, -300, -60); the tool at
// the work position given by `at`.
class MachineCommandBench : public ::testing::Test {
 protected:
  void SetUp() override {
    setUpRouterApp(app, dir);
    log.install();
    machineJobsHooks().prepareSimulation = [this](AppContext&) { ++simulationsLoaded; };
    (void)takeConsoleEntries();
    app.safeZ = 5;
    app.machines[0].travel = {0, 0, 0};
    app.settingsCopy.values = {{22, "1"}, {130, "800"}, {131, "760"}, {132, "100"}};
    ControllerStatus& s = app.machineStatus;
    s.connState = ConnectionState::connected;
    s.firmware = FirmwareKind::grbl;
    s.report.state = ControllerState::idle;
    s.report.hasMPos = true;
    s.workOffset = {-400, -300, -60, 0, 0, 0};
    machineJobsOf(app).axisSigns = {-1, -1, -1};
    at(0, 0, 20);
  }
  void TearDown() override { machineJobsHooks() = MachineJobsHooks{}; }

  // The tool at a work position.
  void at(double x, double y, double z) {
    ControllerStatus& s = app.machineStatus;
    for (size_t a = 0; a < 3; ++a) {
      const double w = a == 0 ? x : a == 1 ? y : z;
      s.report.mpos[a] = w + s.workOffset[a];
      s.report.wpos[a] = w;
    }
    machineJobsOf(app).jogUnderway = false;
  }
  // An avoid area: the rectangle in work coordinates on the current sheet.
  DocObject addAvoidRect(double x0, double y0, double x1, double y1, bool passOver, double clearance = 0) {
    auto obj = std::make_shared<DocObjectData>();
    obj->id = newId(*app.document);
    obj->kind = ObjKind::path;
    obj->path.closed = true;
    for (Vec2 p : {Vec2{x0, y0}, Vec2{x1, y0}, Vec2{x1, y1}, Vec2{x0, y1}}) {
      PathVertex v;
      v.p = p;
      obj->path.verts.push_back(v);
    }
    obj->avoid = true;
    obj->passOver = passOver;
    obj->clearance = clearance;
    app.document->objects.push_back(obj);
    machineJobsOf(app).stockPlaced = true;
    return obj;
  }
  void restart() {
    log.posted.clear();
    app.status.message.clear();
  }

  testsupport::ScratchDir dir{"machinejobs-commands"};
  AppContext app;
  PostedLog log;
  int simulationsLoaded = 0;
};

}  // namespace mirsel::machinejobstest
