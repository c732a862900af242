// The pass diagram of the Edit Passes window: a cross-section of the cut in which every pass is a
// line to pick, drag, add or delete, with its context menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "gpu/color.h"
#include "panels/passeditorstate.h"

namespace mirsel {

struct AppContext;
struct Theme;

// How a pass line is drawn: the selected one red and thick, the hovered one thick, one rest
// machining left out muted and dashed, the others in the accent.
struct PassLineStyle {
  Color colour;
  double width = 1.5;
  bool dashed = false;
  bool bold = false;  // its label
};
PassLineStyle passLineStyle(const Theme& theme, int32_t index, int32_t selected, int32_t hovered, bool skipped);
// The label of pass index (from 0): "2  4 mm", with " (cleared)" for a pass left out.
std::string passLabelText(AppContext& app, size_t index, double depth, bool skipped);

// Draws the diagram of the passes in rect, handles the pointer over it and draws its context menu.
void passDiagram(AppContext& app, const PassInfo& info, const std::vector<double>& depths,
                 const std::vector<bool>& skipped, const Rect& rect);
// The context menu "passdiagram": delete the pass it was opened on, add one where it was opened,
// space the passes evenly or take them from the pass depth.
void passDiagramMenu(AppContext& app, const PassInfo& info, const std::vector<double>& depths);

}  // namespace mirsel
