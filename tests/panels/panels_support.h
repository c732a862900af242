// A two-sided job with models on both sides for the side-panel commands' tests, with the views'
// hooks reaching the project commands as the program wires them, and the snapshots an Undo check
// compares: the document as project JSON, both sides' models as JSON text, and the selection.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actionsstate.h"
#include "actions/components.h"
#include "actions/lifecycle.h"
#include "support/actions/model_support.h"
#include "actions/modelundo.h"
#include "actions/selectionmove.h"
#include "actions/sourceids.h"
#include "base/json.h"
#include "base/jsontree.h"
#include "document/docjson.h"
#include "document/objects.h"
#include "document/undo.h"
#include "relief/reliefjson.h"

namespace mirsel {

class PanelCommandsTest : public ModelActionsTest {
 protected:

  void selectComponents(const std::vector<int32_t>& ids) {
    ActionsState& a = actionsOf(app);
    a.selectedComponentIds = ids;
    a.activeComponentId = ids.empty() ? 0 : ids.back();
  }
  DocObject addPath(const Path& p, const std::string& name, bool selected = true) {
    DocObject o = addPathObject(*app.document, p, name);
    o->selected = selected;
    syncSelectionOrder(*app.document);
    return o;
  }

  // Everything one Undo must bring back.
  struct Picture {
    std::string document, top, bottom;
    std::vector<int32_t> selectedObjects, selectedComponents;
    bool operator==(const Picture&) const = default;
  };
  // Undo never hands an id out twice, so the counters of new ids stay where the command left them.
  // The counters hand out numbers that are never handed out again, also after an undo.
  static std::string withoutIdCounter(Json j) {
    j.erase("nextId");
    j.erase("nextPart");
    return jsonText(j);
  }
  // The models as every reader of their composites sees them: recomposed first.
  Picture picture() {
    if (top) updateRelief(*top);
    if (bottom) updateRelief(*bottom);
    Picture p;
    p.document = withoutIdCounter(documentToJson(*app.document));
    p.top = top ? withoutIdCounter(reliefToJson(*top)) : "";
    p.bottom = bottom ? withoutIdCounter(reliefToJson(*bottom)) : "";
    for (const DocObject& o : selectedInOrder(*app.document)) p.selectedObjects.push_back(o->id);
    p.selectedComponents = selectedComponents(app);
    return p;
  }
  // Field by field, so that a difference shows what differs.
  static void expectSamePicture(const Picture& got, const Picture& want) {
    EXPECT_EQ(got.document, want.document);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.bottom, want.bottom);
    EXPECT_EQ(got.selectedObjects, want.selectedObjects);
    EXPECT_EQ(got.selectedComponents, want.selectedComponents);
  }
  size_t docSteps() const { return app.document->undoStack.size(); }
  size_t modelSteps() { return actionsOf(app).modelUndo.size(); }
  size_t docRedo() const { return app.document->redoStack.size(); }
  size_t modelRedo() { return actionsOf(app).modelRedo.size(); }
};

}  // namespace mirsel
