// The setup sheet of one sheet side: the job as it applies on that sheet, the layout drawing, the
// toolpaths in running order and the notes for the operator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "print/pageflow.h"
#include "toolpaths/toolpath.h"

namespace mirsel {

struct AppContext;

// The Job grid's rows for the sheet side; optional rows appear only where they say something.
std::vector<FieldItem> setupJobGrid(AppContext& app, int32_t sheet, int32_t side,
                                    const std::vector<Toolpath>& toolpaths);
// The job notes and the operator notes, each trimmed, the second on a line of its own.
std::string setupNotesText(const std::string& jobNotes, const std::string& operatorNotes);

void drawSetupSheet(AppContext& app, PageFlow& flow, int32_t sheet, int32_t side,
                    const std::vector<Toolpath>& toolpaths);

}  // namespace mirsel
