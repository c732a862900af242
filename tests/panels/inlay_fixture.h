// The Inlay Wizard's tests: a side-panel context with a tool library of V-bits and end mills, the
// design copies drawn as rectangles, and a fake worker that records what is posted and hands back
// what the test queues, so that nothing runs on a thread.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "base/floattext.h"
#include "document/objects.h"
#include "geometry/path.h"
#include "panels/inlaywizard.h"
#include "panels/operationform.h"
#include "panels_fixture.h"
#include "tools/tool.h"

namespace mirsel {

struct FakeInlayWorker {
  std::vector<InlayFitRequest> posts;
  bool busy = false;
  std::deque<std::pair<InlayFitResult, std::string>> fits;
  std::deque<InlaySearchResult> searches;
};

class InlayWizardFixture : public PanelsTest {
 protected:
  InlayWizardFixture() {
    setOperationFormDefaults(app);
    fake = std::make_shared<FakeInlayWorker>();
    std::shared_ptr<FakeInlayWorker> f = fake;
    InlayWorkerLink link;
    link.post = [f](InlayFitRequest& r) {
      f->posts.push_back(std::move(r));
      r = InlayFitRequest{};
    };
    link.takeFit = [f](InlayFitResult& r, std::string& key) {
      if (f->fits.empty()) return false;
      r = std::move(f->fits.front().first);
      key = f->fits.front().second;
      f->fits.pop_front();
      return true;
    };
    link.takeSearch = [f](InlaySearchResult& r) {
      if (f->searches.empty()) return false;
      r = std::move(f->searches.front());
      f->searches.pop_front();
      return true;
    };
    link.busy = [f] { return f->busy; };
    wizard().worker = link;
  }

  InlayWizardState& wizard() { return inlayWizardOf(app); }

  static Tool vbit(const std::string& name, double angle, double diameter = 12) {
    Tool t = newTool(name, ToolKind::vBit, diameter);
    t->includedAngle = angle;
    return t;
  }
  static Tool endMill(double diameter) {
    return newTool("End Mill " + formatFixedTrimmed(diameter, 3), ToolKind::endMill, diameter);
  }

  DocObject addRect(double x, double y, double w, double h, bool selected = true) {
    DocObject o = addPathObject(*app.document, rectPath(x, y, w, h), "Rect");
    o->selected = selected;
    syncSelectionOrder(*app.document);
    return o;
  }
  DocObject addOpenLine(double x, double y, double len) {
    DocObject o = addPathObject(*app.document, pathFromPoints({{x, y}, {x + len, y}}, false), "Line");
    o->selected = true;
    syncSelectionOrder(*app.document);
    return o;
  }

  // The two copies of a 40 x 20 design, apart, selected female first.
  void twoCopies() {
    female = addRect(0, 0, 40, 20);
    male = addRect(60, 0, 40, 20);
  }

  static InlayFitResult fitOk(bool fits) {
    InlayFitResult r;
    r.ok = true;
    r.fits = fits;
    return r;
  }

  std::shared_ptr<FakeInlayWorker> fake;
  DocObject female, male;
};

}  // namespace mirsel
