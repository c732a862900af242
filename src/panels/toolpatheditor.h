// The toolpath editor: the one side-panel form of all nineteen operation kinds. Each frame it
// draws the kind's head (title, description, help section), the kind's section, and the foot every
// kind shares (model tabs, material bottom, name, selection, open vectors and the three buttons:
// Calculate or Cancel calculation, Save for later, Close).
#pragma once

#include <cstdint>
#include <string>

#include "state/formkind.h"

namespace mirsel {

struct AppContext;

// The help section of a form kind: the operation's own, "toolpaths" for any other code.
std::string toolpathHelpSection(FormKind kind);
// The one-line description under the kind's title; empty for codes that are no operation.
std::string toolpathFormDescription(FormKind kind);
// The main tool's row and, where the kind has one, its second tool's row.
void toolRowsOfKind(AppContext& app, FormKind kind);
// The form of the open operation kind (formKind); nothing for other kinds.
void toolpathEditorForm(AppContext& app);
// Makes the form the drawer of every operation kind of the side panel.
void installToolpathEditorForm(AppContext& app);

}  // namespace mirsel
