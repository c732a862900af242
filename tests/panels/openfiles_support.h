// What the tests of opening files and of Paste share: small drawings of each kind, a picture,
// and a context with a job, a laser in the library, the calculation worker and scratch files.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "actions/actionhooks.h"
#include "actions/fileimport.h"
#include "support/actions/worker_support.h"
#include "codecs/png.h"
#include "document/sheets.h"
#include "document/undo.h"
#include "panels/openfiles.h"
#include "panels/panelhooks.h"
#include "panels/panelsstate.h"
#include "platform/recordingwindow.h"
#include "platform/window.h"
#include "support/testsupport.h"
#include "tools/tool.h"

namespace mirsel {

// Supplies the sample drawings and the fixture for opening files and pasting. The fixture's file()
// turns sample bytes into a scratch file to open, withWindow() gives the app a window whose
// clipboard a test fills through platform, and steps() and queue() show what was imported and what
// still waits. Hooks and worker flags are shared by the whole process, so the fixture resets them
// around each test.
inline const char* const kOpenSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100mm\" height=\"100mm\" viewBox=\"0 0 100 100\">"
    "<rect x=\"10\" y=\"10\" width=\"20\" height=\"10\"/></svg>";
// Lines alternate between a group code and its value: one LINE on layer 0 from (0, 0) to (5, 0).
inline const char* const kOpenDxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n";
// The shape's CutIndex 1 refers to the setting whose index is 1, which is how the rectangle gets
// the name Outline.
inline const char* const kOpenLightBurn =
    "<?xml version=\"1.0\"?><LightBurnProject><Shape Type=\"Rect\" CutIndex=\"1\" W=\"10\" H=\"10\"/>"
    "<CutSetting type=\"Cut\"><index Value=\"1\"/><name Value=\"Outline\"/></CutSetting></LightBurnProject>";

// A 3 x 2 px PNG of one colour.
inline std::string openFilesPng() {
  auto img = std::make_shared<ImageData>();
  img->width = 3;
  img->height = 2;
  // Four bytes for each of the six pixels.
  img->data.assign(3 * 2 * 4, 200);
  return encodePng(img, true);
}

class OpenFilesTest : public WorkerTest {
 protected:
  OpenFilesTest() {
    resetPanelHooks();
    Job job = app.document->job;
    job.width = 300;
    job.height = 200;
    setJob(*app.document, job);
    app.tools.push_back(newTool("Diode", ToolKind::laser, 0.2));
  }
  ~OpenFilesTest() override {
    // A hook may capture a test's local variables, so none may outlive the test.
    resetPanelHooks();
    // A flag left set would let the next test's waitForFlag() return before its own work is done.
    calcWorkerState().imageDone = false;
    calcWorkerState().modelDone = false;
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = scratch.str(name);
    testsupport::writeFile(path, bytes);
    return path;
  }
  void withWindow() {
    app.window = std::make_shared<Window>();
    app.window->platform = platform;
  }
  std::vector<std::string> steps() const {
    std::vector<std::string> out;
    for (const UndoStep& s : app.document->undoStack) out.push_back(s.name);
    return out;
  }
  std::deque<OpenRequest>& queue() { return panelsOf(app).openQueue; }
  std::shared_ptr<RecordingPlatformWindow> platform = std::make_shared<RecordingPlatformWindow>();
};

}  // namespace mirsel
