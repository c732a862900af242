// A context without a window for the views' tools: a document with a 100 x 50 mm stock whose origin
// is its lower-left corner, default preferences, the hooks back at their defaults.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "state/appcontext.h"
#include "views/viewhooks.h"
#include "views/viewsstate.h"

namespace mirsel::viewtest {

class ViewsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    resetViewHooks();
    app.document = makeDocument();
    doc().job.width = 100;
    doc().job.height = 50;
    doc().job.origin = orBottomLeft;
  }
  void TearDown() override { resetViewHooks(); }
  DocumentData& doc() { return *app.document; }
  ViewsState& views() { return viewsOf(app); }
  DocObject addPath(const Path& p, const std::string& name = "v") { return addPathObject(doc(), p, name); }
  std::vector<std::string> undoNames() {
    std::vector<std::string> out;
    for (const UndoStep& s : doc().undoStack) out.push_back(s.name);
    return out;
  }
  AppContext app;
};

}  // namespace mirsel::viewtest
