// The toolpath editor's sections that carve with a V-bit's cone: Inlay (the female pocket or the
// male piece, with the depths and fit checks of the chosen tool, and the door to the Inlay Wizard)
// and Photo V-Carve (the selected image as rows of grooves). Each draws its rows in order between
// the form's head and its foot, on the open operation's parameters.
#pragma once

#include <string>
#include <vector>

#include "toolpaths/opparams.h"
#include "tools/tool.h"

namespace mirsel {

struct AppContext;
struct Job;

// tool: the form's main tool as the frame read it.
void inlaySection(AppContext& app, const Tool& tool);
void photoVCarveSection(AppContext& app, const Tool& tool);

// The Inlay section's checks for the tool and settings, in the job's units: the muted line of the
// male depths (empty when not shown) and the notices with Icon::warning, in order.
struct InlayChecks {
  std::string depthsLine;
  std::vector<std::string> warnings;
};
InlayChecks inlayChecks(const Job& job, const Tool& tool, const InlayParams& p);

}  // namespace mirsel
