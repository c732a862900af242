// The Modeling tab's Component Properties body: the name, size, position, base height, combine mode,
// layer and list place of one 3D component, a cross-section of the material showing how deep the
// part sits between the face being machined and the back face, and warnings when it leaves the
// stock; for a selection of several components the assembly panel that moves and sizes them as one.
// Every edit goes through an undoable command. Main thread, once per frame.
#pragma once

#include <cstdint>
#include <vector>

#include "relief/relief.h"
#include "ui/context.h"

namespace mirsel {

struct AppContext;

// The whole panel for the component; the assembly panel instead while several are selected and the
// component is the active one.
void componentPropertiesPanel(AppContext& app, const ComponentPtr& comp);
// Two or more selected components, moved and resized as one.
void assemblyPanel(AppContext& app, const std::vector<int32_t>& ids);
// "Size" and "Position" with their Apply buttons; nothing for a component without a box.
void sizePositionRows(AppContext& app, const ComponentPtr& comp, double labelWidth);
// The cross-section of the material and the part in it, drawn into rect.
void faceDiagram(AppContext& app, const ComponentPtr& comp, const Rect& rect);

}  // namespace mirsel
