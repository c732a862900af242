// The Toolpaths tab: the job's clearance heights and home position ("Material Setup"), the tiles
// that start every toolpath operation ("Toolpath Operations"), and the toolpath list with the
// selected toolpath's details and commands. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/types.h"
#include "state/formkind.h"
#include "toolpaths/toolpath.h"
#include "ui/icons.h"

namespace mirsel {

struct AppContext;

// The tab's three sections; each draws only when the dock shows it (sectionHeader decides).
void drawToolpathsTab(AppContext& app);
void materialSetupSection(AppContext& app);
void toolpathOperationsSection(AppContext& app);
void toolpathListSection(AppContext& app);

// The Preview Toolpaths form registered as the drawer of its form kind.
void registerPreviewForm(AppContext& app);

// A new operation of the kind, named after the base name and the number of toolpaths plus 1, shown
// in the tab being drawn.
void openOperationFromTab(AppContext& app, FormKind kind, const std::string& baseName);

// One operation tile: its label, icon, tooltip, form kind and base name.
struct OperationTile {
  const char* label;
  Icon icon;
  const char* tooltip;
  FormKind kind;
  const char* baseName;
};
const std::vector<OperationTile>& operationTiles();

// The bounds of the toolpath's cutting moves, remembered for the last toolpath asked about while
// its id and the revision of its moves stay the same. The toolpath is held weakly, so a deleted
// toolpath's moves are freed.
Bounds3 cachedCutBounds(const Toolpath& toolpath);

// The texts of the tab, one per notice.
// "Safe Z is not above ..." when Safe Z or Home Z is 0 or less; empty otherwise.
std::string clearanceNoticeText(double safeZ, double homeZ);
// The project's tools missing from the database, by name; empty for none.
std::string missingToolsNoticeText(const std::vector<std::string>& names);
// "Z range: -3.00 to 5.00 mm  ·  12 moves"; empty when the toolpath has no cutting move.
std::string zRangeText(AppContext& app, const Toolpath& toolpath);

// The selected toolpath's notices in their order, each with its icon.
struct ToolpathNotice {
  Icon icon = Icon::warning;
  std::string text;
};
std::vector<ToolpathNotice> toolpathNotices(AppContext& app, const ToolpathData& toolpath);

// The recalculate row fits on one line when its button and two check boxes with two spacings fit
// the width.
bool recalcRowFitsOneLine(AppContext& app, double width);

}  // namespace mirsel
