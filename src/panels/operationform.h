// The operation form's record as the side panel edits it. The record itself is the project
// commands' operation; its main tool and cutting data are edited through the context's current
// tool, cutting data and edited flag, which the stored operation copies whenever the rows wrote
// them.
#pragma once

namespace mirsel {

struct AppContext;

// The record's first values at start-up: every kind's parameter defaults, rest machining and the
// model tabs kept on, a Quick Engrave depth of 0.5 mm.
void setOperationFormDefaults(AppContext& app);
// Before the tool rows draw: takes the operation's tool and cutting data when a command changed
// them, and finds the chosen tool again when the library moved it (by id, then by name; a tool no
// longer there falls back as toolAt does, its cutting data refreshed).
void takeFormTool(AppContext& app);
// After the rows: the operation copies the current tool and cutting data.
void storeFormTool(AppContext& app);

}  // namespace mirsel
