// Copy, Delete, Cut and Paste of the selected design objects and 3D components. Copy keeps them,
// with their twins on the other side of a double-sided job and their model tabs, in one clipboard
// of the process that outlives New and Open; the system clipboard only gets claimed empty, so that
// Paste finds nothing there from another program and falls back to ours. A paste is all or
// nothing: every component is copied and placed before anything is recorded or added. Main thread
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "document/document.h"
#include "geometry/types.h"
#include "relief/relief.h"

namespace mirsel {

struct AppContext;

struct ClipboardContent {
  std::vector<DocObject> vectors;        // deep copies, in document order, ids kept
  std::vector<ComponentPtr> components;  // the top selected components, ids kept
  std::vector<ComponentPtr> twins;       // their twins and their descendants' on the other side
  std::vector<ModelTab> tabs;            // the model tabs of their parts
  // The source side's lattice; written only when components were copied.
  double originX = 0, originY = 0, cellSize = 1;
  Job job;
  int32_t side = 0;
};

// What the last Copy kept (read only: every paste works on a copy).
const ClipboardContent& clipboardContent();
bool clipboardHasContent();
// Whether a paste has something to take: either clipboard of the program holds objects or
// components, or the system clipboard held something pastable when the window last gained the focus.
bool pasteAvailable(const AppContext& app);

void copySelection(AppContext& app);
// Removes the selected vectors (step "Delete") and components, with their twins and tabs.
void deleteSelection(AppContext& app);
// docStepPushed: the caller has already recorded a document step for this same edit.
void deleteComponents(AppContext& app, bool docStepPushed);
void cutSelection(AppContext& app);

// The clipboard's vectors and whole component grids; twins and tabs do not count.
Bounds clipboardBounds();
// "Paste" (at the copied place) or "Paste here" (the content's centre on the point).
void pasteInternalClipboard(AppContext& app, double x, double y, bool atPoint);
void pasteWithOffset(AppContext& app, double dx, double dy);
// The pasted top components; an error leaves the document, the models and both histories as they
// were.
std::vector<ComponentPtr> pasteComponents(AppContext& app, double dx, double dy, bool docStepPushed);
// The relief's next ids to the component, then to its children depth first.
void assignFreshIds(Relief& relief, Component& component);
// The same from a counter of the caller's (a change prepared before it is applied); OverflowError
// when the ids run out.
void assignIdsFrom(int32_t& next, Component& component);
// The components selected in order, the last one active (none for an empty list).
void selectComponentList(AppContext& app, const std::vector<ComponentPtr>& list);
// Clears the ids of an object and of its children, so that the document gives fresh ones.
void clearObjectIds(DocObjectData& obj);

}  // namespace mirsel
