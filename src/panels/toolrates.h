// The cutting data under the main tool's row: pass depth, stepover, spindle speed and feeds for a
// cutter, or line interval, power and speed for a laser, folding into one summary line. They start
// as the tool's values for the job's material; an edit makes them this toolpath's own.
#pragma once

#include <string>

namespace mirsel {

struct AppContext;
struct ToolData;

// The one-line summary of the form's cutting data for the tool.
std::string toolRatesSummary(AppContext& app, const ToolData& tool);
void toolRatesBlock(AppContext& app, const ToolData& tool);

}  // namespace mirsel
